// Pointers and icons: loaded from pointer resources (OS/2 icon and pointer
// files with AND/XOR masks, mono or colour, alone or first in a bitmap
// array), the system's own icons, and drawing them. A plain bitmap file is
// no pointer, on OS/2 as here.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "gpi_internal.h"
#include "resources.h"

namespace gpi
{

namespace
{

// What one pel of a pointer does to the pel beneath it.
enum : uint8_t
{
    opPaint = 0,
    opTransparent = 1,
    opInvert = 2
};

struct Pointer
{
    Surface image;            // colours where op is opPaint
    std::vector<uint8_t> ops; // one per pel, row 0 at the bottom
    LONG xHot = 0, yHot = 0;
    bool system = false; // the system's own: never destroyed
};

std::unordered_map<ULONG, std::unique_ptr<Pointer>>& pointers()
{
    static std::unordered_map<ULONG, std::unique_ptr<Pointer>> m;
    return m;
}

uint16_t u16(const uint8_t* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}
uint32_t u32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// One 14-byte file header with its information header; the pels of its
// bitmap decoded (masks are 1 bit per pel and twice as high as the image).
bool readElement(const uint8_t* p, size_t size, size_t at, DibInfo* info, Surface* pels, uint16_t* type,
                 bool rawMask)
{
    if (at > size || size - at < 14)
        return false;
    *type = u16(p + at);
    size_t bits = u32(p + at + 10);
    if (!parseInfoHeader(p + at + 14, size - at - 14, info))
        return false;
    // Every row of the masks and colours must be there.
    if (bits > size || size - bits < info->imageBytes)
        return false;
    if (rawMask && info->bits == 1)
        info->palette = {0, 0xFFFFFF}; // mask bits as they are, whatever the palette says
    return decodePels(*info, p + bits, size - bits, pels);
}

bool decodePointer(const uint8_t* p, size_t size, Pointer* out)
{
    if (!p || size < 16)
        return false;
    // A bitmap array's first element (its header ends 14 bytes in).
    size_t at = u16(p) == BFT_BITMAPARRAY ? 14 : 0;
    if (size < at + 14)
        return false;
    uint16_t type = u16(p + at);
    if (type != BFT_ICON && type != BFT_POINTER && type != BFT_COLORICON && type != BFT_COLORPOINTER)
        return false;
    DibInfo maskInfo;
    Surface mask;
    uint16_t t;
    if (!readElement(p, size, at, &maskInfo, &mask, &t, true) || maskInfo.bits != 1 || maskInfo.cy < 2)
        return false;
    LONG cx = maskInfo.cx, cy = maskInfo.cy / 2;
    out->xHot = (int16_t)u16(p + at + 6);
    out->yHot = (int16_t)u16(p + at + 8);
    // The colour image of a colour icon follows its mask header.
    Surface color;
    bool haveColor = false;
    if (type == BFT_COLORICON || type == BFT_COLORPOINTER)
    {
        DibInfo ci;
        size_t next = at + 14 + maskInfo.headerBytes;
        if (!readElement(p, size, next, &ci, &color, &t, false) || ci.cx != cx || ci.cy != cy)
            return false;
        haveColor = true;
    }
    // Bottom half of the mask bitmap: XOR; top half: AND.
    out->image.cx = cx;
    out->image.cy = cy;
    out->image.pels.assign((size_t)cx * cy, 0);
    out->ops.assign((size_t)cx * cy, opPaint);
    for (LONG y = 0; y < cy; ++y)
        for (LONG x = 0; x < cx; ++x)
        {
            bool xorBit = mask.pels[(size_t)y * cx + x] != 0;
            bool andBit = mask.pels[(size_t)(y + cy) * cx + x] != 0;
            size_t i = (size_t)y * cx + x;
            if (andBit)
                out->ops[i] = xorBit ? opInvert : opTransparent;
            else
                out->image.pels[i] = haveColor ? color.pels[i] : (xorBit ? 0xFFFFFF : 0);
        }
    return true;
}

ULONG addPointer(std::unique_ptr<Pointer> p)
{
    ULONG h = newHandle(kindPointer);
    pointers()[h] = std::move(p);
    return h;
}

// The system icons: a 32 x 32 disc in the icon's colour with a white sign.
std::unique_ptr<Pointer> makeSystemIcon(LONG iptr)
{
    auto p = std::make_unique<Pointer>();
    const LONG n = 32;
    p->image.cx = p->image.cy = n;
    p->image.pels.assign(n * n, 0);
    p->ops.assign(n * n, opTransparent);
    uint32_t disc = 0x0000C0;
    const char* sign = "i";
    switch (iptr)
    {
    case SPTR_ICONERROR:
        disc = 0xC00000, sign = "x";
        break;
    case SPTR_ICONWARNING:
        disc = 0xC0A000, sign = "!";
        break;
    case SPTR_ICONQUESTION:
        disc = 0x008000, sign = "?";
        break;
    case SPTR_ICONINFORMATION:
    case SPTR_APPICON:
        break;
    case SPTR_ARROW:
    case SPTR_TEXT:
    case SPTR_WAIT:
        disc = 0x404040, sign = "";
        break;
    default:
        return nullptr;
    }
    for (LONG y = 0; y < n; ++y)
        for (LONG x = 0; x < n; ++x)
        {
            LONG dx = 2 * x - (n - 1), dy = 2 * y - (n - 1);
            LONG d2 = dx * dx + dy * dy;
            if (d2 <= (n - 2) * (n - 2))
            {
                size_t i = (size_t)y * n + x;
                p->ops[i] = opPaint;
                p->image.pels[i] = d2 >= (n - 6) * (n - 6) ? 0x000000 : disc;
            }
        }
    // The sign as bars of white pels.
    auto bar = [&](LONG x0, LONG y0, LONG x1, LONG y1)
    {
        for (LONG y = y0; y < y1; ++y)
            for (LONG x = x0; x < x1; ++x)
                p->image.pels[(size_t)y * n + x] = 0xFFFFFF;
    };
    switch (sign[0])
    {
    case 'i':
        bar(14, 7, 18, 19), bar(14, 22, 18, 26);
        break;
    case '!':
        bar(14, 12, 18, 26), bar(14, 6, 18, 10);
        break;
    case '?':
        bar(11, 22, 21, 25), bar(18, 16, 21, 22), bar(14, 13, 18, 17), bar(14, 6, 18, 10);
        break;
    case 'x':
        for (LONG k = 9; k < 23; ++k)
            bar(k, k, k + 2, k + 2), bar(k, n - 2 - k, k + 2, n - k);
        break;
    default:
        break;
    }
    p->system = true;
    return p;
}

Pointer* findPointer(HPOINTER h)
{
    auto it = pointers().find(h);
    return it == pointers().end() ? nullptr : it->second.get();
}

} // namespace

} // namespace gpi

using namespace gpi;

HPOINTER WinLoadPointer(HWND, HMODULE hmod, ULONG idres)
{
    GPI_LOCK;
    ULONG f;
    if (faulted("WinLoadPointer", std::to_string(idres), &f))
        return f;
    os2host::Resource res;
    if (!os2host::findResource(hmod, RT_POINTER, idres, &res))
        return 0;
    auto p = std::make_unique<Pointer>();
    if (!decodePointer((const uint8_t*)res.data, res.size, p.get()))
        return 0;
    return addPointer(std::move(p));
}

// The pointer's bottom-left corner lands at (x, y). DP_MINI draws it at half
// size, DP_HALFTONED every other pel, DP_INVERTED with inverted colours.
BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    Pointer* p = findPointer(hptr);
    if (!ps || !p)
        return FALSE;
    x = safe(x);
    y = safe(y);
    LONG step = (fs & DP_MINI) ? 2 : 1;
    for (LONG py = 0; py * step < p->image.cy; ++py)
        for (LONG px = 0; px * step < p->image.cx; ++px)
        {
            if ((fs & DP_HALFTONED) && ((px + py) & 1))
                continue;
            size_t i = (size_t)(py * step) * p->image.cx + (size_t)(px * step);
            uint32_t under = 0;
            switch (p->ops[i])
            {
            case opPaint:
                setPel(*ps, x + px, y + py, (fs & DP_INVERTED) ? p->image.pels[i] ^ 0xFFFFFF : p->image.pels[i]);
                break;
            case opInvert:
                if (getPel(*ps, x + px, y + py, &under))
                    setPel(*ps, x + px, y + py, under ^ 0xFFFFFF);
                break;
            default:
                break;
            }
        }
    return TRUE;
}

BOOL WinDestroyPointer(HPOINTER hptr)
{
    GPI_LOCK;
    Pointer* p = findPointer(hptr);
    if (!p || p->system)
        return FALSE;
    pointers().erase(hptr);
    return TRUE;
}

HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL fLoad)
{
    GPI_LOCK;
    static std::map<LONG, HPOINTER> shared;
    if (!fLoad)
    {
        auto it = shared.find(iptr);
        if (it != shared.end())
            return it->second;
    }
    auto p = makeSystemIcon(iptr);
    if (!p)
        return 0;
    if (fLoad)
    {
        p->system = false; // a copy the caller destroys
        return addPointer(std::move(p));
    }
    HPOINTER h = addPointer(std::move(p));
    shared[iptr] = h;
    return h;
}

namespace os2host
{

bool decodePointerBytes(const void* data, size_t size, Surface* out)
{
    Pointer p;
    if (!out || !decodePointer((const uint8_t*)data, size, &p))
        return false;
    for (size_t i = 0; i < p.ops.size(); ++i)
        if (p.ops[i] != opPaint)
            p.image.pels[i] = p.ops[i] == opTransparent ? 0xFF000000 : 0xFE000000;
    *out = std::move(p.image);
    return true;
}

SIZEL pointerSize(HPOINTER hptr)
{
    GPI_LOCK;
    Pointer* p = findPointer(hptr);
    return p ? SIZEL{p->image.cx, p->image.cy} : SIZEL{0, 0};
}

} // namespace os2host
