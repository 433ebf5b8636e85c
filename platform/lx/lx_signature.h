// Whether a file's first bytes are an LX executable's: the "LX" header at
// the start, or where the DOS stub's e_lfanew (offset 0x3C) points. Shared
// by the loader and the layer's program start, which hands such files to it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lx
{

// The offset of the LX header that `head` (the file's first bytes) points
// to: 0 for a bare header, e_lfanew behind a DOS stub, or -1 when the
// bytes are no DOS stub or too few to tell.
inline long lxHeaderOffset(const uint8_t* head, size_t size)
{
    if (size >= 2 && head[0] == 'L' && head[1] == 'X') return 0;
    if (size < 0x40 || head[0] != 'M' || head[1] != 'Z') return -1;
    return (long)((uint32_t)head[0x3C] | (uint32_t)head[0x3D] << 8 | (uint32_t)head[0x3E] << 16 |
                  (uint32_t)head[0x3F] << 24);
}

// True when the two bytes at the header offset are the signature.
inline bool lxSignature(const uint8_t* at, size_t size)
{
    return size >= 2 && at[0] == 'L' && at[1] == 'X';
}

// True when a file is an LX executable; `read(offset, buffer, size)` reads
// from it and returns how many bytes it got.
template <typename Read> bool isLxFile(Read read)
{
    uint8_t head[0x40] = {};
    long got = (long)read(0L, head, sizeof head);
    long at = got > 0 ? lxHeaderOffset(head, (size_t)got) : -1;
    uint8_t sig[2] = {};
    return at >= 0 && (long)read(at, sig, sizeof sig) == 2 && lxSignature(sig, 2);
}

} // namespace lx
