// Committed, zero-filled memory straight from the system's page allocator,
// shared by the payload extraction and the logo file readers. There is no
// heap of the launcher's own: every block takes at least one 4096-byte page.
#pragma once

#include <os2.h>

// Readable and writable memory that reads as zeros, or null when the
// system refuses.
void* MemAlloc(ULONG size);
// Gives a block from MemAlloc back; null is ignored.
void MemFree(void* block);
