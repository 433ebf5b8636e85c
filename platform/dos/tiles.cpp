// The conversions between flat addresses and 16:16 pointers that 32-bit
// programs use to call 16-bit code. OS/2 tiles the low 512 MB of every
// process: the 64 KB at flat address n x 65536 are the segment of LDT
// selector n x 8 + 7 (table bit and ring 3), so the conversion is
// arithmetic and needs no table.
#include "dos_host.h"

namespace
{
constexpr ULONG kTiledLimit = 0x20000000; // 512 MB
}

ULONG DosFlatToSel(ULONG flat)
{
    if (flat >= kTiledLimit)
        return 0;
    return (flat >> 16) << 19 | 7u << 16 | (flat & 0xFFFF);
}

ULONG DosSelToFlat(ULONG farPointer)
{
    ULONG selector = farPointer >> 16;
    return (selector >> 3) << 16 | (farPointer & 0xFFFF);
}
