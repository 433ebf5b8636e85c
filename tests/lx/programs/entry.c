/* What OS/2 gives a 32-bit program at its entry: the arguments on the
   stack, FS addressing the thread information block, the process block's
   command line. Writes what it finds to standard output and returns 42,
   which ends the process. */
#define INCL_DOS
#include <os2.h>

#include "put.h"

ULONG _System entry(ULONG hmod, ULONG reserved, char *env, char *cmd)
{
    PTIB tib;
    PPIB pib;
    ULONG fsTib2, fsLimit, chain;
    DosGetInfoBlocks(&tib, &pib);
    _asm {
        mov eax, fs:[0]
        mov chain, eax
        mov eax, fs:[8]
        mov fsLimit, eax
        mov eax, fs:[12]
        mov fsTib2, eax
    }
    put("program=");
    put(cmd);
    put("\nargs=");
    put(cmd + length(cmd) + 1);
    put("\nenv=");
    put(env == pib->pib_pchenv ? "pib" : "other");
    put("\ncmd=");
    put(cmd == pib->pib_pchcmd ? "pib" : "other");
    put("\nfs=");
    put(fsTib2 == (ULONG)tib->tib_ptib2 && fsLimit == (ULONG)tib->tib_pstacklimit ? "tib" : "other");
    put("\nchain=");
    putHex(chain);
    put("\nstack=");
    put((ULONG)&tib <= (ULONG)tib->tib_pstacklimit && (ULONG)&tib >= (ULONG)tib->tib_pstack ? "inside" : "outside");
    put("\nhmod=");
    putHex(hmod);
    put("\n");
    return 42;
}
