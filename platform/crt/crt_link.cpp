// The standard names of the OS/2 C runtime, as a program's module binds
// them: streams open OS/2 paths on the machine's drives with OS/2 text mode,
// itoa and atoi convert with 32-bit arithmetic. fgets, fprintf, fputs,
// fclose and the rest are the C library's own and work on these streams.
// The C library's <stdlib.h> is not included: its inline atoi would clash.
#include <stdio.h>

extern "C"
{
FILE* Os2CrtFopen(const char* path, const char* mode);
char* Os2CrtItoa(int value, char* buf, int radix);
int Os2CrtAtoi(const char* text);

FILE* fopen(const char* path, const char* mode) { return Os2CrtFopen(path, mode); }
char* itoa(int value, char* buf, int radix) { return Os2CrtItoa(value, buf, radix); }
int atoi(const char* text) { return Os2CrtAtoi(text); }
}
