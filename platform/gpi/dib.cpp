// Reading device-independent bitmaps: information headers (1.x and
// 2.0-style), palettes, pel rows, and whole bitmap files. Every read is
// bounded by the bytes given; sizes are computed in 64 bits and checked.
#include <cstring>
#include <new>

#include "gpi_internal.h"

namespace gpi
{

namespace
{

// Assembles the value a byte at a time, low byte first, so p may be unaligned; the caller has
// already checked the length.
uint16_t u16(const uint8_t* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}
uint32_t u32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

constexpr uint16_t typeBM = 0x4D42, typeBA = 0x4142;

} // namespace

// Fills *out only on success. The caller learns from headerBytes where the palette ends; the pels
// themselves are not checked against avail here.
bool parseInfoHeader(const uint8_t* p, size_t avail, DibInfo* out)
{
    if (avail < 12)
        return false;
    uint32_t cbFix = u32(p);
    DibInfo d;
    int64_t cx, cy;
    uint32_t planes, compression = 0, used = 0;
    size_t entryBytes;
    if (cbFix == 12)
    {
        // The 12-byte form holds unsigned 16-bit sizes, so its height can't be negative, and its
        // palette entries take three bytes instead of four.
        cx = u16(p + 4);
        cy = u16(p + 6);
        planes = u16(p + 8);
        d.bits = u16(p + 10);
        entryBytes = 3;
    }
    else if (cbFix >= 16 && cbFix <= 64)
    {
        if (avail < cbFix)
            return false;
        cx = (int32_t)u32(p + 4);
        cy = (int32_t)u32(p + 8);
        planes = u16(p + 12);
        d.bits = u16(p + 14);
        // A header may stop early. Fields beyond cbFix keep 0, meaning uncompressed and a full
        // palette.
        if (cbFix >= 20)
            compression = u32(p + 16);
        if (cbFix >= 36)
            used = u32(p + 32);
        entryBytes = 4;
    }
    else
        return false;
    if (compression != BCA_UNCOMP || planes != 1 ||
        (d.bits != 1 && d.bits != 4 && d.bits != 8 && d.bits != 24))
        return false;
    if (cy < 0 && cbFix >= 16)
    {
        // Top-down rows (a Windows habit): a negative height.
        d.topDown = true;
        // cy is 64 bits wide, so even -2147483648 negates without overflow.
        cy = -cy;
    }
    // Must precede the size computations below, which rely on positive, bounded dimensions.
    if (cx <= 0 || cy <= 0 || (uint64_t)cx * (uint64_t)cy > maxPels)
        return false;
    d.cx = (LONG)cx;
    d.cy = (LONG)cy;
    // Rows are padded to 4 bytes: 5 pels of 24 bits give (120 + 31) / 32 * 4 = 16 bytes for 15 of
    // data.
    d.rowBytes = (size_t)(((uint64_t)d.bits * cx + 31) / 32 * 4);
    d.imageBytes = d.rowBytes * (size_t)cy;
    size_t entries = d.bits == 24 ? 0 : (size_t)1 << d.bits;
    if (used > entries && d.bits != 24)
        return false; // more colours than the depth has: not a bitmap we trust
    if (used != 0 && used < entries)
        entries = used;
    size_t palBytes = entries * entryBytes;
    // avail is at least cbFix by now, so the subtraction can't wrap.
    if (avail - cbFix < palBytes)
        return false;
    // Sized for the full depth even when fewer colours are stored, so any index a pel can hold
    // stays in range; missing colours are black.
    d.palette.resize((size_t)1 << (d.bits == 24 ? 0 : d.bits), 0);
    for (size_t i = 0; i < entries; ++i)
    {
        const uint8_t* e = p + cbFix + i * entryBytes;
        d.palette[i] = (uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0];
    }
    if (d.bits == 24)
        d.palette.clear();
    d.headerBytes = cbFix + palBytes;
    *out = std::move(d);
    return true;
}

// Works on a local surface, so *out is untouched when the allocation fails.
bool decodePels(const DibInfo& info, const uint8_t* data, size_t avail, Surface* out)
{
    Surface s;
    try
    {
        s.pels.assign((size_t)info.cx * info.cy, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    s.cx = info.cx;
    s.cy = info.cy;
    for (LONG row = 0; row < info.cy; ++row)
    {
        size_t at = (size_t)row * info.rowBytes;
        if (!data || at >= avail || avail - at < info.rowBytes)
            break; // the rest stays black
        const uint8_t* r = data + at;
        // Surface row 0 is the bottom one, as is the first stored row unless topDown is set: with
        // cy = 3, top-down row 0 goes to y = 2.
        LONG y = info.topDown ? info.cy - 1 - row : row;
        uint32_t* dst = s.pels.data() + (size_t)y * s.cx;
        for (LONG x = 0; x < info.cx; ++x)
        {
            switch (info.bits)
            {
            case 1:
                // The leftmost pel is the highest bit: x = 10 reads byte 1, shifted right by 5.
                dst[x] = info.palette[(r[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                dst[x] = info.palette[(r[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
                break;
            case 8:
                dst[x] = info.palette[r[x]];
                break;
            default:
            {
                const uint8_t* px = r + (size_t)x * 3;
                dst[x] = (uint32_t)px[2] << 16 | (uint32_t)px[1] << 8 | px[0];
            }
            }
        }
    }
    *out = std::move(s);
    return true;
}

bool decodeBitmapFile(const uint8_t* p, size_t size, Surface* out, DibInfo* infoOut)
{
    if (!p || size < 2)
        return false;
    size_t at = 0;
    if (u16(p) == typeBA)
    {
        // Only the first image of an array; its file header follows.
        at = 14;
        if (size < at + 2)
            return false;
    }
    DibInfo info;
    size_t pelsAt;
    if (u16(p + at) == typeBM)
    {
        if (size - at < 14)
            return false;
        // This offset counts from the start of the whole buffer, even inside an array, so it is
        // compared with sums that include at.
        pelsAt = u32(p + at + 10);
        if (!parseInfoHeader(p + at + 14, size - at - 14, &info))
            return false;
        // Pels inside the headers are a broken file, not a picture.
        if (pelsAt < at + 14 + info.headerBytes)
            return false;
    }
    else
    {
        // Without a file header, only a bare information header of 12 or 40 bytes at the very
        // start is accepted; its pels follow the palette directly.
        uint32_t first = size >= at + 4 ? u32(p + at) : 0;
        if (at != 0 || (first != 12 && first != 40))
            return false;
        if (!parseInfoHeader(p, size, &info))
            return false;
        pelsAt = info.headerBytes;
    }
    // Every row must be there: a cut file is refused, not shown in part.
    if (pelsAt > size || size - pelsAt < info.imageBytes)
        return false;
    if (!decodePels(info, p + pelsAt, size - pelsAt, out))
        return false;
    if (infoOut)
        *infoOut = std::move(info);
    return true;
}

} // namespace gpi
