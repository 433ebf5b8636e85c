// The C runtime as programs see it on the machine: streams open OS/2 paths
// on the machine's drives, and text mode behaves as on OS/2 (CR LF reads as
// a newline, a newline is written as CR LF). fgets, fprintf, fputs, fclose,
// ferror and the rest are the C library's own and work on these streams.
#pragma once

#include "os2def.h"

#ifndef RC_INVOKED
// The system headers come first, so that the names below rename only the
// program's calls and never the library's own declarations.
#include <stdio.h>
#include <stdlib.h>

// fopen modes: "r", "w", "a" with "+" and "t" (text, the default) or "b"
// (binary, bytes untouched). Null with errno set when the file cannot be
// opened; a `[faults]` entry "fopen <path>" makes it fail.
OS2API FILE* Os2Fopen(const char* path, const char* mode);
// Radix 10 is signed; any other radix (2..36) writes the value's 32 bits
// unsigned, in lower-case digits. Returns buf.
OS2API char* Os2Itoa(int value, char* buf, int radix);
// Leading white space, one optional sign, digits up to the first non-digit;
// 32-bit two's complement arithmetic (no text gives 0).
OS2API int Os2Atoi(const char* text);

#define fopen Os2Fopen
#define itoa Os2Itoa
#define atoi Os2Atoi
#endif // RC_INVOKED
