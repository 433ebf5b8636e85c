/* Calls a 16-bit entry point of KBDCALLS through its 16:16 address, with
   a far call, as Open Watcom's runtime thunks do once they have their
   16-bit stack. */
#define INCL_DOS
#define INCL_KBD
#include <os2.h>

static void * _Seg16 target = (void * _Seg16)KbdCharIn;

ULONG _System entry(ULONG hmod, ULONG reserved, char *env, char *cmd)
{
    ULONG n, raw;
    ULONG farptr[2];
    raw = *(ULONG *)&target; /* offset in the low word, selector in the high */
    farptr[0] = raw & 0xFFFF;
    farptr[1] = raw >> 16;
    DosWrite(1, "calling\n", 8, &n);
    _asm {
        lea eax, farptr
        call fword ptr [eax]
    }
    return 0;
}
