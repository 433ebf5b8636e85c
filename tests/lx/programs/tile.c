/* Reads its own data through the tiled selectors of their addresses, as
   16-bit code sees the 32-bit program's memory. */
#define INCL_DOS
#include <os2.h>

static ULONG value = 0x12345678;

static void putHex(ULONG v)
{
    char buf[10];
    ULONG n;
    int i;
    for (i = 7; i >= 0; --i, v >>= 4)
        buf[i] = "0123456789ABCDEF"[v & 15];
    buf[8] = '\n';
    DosWrite(1, buf, 9, &n);
}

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
    putHex(throughTile(&onStack));
    return 0;
}
