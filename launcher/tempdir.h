// Choice of the directory that receives the payload files.
#pragma once

#include <os2.h>

#define TEMP_REQUIRED_FREE 500000 // more than this many free bytes are needed

// Fills `out` (LAUNCHER_PATH_SIZE bytes) with the first candidate that has
// more than `required` free bytes and lets a file be created: TEMP (else
// TMP), C:\NOWHERE (else D:\NOWHERE), the drive roots from C: on. Returns
// nonzero, or 0 after Error 101.
int FindTempDirectory(ULONG required, char* out);

// Nonzero when the drive named by the first character of `path` has more
// than `required` free bytes.
int HasFreeSpace(const char* path, ULONG required);

// Nonzero when the probe file could be created (and is removed again) in `dir`.
int CanWriteIn(const char* dir);

// The first present drive from C: to Z: whose root qualifies, written as
// "c:\" (lower-case letter); nonzero when one was found.
int ScanDrives(ULONG required, char* out);
