/* Imports a function the host layer does not provide (partitioned disk
   access): the program must not start. */
#define INCL_DOS
#include <os2.h>

ULONG _System entry(ULONG hmod, ULONG reserved, char *env, char *cmd)
{
    USHORT disks = 0;
    DosPhysicalDisk(1, &disks, sizeof disks, 0, 0);
    return disks;
}
