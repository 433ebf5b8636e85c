// Bitmaps: creation from pel data in 1, 4, 8 and 24 bits per pel, queries,
// bitmap resources, and drawing them (WinDrawBitmap, GpiBitBlt). A bitmap
// keeps its pels as RGB, so its own palette is what is shown at every depth.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "gpi_internal.h"
#include "resources.h"

namespace gpi
{

namespace
{

std::unordered_map<ULONG, std::unique_ptr<Bitmap>>& bitmaps()
{
    static std::unordered_map<ULONG, std::unique_ptr<Bitmap>> m;
    return m;
}

// The format a caller's BITMAPINFOHEADER2 or BITMAPINFO2 describes. Only the
// first cbFix bytes are read; cbFix 12 is the 1.x layout with 16-bit fields
// and 3-byte palette entries.
bool infoFromRecord(const void* rec, bool withPalette, DibInfo* out)
{
    const uint8_t* p = (const uint8_t*)rec;
    uint32_t cbFix;
    std::memcpy(&cbFix, p, 4);
    if (cbFix != 12 && (cbFix < 16 || cbFix > 64))
        return false;
    // The palette is as long as the header says; trust the caller for it, as
    // for the pel data, since the record comes with no size.
    size_t avail = withPalette ? cbFix + 256 * 4 : cbFix;
    if (!withPalette)
    {
        // Without a palette only the dimensions matter: read a copy with
        // room for a full palette of zeros.
        uint8_t tmp[64 + 256 * 4] = {};
        std::memcpy(tmp, p, cbFix);
        return parseInfoHeader(tmp, sizeof tmp, out);
    }
    return parseInfoHeader(p, avail, out);
}

void nearestScale(const Surface& src, LONG cx, LONG cy, Surface* out)
{
    out->cx = cx;
    out->cy = cy;
    out->pels.resize((size_t)cx * cy);
    for (LONG y = 0; y < cy; ++y)
        for (LONG x = 0; x < cx; ++x)
            out->pels[(size_t)y * cx + x] =
                src.pels[(size_t)((int64_t)y * src.cy / cy) * src.cx + (size_t)((int64_t)x * src.cx / cx)];
}

} // namespace

Bitmap* findBitmap(HBITMAP hbm)
{
    auto it = bitmaps().find(hbm);
    return it == bitmaps().end() ? nullptr : it->second.get();
}

HBITMAP addBitmap(Surface&& pels, int bits)
{
    auto b = std::make_unique<Bitmap>();
    b->header.cbFix = sizeof(BITMAPINFOHEADER2);
    b->header.cx = (ULONG)pels.cx;
    b->header.cy = (ULONG)pels.cy;
    b->header.cPlanes = 1;
    b->header.cBitCount = (USHORT)bits;
    b->header.cbImage = (ULONG)((((uint64_t)bits * pels.cx + 31) / 32 * 4) * pels.cy);
    b->pels = std::move(pels);
    ULONG h = newHandle(kindBitmap);
    bitmaps()[h] = std::move(b);
    return h;
}

// Black pels of the bitmap's size; false when there is no memory for them.
static bool blankPels(const DibInfo& want, Surface* pels)
{
    try
    {
        pels->pels.assign((size_t)want.cx * want.cy, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    pels->cx = want.cx;
    pels->cy = want.cy;
    return true;
}

} // namespace gpi

using namespace gpi;

HBITMAP GpiCreateBitmap(HPS hps, PBITMAPINFOHEADER2 pbmpNew, ULONG flOptions, PBYTE pbInitData,
                        PBITMAPINFO2 pbmiInfoTable)
{
    GPI_LOCK;
    ULONG f;
    if (faulted("GpiCreateBitmap", "", &f))
        return f;
    DibInfo want;
    if (!findPS(hps) || !pbmpNew || !infoFromRecord(pbmpNew, false, &want))
        return 0;
    Surface pels;
    if (flOptions & CBM_INIT)
    {
        DibInfo given;
        if (!pbInitData || !pbmiInfoTable || !infoFromRecord(pbmiInfoTable, true, &given))
            return 0;
        // The data comes in the table's format; what falls outside the new
        // bitmap's size is dropped, what is missing stays black.
        Surface data;
        if (!decodePels(given, pbInitData, given.imageBytes, &data))
            return 0;
        if (given.cx == want.cx && given.cy == want.cy)
            pels = std::move(data);
        else
        {
            if (!blankPels(want, &pels))
                return 0;
            for (LONG y = 0; y < std::min(want.cy, given.cy); ++y)
                std::memcpy(&pels.pels[(size_t)y * want.cx], &data.pels[(size_t)y * given.cx],
                            sizeof(uint32_t) * std::min(want.cx, given.cx));
        }
    }
    else
    {
        if (!blankPels(want, &pels))
            return 0;
    }
    return addBitmap(std::move(pels), want.bits);
}

// A bitmap still selected into a presentation space is not deleted.
BOOL GpiDeleteBitmap(HBITMAP hbm)
{
    GPI_LOCK;
    Bitmap* b = findBitmap(hbm);
    if (!b || b->selectedInto)
        return FALSE;
    bitmaps().erase(hbm);
    return TRUE;
}

// Fills as many bytes of the record as its cbFix asks for (12 = the 1.x
// layout with 16-bit fields).
BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData)
{
    GPI_LOCK;
    Bitmap* b = findBitmap(hbm);
    if (!b || !pbmpData)
        return FALSE;
    ULONG cbFix = pbmpData->cbFix;
    if (cbFix == 12)
    {
        uint8_t* p = (uint8_t*)pbmpData;
        USHORT v[4] = {(USHORT)b->header.cx, (USHORT)b->header.cy, 1, b->header.cBitCount};
        std::memcpy(p + 4, v, sizeof v);
        return TRUE;
    }
    if (cbFix < 16 || cbFix > sizeof(BITMAPINFOHEADER2))
        return FALSE;
    BITMAPINFOHEADER2 h = b->header;
    h.cbFix = cbFix;
    std::memcpy(pbmpData, &h, cbFix);
    return TRUE;
}

// 24 bits per pel only: the rows of the bitmap selected into a memory PS.
LONG GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer, PBITMAPINFO2 pbmiInfoTable)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    Bitmap* b = ps && !ps->isSurfacePS && ps->bitmap ? findBitmap(ps->bitmap) : nullptr;
    if (!b || !pbBuffer || !pbmiInfoTable || lScanStart < 0 || lScans < 0 || pbmiInfoTable->cbFix < 16 ||
        pbmiInfoTable->cBitCount != 24)
        return GPI_ALTERROR;
    LONG cx = b->pels.cx, cy = b->pels.cy;
    size_t row = ((size_t)24 * cx + 31) / 32 * 4;
    LONG n = 0;
    for (LONG y = lScanStart; y < cy && n < lScans; ++y, ++n)
    {
        uint8_t* dst = pbBuffer + (size_t)n * row;
        std::memset(dst, 0, row);
        for (LONG x = 0; x < cx; ++x)
        {
            uint32_t c = b->pels.pels[(size_t)y * cx + x];
            dst[3 * x] = (uint8_t)c;
            dst[3 * x + 1] = (uint8_t)(c >> 8);
            dst[3 * x + 2] = (uint8_t)(c >> 16);
        }
    }
    pbmiInfoTable->cx = (ULONG)cx;
    pbmiInfoTable->cy = (ULONG)cy;
    pbmiInfoTable->cPlanes = 1;
    return n;
}

// The resource holds a bitmap file; 0 and 0 keep its natural size, other
// sizes stretch it.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight)
{
    GPI_LOCK;
    ULONG f;
    if (faulted("GpiLoadBitmap", std::to_string(idBitmap), &f))
        return f;
    os2host::Resource res;
    if (!findPS(hps) || lWidth < 0 || lHeight < 0 || !os2host::findResource(hmod, RT_BITMAP, idBitmap, &res))
        return 0;
    Surface pels;
    DibInfo info;
    if (!decodeBitmapFile((const uint8_t*)res.data, res.size, &pels, &info))
        return 0;
    if ((lWidth && lWidth != pels.cx) || (lHeight && lHeight != pels.cy))
    {
        LONG cx = lWidth ? lWidth : pels.cx, cy = lHeight ? lHeight : pels.cy;
        if ((uint64_t)cx * cy > maxPels)
            return 0;
        Surface scaled;
        try
        {
            nearestScale(pels, cx, cy, &scaled);
        }
        catch (const std::bad_alloc&)
        {
            return 0;
        }
        pels = std::move(scaled);
    }
    return addBitmap(std::move(pels), info.bits);
}

namespace
{

// Copies `src` (its rectangle sr, right/top exclusive) onto the PS at
// target rectangle tr, scaling by nearest pel when the sizes differ.
void blit(PS& ps, const Surface& src, RECTL sr, RECTL tr, ULONG fl)
{
    LONG sw = sr.xRight - sr.xLeft, sh = sr.yTop - sr.yBottom;
    LONG tw = tr.xRight - tr.xLeft, th = tr.yTop - tr.yBottom;
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
        return;
    RECTL c = clipInWindow(ps);
    LONG x0 = std::max(tr.xLeft, c.xLeft), x1 = std::min(tr.xRight, c.xRight);
    LONG y0 = std::max(tr.yBottom, c.yBottom), y1 = std::min(tr.yTop, c.yTop);
    if (x0 >= x1 || y0 >= y1 || !ps.surface)
        return;
    // The clip lies inside the surface: write the rows directly.
    Surface& dst = *ps.surface;
    for (LONG y = y0; y < y1; ++y)
    {
        LONG sy = sr.yBottom + (LONG)((int64_t)(y - tr.yBottom) * sh / th);
        const uint32_t* srow = src.pels.data() + (size_t)sy * src.cx;
        uint32_t* drow = dst.pels.data() + (size_t)(y + ps.origin.y) * dst.cx + ps.origin.x;
        for (LONG x = x0; x < x1; ++x)
        {
            if ((fl & DBM_HALFTONE) && ((x + y) & 1))
                continue;
            uint32_t v = srow[sr.xLeft + (LONG)((int64_t)(x - tr.xLeft) * sw / tw)];
            drow[x] = (fl & DBM_INVERT) ? v ^ 0xFFFFFF : v;
        }
    }
    markDirty(ps, RECTL{x0 + ps.origin.x, y0 + ps.origin.y, x1 + ps.origin.x, y1 + ps.origin.y});
}

RECTL clampTo(RECTL r, LONG cx, LONG cy)
{
    r.xLeft = std::clamp(r.xLeft, 0, cx);
    r.xRight = std::clamp(r.xRight, 0, cx);
    r.yBottom = std::clamp(r.yBottom, 0, cy);
    r.yTop = std::clamp(r.yTop, 0, cy);
    return r;
}

} // namespace

// pwrcSrc null draws the whole bitmap. With DBM_STRETCH pptlDst points at a
// RECTL, the target rectangle. The colours apply to nothing here: the
// bitmap's own palette is kept at every depth.
BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, PRECTL pwrcSrc, PPOINTL pptlDst, LONG clrFore,
                          LONG clrBack, ULONG fl)
{
    GPI_LOCK;
    PS* ps = findPS(hpsDst);
    Bitmap* b = findBitmap(hbm);
    if (!ps || !b || !pptlDst)
        return FALSE;
    const Surface& src = b->pels;
    RECTL sr = pwrcSrc ? clampTo(*pwrcSrc, src.cx, src.cy) : RECTL{0, 0, src.cx, src.cy};
    RECTL tr;
    if (fl & DBM_STRETCH)
        tr = safe(*(const RECTL*)(const void*)pptlDst);
    else
    {
        POINTL at = safe(*pptlDst);
        tr = RECTL{at.x, at.y, at.x + (sr.xRight - sr.xLeft), at.y + (sr.yTop - sr.yBottom)};
    }
    if (&src == ps->surface)
    {
        Surface copy = src; // drawing a bitmap onto itself
        blit(*ps, copy, sr, tr, fl);
    }
    else
        blit(*ps, src, sr, tr, fl);
    return TRUE;
}

// aptlPoints: target bottom-left, target top-right (exclusive), source
// bottom-left [, source top-right (exclusive): stretch]. ROP_SRCCOPY copies;
// ROP_ZERO and ROP_ONE fill black and white without a source.
LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, PPOINTL aptlPoints, LONG lRop, ULONG)
{
    GPI_LOCK;
    PS* t = findPS(hpsTarget);
    if (!t || !aptlPoints || lCount < 2 || lCount > 4)
        return GPI_ERROR;
    POINTL pt[4];
    for (LONG i = 0; i < lCount; ++i)
        pt[i] = safe(aptlPoints[i]);
    RECTL tr{pt[0].x, pt[0].y, pt[1].x, pt[1].y};
    if (lRop == ROP_ZERO || lRop == ROP_ONE)
    {
        fillRect(*t, tr, lRop == ROP_ONE ? 0xFFFFFF : 0);
        return GPI_OK;
    }
    PS* s = findPS(hpsSource);
    if (lRop != ROP_SRCCOPY || !s || !s->surface || lCount < 3)
        return GPI_ERROR;
    // Source coordinates are window coordinates of the source PS.
    RECTL sr{pt[2].x, pt[2].y, pt[2].x + (tr.xRight - tr.xLeft), pt[2].y + (tr.yTop - tr.yBottom)};
    if (lCount == 4)
        sr.xRight = pt[3].x, sr.yTop = pt[3].y;
    RECTL sc = clipInWindow(*s);
    if (sr.xLeft < sc.xLeft || sr.yBottom < sc.yBottom || sr.xRight > sc.xRight || sr.yTop > sc.yTop)
    {
        // Only the part of the source that exists is copied, unscaled.
        if (lCount == 4)
            return GPI_ERROR;
        LONG dx0 = std::max(0, sc.xLeft - sr.xLeft), dy0 = std::max(0, sc.yBottom - sr.yBottom);
        LONG dx1 = std::max(0, sr.xRight - sc.xRight), dy1 = std::max(0, sr.yTop - sc.yTop);
        sr = RECTL{sr.xLeft + dx0, sr.yBottom + dy0, sr.xRight - dx1, sr.yTop - dy1};
        tr = RECTL{tr.xLeft + dx0, tr.yBottom + dy0, tr.xRight - dx1, tr.yTop - dy1};
    }
    // Copy the source pels out first: source and target may be one surface.
    Surface part;
    LONG w = sr.xRight - sr.xLeft, h = sr.yTop - sr.yBottom;
    if (w <= 0 || h <= 0)
        return GPI_OK;
    part.cx = w;
    part.cy = h;
    part.pels.resize((size_t)w * h);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
        {
            uint32_t v = 0;
            getPel(*s, sr.xLeft + x, sr.yBottom + y, &v);
            part.pels[(size_t)y * w + x] = v;
        }
    blit(*t, part, RECTL{0, 0, w, h}, tr, 0);
    return GPI_OK;
}

namespace os2host
{

bool decodeBitmapBytes(const void* data, size_t size, Surface* out)
{
    Surface s;
    if (!out || !decodeBitmapFile((const uint8_t*)data, size, &s, nullptr))
        return false;
    *out = std::move(s);
    return true;
}

} // namespace os2host
