/* Writes through a null pointer once it has said so. */
#define INCL_DOS
#include <os2.h>

ULONG _System entry(ULONG hmod, ULONG reserved, char *env, char *cmd)
{
    ULONG n;
    volatile ULONG *nowhere = 0;
    DosWrite(1, "trapping\n", 9, &n);
    *nowhere = 1;
    return 0;
}
