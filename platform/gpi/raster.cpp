// The pel writer: clipped fills, pels, lines and boxes, and the window
// system's rectangle and border drawing.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gpi_internal.h"

namespace gpi
{

namespace
{

// Rectangles that don't meet give a zero-size result, not an inverted one: {0,0,10,10} and
// {20,0,30,10} give left 20 and right 10, and right is then raised to 20. Loops over the result
// simply do not run.
RECTL intersect(RECTL a, RECTL b)
{
    RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
            std::min(a.yTop, b.yTop)};
    if (r.xRight < r.xLeft)
        r.xRight = r.xLeft;
    if (r.yTop < r.yBottom)
        r.yTop = r.yBottom;
    return r;
}

// The PS's clip in surface coordinates, bounded by the surface.
RECTL surfaceClip(const PS& ps)
{
    if (!ps.surface)
        return RECTL{0, 0, 0, 0};
    // This bound keeps the pel writers inside the pels array, because the PS's own clip may be
    // larger than the surface.
    return intersect(ps.clip, RECTL{0, 0, ps.surface->cx, ps.surface->cy});
}

inline uint32_t applyMix(uint32_t dst, uint32_t src, Mix m)
{
    switch (m)
    {
    case Mix::overpaint:
        return src;
    case Mix::orOp:
        // The mask keeps the unused top byte of a pel zero. XOR with the same colour twice
        // restores the pel: 0xFFFFFF with 0x0000FF gives 0xFFFF00, and then 0xFFFFFF again.
        return (dst | src) & 0xFFFFFF;
    case Mix::xorOp:
        return (dst ^ src) & 0xFFFFFF;
    case Mix::andOp:
        return dst & src;
    case Mix::leaveAlone:
        return dst;
    }
    return src;
}

inline bool inside(const RECTL& r, LONG x, LONG y)
{
    // The right and top edges lie outside, as in the fill loops, so rectangles that share an edge
    // share no pels.
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

} // namespace

Mix mixOf(LONG fm)
{
    switch (fm)
    {
    case FM_OR:
        return Mix::orOp;
    case FM_XOR:
        return Mix::xorOp;
    case FM_AND:
        return Mix::andOp;
    case FM_LEAVEALONE:
        return Mix::leaveAlone;
    // FM_DEFAULT and FM_OVERPAINT both end up here.
    default:
        return Mix::overpaint;
    }
}

// The inverse of the shift in fillRect. With origin (100,50), a surface clip of {100,50,300,150}
// becomes {0,0,200,100}.
RECTL clipInWindow(const PS& ps)
{
    RECTL c = surfaceClip(ps);
    return RECTL{c.xLeft - ps.origin.x, c.yBottom - ps.origin.y, c.xRight - ps.origin.x,
                 c.yTop - ps.origin.y};
}

// Takes surface coordinates, unlike the drawing functions that call it, and expects them already
// clipped.
void markDirty(PS& ps, RECTL r)
{
    if (!ps.surface || r.xRight <= r.xLeft || r.yTop <= r.yBottom)
        return;
    RECTL& d = ps.surface->dirty;
    // An empty dirty rectangle is replaced, not united: joining {50,50,60,60} with {0,0,0,0} would
    // mark everything from the corner of the surface.
    if (d.xRight <= d.xLeft || d.yTop <= d.yBottom)
        d = r;
    else
        d = RECTL{std::min(d.xLeft, r.xLeft), std::min(d.yBottom, r.yBottom), std::max(d.xRight, r.xRight),
                  std::max(d.yTop, r.yTop)};
}

// The rectangle is in window coordinates, with its right and top edges excluded. FM_LEAVEALONE
// returns early, so it does not make the surface dirty either.
void fillRect(PS& ps, RECTL r, uint32_t rgb, Mix mix)
{
    if (!ps.surface || mix == Mix::leaveAlone)
        return;
    // Window to surface coordinates, in 64 bits so that extreme rectangles
    // cannot wrap.
    auto shift = [](LONG v, LONG by) { return (LONG)std::clamp<int64_t>((int64_t)v + by, INT32_MIN, INT32_MAX); };
    RECTL s{shift(r.xLeft, ps.origin.x), shift(r.yBottom, ps.origin.y), shift(r.xRight, ps.origin.x),
            shift(r.yTop, ps.origin.y)};
    // From here on s lies within the surface, which is what makes the row arithmetic below valid.
    // Row 0 of the pels is the bottom one.
    s = intersect(s, surfaceClip(ps));
    Surface& sf = *ps.surface;
    for (LONG y = s.yBottom; y < s.yTop; ++y)
    {
        uint32_t* row = sf.pels.data() + (size_t)y * sf.cx;
        for (LONG x = s.xLeft; x < s.xRight; ++x)
            row[x] = applyMix(row[x], rgb, mix);
    }
    markDirty(ps, s);
}

void setPel(PS& ps, LONG x, LONG y, uint32_t rgb, Mix mix)
{
    if (!ps.surface)
        return;
    // The sum is formed and compared in 64 bits and narrowed only after the clip test, so a
    // far-off coordinate cannot wrap round into view.
    int64_t sx = (int64_t)x + ps.origin.x, sy = (int64_t)y + ps.origin.y;
    RECTL c = surfaceClip(ps);
    if (sx < c.xLeft || sx >= c.xRight || sy < c.yBottom || sy >= c.yTop)
        return;
    uint32_t& p = ps.surface->pels[(size_t)sy * ps.surface->cx + sx];
    p = applyMix(p, rgb, mix);
    markDirty(ps, RECTL{(LONG)sx, (LONG)sy, (LONG)sx + 1, (LONG)sy + 1});
}

// Mixes a colour in by coverage, from 0 (nothing) to 255 (replace), without regard to the PS's
// mix. The optional extraClip is in surface coordinates, although x and y are in window ones.
void blendPel(PS& ps, LONG x, LONG y, uint32_t rgb, unsigned coverage, const RECTL* extraClip)
{
    if (!ps.surface || coverage == 0)
        return;
    int64_t sx = (int64_t)x + ps.origin.x, sy = (int64_t)y + ps.origin.y;
    RECTL c = surfaceClip(ps);
    if (extraClip)
        c = intersect(c, *extraClip);
    if (sx < c.xLeft || sx >= c.xRight || sy < c.yBottom || sy >= c.yTop)
        return;
    uint32_t& p = ps.surface->pels[(size_t)sy * ps.surface->cx + sx];
    if (coverage >= 255)
        p = rgb;
    else
    {
        uint32_t out = 0;
        for (int shiftBits = 0; shiftBits < 24; shiftBits += 8)
        {
            unsigned d = (p >> shiftBits) & 255, s = (rgb >> shiftBits) & 255;
            // Adding 127 rounds to the nearest value: d = 0, s = 10 and coverage 100 give 1127 /
            // 255 = 4, where plain division of 1000 would give 3.
            unsigned v = (d * (255 - coverage) + s * coverage + 127) / 255;
            out |= v << shiftBits;
        }
        p = out;
    }
    markDirty(ps, RECTL{(LONG)sx, (LONG)sy, (LONG)sx + 1, (LONG)sy + 1});
}

// Returns false and leaves *rgb alone for a pel outside the clip, even if the surface has one
// there.
bool getPel(const PS& ps, LONG x, LONG y, uint32_t* rgb)
{
    if (!ps.surface)
        return false;
    int64_t sx = (int64_t)x + ps.origin.x, sy = (int64_t)y + ps.origin.y;
    RECTL c = surfaceClip(ps);
    if (sx < c.xLeft || sx >= c.xRight || sy < c.yBottom || sy >= c.yTop)
        return false;
    *rgb = ps.surface->pels[(size_t)sy * ps.surface->cx + sx];
    return true;
}

// Both end points are drawn.
void line(PS& ps, POINTL a, POINTL b, uint32_t rgb, Mix mix)
{
    if (a.y == b.y || a.x == b.x)
    {
        // Straight lines show the same pels with their ends bounded.
        a = safe(a);
        b = safe(b);
        // The added 1 turns included end points into excluded edges: (2,5) to (6,5) becomes
        // {2,5,7,6}, which is five pels. Equal end points give a single pel.
        fillRect(ps, RECTL{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1},
                 rgb, mix);
        return;
    }
    // The walk runs in window coordinates, so the clip is brought into them too.
    RECTL c = clipInWindow(ps);
    if (c.xRight <= c.xLeft || c.yTop <= c.yBottom)
        return;
    double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    // Far-away end points are first cut to the clip rectangle (Liang-Barsky),
    // so that the walk below stays as short as what can show.
    const double far = 1 << 20;
    if (std::abs(x0) > far || std::abs(y0) > far || std::abs(x1) > far || std::abs(y1) > far)
    {
        double t0 = 0, t1 = 1, ddx = x1 - x0, ddy = y1 - y0;
        // Each edge demands p * t <= q for the part of the line that is inside. A negative p means
        // the line enters across that edge and raises t0; a positive one means it leaves and
        // lowers t1.
        const double p[4] = {-ddx, ddx, -ddy, ddy};
        // Right and top use the last visible pel. For (0,0) to (4000000,2000000) in {0,0,100,100},
        // the right edge gives t = 99 / 4000000, and the end moves to x 99 and y about 49.5.
        const double q[4] = {x0 - c.xLeft, (c.xRight - 1) - x0, y0 - c.yBottom, (c.yTop - 1) - y0};
        for (int i = 0; i < 4; ++i)
        {
            if (p[i] == 0)
            {
                if (q[i] < 0)
                    return;
                continue;
            }
            double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        if (t0 > t1)
            return;
        // The new start is held in separate variables because the new end is still computed from
        // the old x0 and y0.
        double nx0 = x0 + t0 * ddx, ny0 = y0 + t0 * ddy;
        x1 = x0 + t1 * ddx;
        y1 = y0 + t1 * ddy;
        x0 = nx0;
        y0 = ny0;
    }
    int64_t ix0 = std::llround(x0), iy0 = std::llround(y0), ix1 = std::llround(x1), iy1 = std::llround(y1);
    // An integer Bresenham walk in which dy is kept negative, so err serves both axes. From (0,0)
    // to (4,2), dx is 4, dy is -2 and err starts at 2; the pels are (0,0), (1,1), (2,1), (3,2) and
    // (4,2).
    int64_t dx = std::llabs(ix1 - ix0), dy = -std::llabs(iy1 - iy0);
    int sx = ix0 < ix1 ? 1 : -1, sy = iy0 < iy1 ? 1 : -1;
    int64_t err = dx + dy;
    bool entered = false;
    for (;;)
    {
        if (inside(c, (LONG)ix0, (LONG)iy0))
        {
            setPel(ps, (LONG)ix0, (LONG)iy0, rgb, mix);
            entered = true;
        }
        else if (entered)
            break; // a straight line leaves the rectangle only once
        // Tested after drawing, so that the end pel itself is included.
        if (ix0 == ix1 && iy0 == iy1)
            break;
        int64_t e2 = 2 * err;
        if (e2 >= dy)
        {
            err += dy;
            ix0 += sx;
        }
        if (e2 <= dx)
        {
            err += dx;
            iy0 += sy;
        }
    }
}

} // namespace gpi

using namespace gpi;

namespace
{

bool foreground(PS& ps, uint32_t* rgb)
{
    // Resolved at each drawing call, so the colour follows the table as it is now; it fails when
    // the stored index is no longer defined.
    return resolveColor(ps, ps.attr.color, false, rgb);
}

} // namespace

BOOL GpiMove(HPS hps, PPOINTL pptlPoint)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps || !pptlPoint)
        return FALSE;
    // The position is stored unbounded, so GpiQueryCurrentPosition gives back exactly what was
    // set. The drawing functions deal with extreme values themselves.
    ps->attr.position = *pptlPoint;
    return TRUE;
}

BOOL GpiSetCurrentPosition(HPS hps, PPOINTL pptlPoint)
{
    return GpiMove(hps, pptlPoint);
}

BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps || !pptlPoint)
        return FALSE;
    *pptlPoint = ps->attr.position;
    return TRUE;
}

LONG GpiLine(HPS hps, PPOINTL pptlEndPoint)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    uint32_t rgb;
    if (!ps || !pptlEndPoint || !foreground(*ps, &rgb))
        return GPI_ERROR;
    // Lines cut far-away end points to the clip themselves, exactly.
    line(*ps, ps->attr.position, *pptlEndPoint, rgb, mixOf(ps->attr.mix));
    // Moves even when the line was clipped away entirely, so a chain of GpiLine calls stays
    // connected. A failing call leaves the position where it was.
    ps->attr.position = *pptlEndPoint;
    return GPI_OK;
}

// A box between the current position and the given corner, both corners
// included. Rounded corners are drawn square.
LONG GpiBox(HPS hps, LONG lControl, PPOINTL pptlPoint, LONG, LONG)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    uint32_t rgb;
    if (!ps || !pptlPoint || !foreground(*ps, &rgb) ||
        (lControl != DRO_FILL && lControl != DRO_OUTLINE && lControl != DRO_OUTLINEFILL))
        return GPI_ERROR;
    POINTL a = safe(ps->attr.position), b = safe(*pptlPoint);
    RECTL r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    Mix mix = mixOf(ps->attr.mix);
    // One fill covers the edges as well, so DRO_OUTLINEFILL needs no separate outline, which under
    // XOR would undo the edge pels. The added 1 takes in the far corner.
    if (lControl == DRO_FILL || lControl == DRO_OUTLINEFILL)
        fillRect(*ps, RECTL{r.xLeft, r.yBottom, r.xRight + 1, r.yTop + 1}, rgb, mix);
    if (lControl == DRO_OUTLINE)
    {
        line(*ps, {r.xLeft, r.yBottom}, {r.xRight, r.yBottom}, rgb, mix);
        line(*ps, {r.xLeft, r.yTop}, {r.xRight, r.yTop}, rgb, mix);
        if (r.yTop - r.yBottom > 1)
        {
            // The sides leave out the corner pels, which the two rows have already drawn; under
            // XOR a second write would erase them. A box from (0,0) to (4,3) has rows at y 0 and 3
            // and sides from 1 to 2. The current position does not change.
            line(*ps, {r.xLeft, r.yBottom + 1}, {r.xLeft, r.yTop - 1}, rgb, mix);
            if (r.xRight != r.xLeft)
                line(*ps, {r.xRight, r.yBottom + 1}, {r.xRight, r.yTop - 1}, rgb, mix);
        }
    }
    return GPI_OK;
}

LONG GpiSetPel(HPS hps, PPOINTL pptlPoint)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    uint32_t rgb;
    if (!ps || !pptlPoint || !foreground(*ps, &rgb))
        return GPI_ERROR;
    POINTL at = safe(*pptlPoint);
    // A pel outside the clip is dropped, and the call still returns GPI_OK.
    setPel(*ps, at.x, at.y, rgb, mixOf(ps->attr.mix));
    return GPI_OK;
}

LONG GpiQueryPel(HPS hps, PPOINTL pptlPoint)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    uint32_t rgb;
    if (!ps || !pptlPoint || !getPel(*ps, pptlPoint->x, pptlPoint->y, &rgb))
        return CLR_ERROR;
    // In index mode this is the nearest table index, not necessarily the one drawn with: with the
    // default table, a pel set with CLR_WHITE reads back as 0, the white background entry.
    return ps->attr.rgbMode ? (LONG)rgb : GpiQueryColorIndex(hps, 0, (LONG)rgb);
}

BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    uint32_t rgb;
    if (!ps || !prcl || !resolveColor(*ps, lColor, lColor == CLR_BACKGROUND, &rgb))
        return FALSE;
    // The PS's mix attribute plays no part here.
    fillRect(*ps, safe(*prcl), rgb);
    return TRUE;
}

// A frame cx pels wide at the left and right and cy pels high at the bottom
// and top, inside the rectangle. DB_RAISED/DB_DEPRESSED draw the 3-D look
// (white and dark gray edges); DB_INTERIOR fills the inside with clrBack.
BOOL WinDrawBorder(HPS hps, PRECTL prclWnd, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                          ULONG flCmd)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    uint32_t fore = 0, back = 0;
    // The colour clrBack is checked only when DB_INTERIOR will use it. The upper limits on cx and
    // cy keep the edge arithmetic below within range.
    if (!ps || !prclWnd || cx < 0 || cy < 0 || cx > coordLimit || cy > coordLimit || !resolveColor(*ps, clrFore, false, &fore) ||
        ((flCmd & DB_INTERIOR) && !resolveColor(*ps, clrBack, true, &back)))
        return FALSE;
    const RECTL r = safe(*prclWnd);
    // The DB_ROP bits are compared as one field. DB_DESTINVERT becomes XOR with white, which flips
    // every colour bit, so drawing the same frame twice restores the picture.
    Mix mix = (flCmd & DB_ROP) == DB_PATINVERT || (flCmd & DB_ROP) == DB_DESTINVERT ? Mix::xorOp : Mix::overpaint;
    if ((flCmd & DB_ROP) == DB_DESTINVERT)
        fore = 0xFFFFFF;
    uint32_t lightC = fore, darkC = fore;
    if (flCmd & (DB_RAISED | DB_DEPRESSED))
    {
        lightC = (flCmd & DB_RAISED) ? 0xFFFFFF : 0x808080;
        darkC = (flCmd & DB_RAISED) ? 0x808080 : 0xFFFFFF;
    }
    // Top and left in the light colour, bottom and right in the dark one.
    fillRect(*ps, RECTL{r.xLeft, r.yTop - cy, r.xRight, r.yTop}, lightC, mix);
    // The sides run only between the top and bottom bars, so corners are not drawn twice under
    // XOR. For {0,0,100,50} with cx 2 and cy 3, the bars are y 47 to 50 and 0 to 3, and the left
    // side is {0,3,2,47}.
    fillRect(*ps, RECTL{r.xLeft, r.yBottom, r.xRight, r.yBottom + cy}, darkC, mix);
    fillRect(*ps, RECTL{r.xLeft, r.yBottom + cy, r.xLeft + cx, r.yTop - cy}, lightC, mix);
    fillRect(*ps, RECTL{r.xRight - cx, r.yBottom + cy, r.xRight, r.yTop - cy}, darkC, mix);
    // The interior takes no mix from the frame, so it is filled the same way under DB_DESTINVERT.
    // A frame thicker than the rectangle leaves an inverted interior, which fillRect clips to
    // nothing.
    if (flCmd & DB_INTERIOR)
        fillRect(*ps, RECTL{r.xLeft + cx, r.yBottom + cy, r.xRight - cx, r.yTop - cy}, back);
    return TRUE;
}
