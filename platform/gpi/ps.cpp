// Presentation spaces (on window surfaces and on memory device contexts),
// their attributes, the saved-state stack and the logical colour table.
#include <algorithm>
#include <unordered_map>

#include "gpi_internal.h"

namespace gpi
{

// The mutex has to be recursive because entry points call each other while holding it:
// GpiDestroyPS calls GpiAssociate, and createSurfacePS calls setSurfacePSGeometry, each with its
// own GPI_LOCK.
std::recursive_mutex& lock()
{
    static std::recursive_mutex m;
    return m;
}

ULONG newHandle(ULONG kind)
{
    static ULONG next = 0;
    // The kind bits are cleared after the increment, so a full counter wraps to zero instead of
    // spilling into the kind. Zero is then skipped, so the number part of a handle is nonzero. One
    // counter serves every kind.
    next = (next + 1) & ~kindMask;
    if (next == 0)
        next = 1;
    return kind | next;
}

namespace
{

// The link between a DC and a PS is recorded on both sides, here in ps and in the PS's dc. Code
// that changes one must change the other, or a later GpiAssociate will find one of them still
// taken.
struct DC
{
    HAB hab = 0;
    HPS ps = 0; // the associated PS, if any
};

// The map owns the spaces. A pointer from findPS stays good across inserts, but erasing the handle
// destroys the object, so it must not be used after that or kept once the lock is released.
std::unordered_map<ULONG, std::unique_ptr<PS>>& spaces()
{
    static std::unordered_map<ULONG, std::unique_ptr<PS>> m;
    return m;
}
std::unordered_map<ULONG, DC>& contexts()
{
    static std::unordered_map<ULONG, DC> m;
    return m;
}

// The default logical colour table: CLR_BACKGROUND (0) .. CLR_PALEGRAY (15).
constexpr uint32_t defaultTable[16] = {
    0xFFFFFF, // background: white
    0x0000FF, // blue
    0xFF0000, // red
    0xFF00FF, // pink
    0x00FF00, // green
    0x00FFFF, // cyan
    0xFFFF00, // yellow
    0x000000, // neutral: black
    0x808080, // dark gray
    0x000080, // dark blue
    0x800000, // dark red
    0x800080, // dark pink
    0x008000, // dark green
    0x008080, // dark cyan
    0x808000, // brown
    0xCCCCCC, // pale gray
};

// Gives null for a window's PS as well as for an unknown handle, which keeps GpiAssociate,
// GpiDestroyPS and GpiSetBitmap away from spaces that the os2host functions manage.
PS* psForMemory(HPS hps)
{
    PS* ps = findPS(hps);
    return ps && !ps->isSurfacePS ? ps : nullptr;
}

// Points a memory PS at its selected bitmap's pels.
void bindBitmap(PS& ps)
{
    // The surface pointer leads into the Bitmap object and owns nothing. With no bitmap it becomes
    // null and the clip empty, which the raster routines take as nothing to draw on.
    Bitmap* b = ps.bitmap ? findBitmap(ps.bitmap) : nullptr;
    ps.surface = b ? &b->pels : nullptr;
    ps.origin = {0, 0};
    ps.clip = b ? RECTL{0, 0, b->pels.cx, b->pels.cy} : RECTL{0, 0, 0, 0};
}

bool validMix(LONG m, bool back)
{
    // XOR and AND are accepted for the foreground only. The value is later stored as given, so
    // FM_DEFAULT reads back as FM_DEFAULT and is turned into overpaint only when mixOf is called.
    if (back)
        return m == BM_DEFAULT || m == BM_OR || m == BM_OVERPAINT || m == BM_LEAVEALONE;
    return m == FM_DEFAULT || m == FM_OR || m == FM_OVERPAINT || m == FM_XOR ||
           m == FM_LEAVEALONE || m == FM_AND;
}

} // namespace

PS* findPS(HPS hps)
{
    auto it = spaces().find(hps);
    return it == spaces().end() ? nullptr : it->second.get();
}

// Special values are settled first, then RGB mode, then loaded entries, then the default table. On
// false *rgb is left unset, so callers must test the result before using it. The background flag
// matters only for CLR_DEFAULT.
bool resolveColor(const PS& ps, LONG color, bool background, uint32_t* rgb)
{
    switch (color)
    {
    case CLR_DEFAULT:
        return resolveColor(ps, background ? CLR_BACKGROUND : CLR_NEUTRAL, background, rgb);
    case CLR_WHITE:
    case CLR_TRUE:
        *rgb = 0xFFFFFF;
        return true;
    case CLR_BLACK:
    case CLR_FALSE:
        *rgb = 0;
        return true;
    default:
        break;
    }
    if (ps.attr.rgbMode)
    {
        if (color < 0 || color > 0xFFFFFF)
            return false;
        *rgb = (uint32_t)color;
        return true;
    }
    // Loaded entries hide defaults of the same index. With only entry 2 loaded, 2 gives the loaded
    // colour, 4 still gives 0x00FF00 from the default table, and 20 fails.
    auto it = ps.attr.table.find(color);
    if (it != ps.attr.table.end())
    {
        *rgb = it->second;
        return true;
    }
    if (color >= 0 && color < 16)
    {
        *rgb = defaultTable[color];
        return true;
    }
    return false;
}

} // namespace gpi

using namespace gpi;

// ---- The seam ------------------------------------------------------------------------------
namespace os2host
{

// The surface is borrowed: the PS keeps the bare pointer, so the surface must stay alive until
// destroySurfacePS has been called.
HPS createSurfacePS(HAB, Surface* surface, HWND owner, POINTL origin, RECTL clip)
{
    GPI_LOCK;
    if (!surface)
        return 0;
    auto ps = std::make_unique<PS>();
    ps->handle = newHandle(kindPS);
    ps->owner = owner;
    ps->surface = surface;
    ps->isSurfacePS = true;
    // The handle is copied out first, because ps is null once it has been moved into the map. The
    // geometry comes after the insert, since setSurfacePSGeometry looks the PS up by handle.
    HPS h = ps->handle;
    spaces()[h] = std::move(ps);
    setSurfacePSGeometry(h, origin, clip);
    return h;
}

void setSurfacePSGeometry(HPS hps, POINTL origin, RECTL clip)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps || !ps->isSurfacePS)
        return;
    ps->origin = safe(origin);
    // The clip is stored unchecked and may reach past the surface; surfaceClip cuts it to the
    // surface at each drawing call.
    ps->clip = clip;
}

void destroySurfacePS(HPS hps)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (ps && ps->isSurfacePS)
        spaces().erase(hps);
}

HWND windowOfPS(HPS hps)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    return ps && ps->isSurfacePS ? ps->owner : 0;
}

} // namespace os2host

// ---- Device contexts and memory presentation spaces ------------------------------------------
HDC DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, PDEVOPENDATA, HDC)
{
    GPI_LOCK;
    ULONG f;
    // When faulted() returns true, the value in f becomes the function's result and no handle is
    // made.
    if (faulted("DevOpenDC", "", &f))
        return f;
    // Only memory device contexts exist here; they are compatible with the
    // screen, whatever the token names.
    if (lType != OD_MEMORY || lCount < 0)
        return 0;
    ULONG h = newHandle(kindDC);
    contexts()[h] = DC{hab, 0};
    return h;
}

HMF DevCloseDC(HDC hdc)
{
    GPI_LOCK;
    auto it = contexts().find(hdc);
    if (it == contexts().end())
        return DEV_ERROR;
    // The PS outlives its DC and keeps its bitmap, but GpiSetBitmap refuses it until GpiAssociate
    // links it to another DC.
    if (PS* ps = findPS(it->second.ps))
        ps->dc = 0;
    contexts().erase(it);
    return DEV_OK;
}

HPS GpiCreatePS(HAB hab, HDC hdc, PSIZEL, ULONG flOptions)
{
    GPI_LOCK;
    ULONG f;
    if (faulted("GpiCreatePS", "", &f))
        return f;
    bool assoc = (flOptions & GPIA_ASSOC) != 0;
    auto dc = contexts().find(hdc);
    // Without GPIA_ASSOC the hdc is ignored, even a wrong one. With it, this test also guarantees
    // that dc is a real entry when it is written through below.
    if (assoc && (dc == contexts().end() || dc->second.ps != 0))
        return 0;
    auto ps = std::make_unique<PS>();
    ps->handle = newHandle(kindPS);
    HPS h = ps->handle;
    if (assoc)
    {
        ps->dc = hdc;
        dc->second.ps = h;
    }
    spaces()[h] = std::move(ps);
    return h;
}

BOOL GpiAssociate(HPS hps, HDC hdc)
{
    GPI_LOCK;
    PS* ps = psForMemory(hps);
    if (!ps)
        return FALSE;
    // A zero hdc dissociates, and succeeds even if the PS had no DC.
    if (hdc == 0)
    {
        auto dc = contexts().find(ps->dc);
        if (dc != contexts().end())
            dc->second.ps = 0;
        ps->dc = 0;
        return TRUE;
    }
    auto dc = contexts().find(hdc);
    // Both sides must be free: a PS has at most one DC and a DC at most one PS. Moving a PS from
    // one DC to another therefore takes a call with hdc 0 first.
    if (ps->dc != 0 || dc == contexts().end() || dc->second.ps != 0)
        return FALSE;
    dc->second.ps = hps;
    ps->dc = hdc;
    return TRUE;
}

BOOL GpiDestroyPS(HPS hps)
{
    GPI_LOCK;
    PS* ps = psForMemory(hps);
    if (!ps)
        return FALSE;
    // Both back references, from the DC and from the bitmap, are cleared while ps still exists. A
    // bitmap left marked as selected here could not be selected into another PS.
    GpiAssociate(hps, 0);
    if (Bitmap* b = ps->bitmap ? findBitmap(ps->bitmap) : nullptr)
        b->selectedInto = 0;
    spaces().erase(hps);
    return TRUE;
}

HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm)
{
    GPI_LOCK;
    PS* ps = psForMemory(hps);
    if (!ps || ps->dc == 0)
        return HBM_ERROR;
    Bitmap* b = hbm ? findBitmap(hbm) : nullptr;
    // A bitmap can be selected into one PS at a time, but selecting it again into the same PS is
    // allowed. On an error the old selection stays as it was.
    if (hbm && (!b || (b->selectedInto && b->selectedInto != hps)))
        return HBM_ERROR;
    HBITMAP old = ps->bitmap;
    // The old bitmap's mark is cleared before the new one is set. If both are the same bitmap, the
    // reverse order would leave it selected but unmarked.
    if (Bitmap* ob = old ? findBitmap(old) : nullptr)
        ob->selectedInto = 0;
    ps->bitmap = hbm;
    if (b)
        b->selectedInto = hps;
    bindBitmap(*ps);
    return old;
}

// ---- Saved states ---------------------------------------------------------------------------
LONG GpiSavePS(HPS hps)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps)
        return GPI_ERROR;
    // The copy takes in all of attr, including the colour table, the colour mode and the current
    // position. The bitmap, clip and loaded fonts lie outside it and are not saved.
    ps->saved.push_back(ps->attr);
    return (LONG)ps->saved.size();
}

// A positive id names the level GpiSavePS returned; a negative one counts
// back from the most recent save (-1 = the last).
BOOL GpiRestorePS(HPS hps, LONG lPSid)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps || lPSid == 0)
        return FALSE;
    LONG depth = (LONG)ps->saved.size();
    // With three saves, -1 gives level 3, -3 gives level 1, and -4 gives 0, which is rejected.
    LONG level = lPSid > 0 ? lPSid : depth + 1 + lPSid;
    if (level < 1 || level > depth)
        return FALSE;
    ps->attr = ps->saved[level - 1];
    // The restored level is dropped along with those above it: restoring level 2 of 3 leaves one
    // save, so the same id cannot be restored twice in a row.
    ps->saved.resize(level - 1);
    // A font deleted since the save leaves the default in its place.
    if (ps->attr.charSet != LCID_DEFAULT && !ps->fonts.count(ps->attr.charSet))
        ps->attr.charSet = LCID_DEFAULT;
    return TRUE;
}

// Clears the drawing area to the default table's background colour (white),
// whatever the colour mode.
BOOL GpiErase(HPS hps)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps)
        return FALSE;
    // fillRect expects window coordinates, hence clipInWindow. Pels of the surface outside this
    // PS's clip are not touched.
    fillRect(*ps, clipInWindow(*ps), 0xFFFFFF);
    return TRUE;
}

// ---- Colour table ---------------------------------------------------------------------------
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                                   PLONG alTable)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps || lCount < 0 || (lCount > 0 && !alTable))
        return FALSE;
    // The table is part of the attributes, so GpiSavePS and GpiRestorePS carry it along.
    Attributes& a = ps->attr;
    switch (lFormat)
    {
    case LCOLF_DEFAULT:
        a.rgbMode = false;
        a.table.clear();
        return TRUE;
    case LCOLF_RGB:
        // Indices are RGB values from now on; a table given with it is ignored.
        a.rgbMode = true;
        a.table.clear();
        return TRUE;
    case LCOLF_CONSECRGB:
    case LCOLF_INDRGB:
    {
        if (lFormat == LCOLF_INDRGB && lCount % 2 != 0)
            return FALSE;
        // Entries are collected in a copy, so a bad one in the middle leaves the PS's table and
        // mode unchanged. The copy starts empty on LCOL_RESET or when leaving RGB mode; otherwise
        // new entries are merged into the loaded ones.
        std::map<LONG, uint32_t> t = (flOptions & LCOL_RESET) || a.rgbMode ? std::map<LONG, uint32_t>{} : a.table;
        // LCOLF_INDRGB holds pairs, so 5, 0xFF0000, 9, 0x00FF00 with a count of 4 sets entries 5
        // and 9. LCOLF_CONSECRGB holds colours only, numbered upwards from lStart.
        for (LONG i = 0; i < lCount; i += lFormat == LCOLF_INDRGB ? 2 : 1)
        {
            LONG idx = lFormat == LCOLF_INDRGB ? alTable[i] : lStart + i;
            LONG rgb = alTable[lFormat == LCOLF_INDRGB ? i + 1 : i];
            if (idx < 0 || rgb < 0 || rgb > 0xFFFFFF)
                return FALSE;
            t[idx] = (uint32_t)rgb;
        }
        a.rgbMode = false;
        a.table = std::move(t);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

LONG GpiQueryColorIndex(HPS hps, ULONG, LONG lRgbColor)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps || lRgbColor < 0 || lRgbColor > 0xFFFFFF)
        return GPI_ALTERROR;
    if (ps->attr.rgbMode)
        return lRgbColor;
    // The nearest entry of the table (exact ones first, loaded before default).
    auto dist = [&](uint32_t c)
    {
        // Squared distance over the three channels. For 0x0000F0, blue (0x0000FF) is 15 * 15 = 225
        // away and dark blue (0x000080) 112 * 112 = 12544, so the default table answers 1.
        long dr = (long)((c >> 16) & 255) - ((lRgbColor >> 16) & 255);
        long dg = (long)((c >> 8) & 255) - ((lRgbColor >> 8) & 255);
        long db = (long)(c & 255) - (lRgbColor & 255);
        return dr * dr + dg * dg + db * db;
    };
    LONG best = GPI_ALTERROR;
    long bestDist = -1;
    auto consider = [&](LONG idx, uint32_t c)
    {
        long d = dist(c);
        // The strict comparison lets the first of equally near entries win. Loaded entries
        // therefore beat defaults, and lower indices beat higher ones within each group.
        if (bestDist < 0 || d < bestDist)
        {
            best = idx;
            bestDist = d;
        }
    };
    for (auto& [idx, c] : ps->attr.table)
        consider(idx, c);
    // A default hidden by a loaded entry is left out, because its index would resolve to the
    // loaded colour and not to this one.
    for (LONG i = 0; i < 16; ++i)
        if (!ps->attr.table.count(i))
            consider(i, defaultTable[i]);
    return best;
}

LONG GpiQueryRGBColor(HPS hps, ULONG, LONG lColorIndex)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    uint32_t rgb;
    if (!ps || !resolveColor(*ps, lColorIndex, lColorIndex == CLR_BACKGROUND, &rgb))
        return GPI_ALTERROR;
    return (LONG)rgb;
}

// ---- Attributes -------------------------------------------------------------------------------
BOOL GpiSetColor(HPS hps, LONG lColor)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    uint32_t rgb;
    if (!ps || !resolveColor(*ps, lColor, false, &rgb))
        return FALSE;
    // The index is kept, not its RGB value, and is resolved again at each drawing call. A later
    // table change recolours what is drawn next, and if the index is gone GpiLine and the like
    // return GPI_ERROR.
    ps->attr.color = lColor;
    return TRUE;
}

LONG GpiQueryColor(HPS hps)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    return ps ? ps->attr.color : CLR_ERROR;
}

BOOL GpiSetBackColor(HPS hps, LONG lColor)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    uint32_t rgb;
    // The true flag makes CLR_DEFAULT stand for the background entry here, where GpiSetColor takes
    // it as the neutral one.
    if (!ps || !resolveColor(*ps, lColor, true, &rgb))
        return FALSE;
    ps->attr.backColor = lColor;
    return TRUE;
}

LONG GpiQueryBackColor(HPS hps)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    return ps ? ps->attr.backColor : CLR_ERROR;
}

BOOL GpiSetMix(HPS hps, LONG lMixMode)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps || !validMix(lMixMode, false))
        return FALSE;
    ps->attr.mix = lMixMode;
    return TRUE;
}

LONG GpiQueryMix(HPS hps)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    return ps ? ps->attr.mix : FM_ERROR;
}

BOOL GpiSetBackMix(HPS hps, LONG lMixMode)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps || !validMix(lMixMode, true))
        return FALSE;
    ps->attr.backMix = lMixMode;
    return TRUE;
}

LONG GpiQueryBackMix(HPS hps)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    return ps ? ps->attr.backMix : BM_ERROR;
}
