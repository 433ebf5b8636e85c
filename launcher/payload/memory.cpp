/*
 * Commits every page at allocation, so callers can use the whole block without calling DosSetMem.
 */
#define INCL_BASE
#include <os2.h>

#include "memory.h"

void* MemAlloc(ULONG size)
{
    PVOID block = 0;
    if (DosAllocMem(&block, size, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR)
        return 0;
    return block;
}

void MemFree(void* block)
{
    if (block)
        DosFreeMem(block);
}
