/* Reads its own data through the tiled selectors of their addresses, as
   16-bit code sees the 32-bit program's memory. */
#define INCL_DOS
#include <os2.h>

#include "put.h"

static ULONG value = 0x12345678;

static ULONG throughTile(ULONG *p)
{
    ULONG addr = (ULONG)p, got = 0;
    USHORT sel = (USHORT)((addr >> 16) << 3 | 7);
    ULONG off = addr & 0xFFFF;
    _asm {
        mov ax, sel
        mov es, ax
        mov ebx, off
        mov eax, es:[ebx]
        mov got, eax
        push ds
        pop es
    }
    return got;
}

ULONG _System entry(ULONG hmod, ULONG reserved, char *env, char *cmd)
{
    ULONG onStack = 0xCAFEF00D;
    putHex(throughTile(&value));
    put("\n");
    putHex(throughTile(&onStack));
    put("\n");
    return 0;
}
