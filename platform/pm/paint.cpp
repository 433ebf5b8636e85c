// Presentation spaces of windows, the frame window's own painting and
// behaviour, and WinDefWindowProc. Each top-level window owns one surface
// for the part of it that lies on the screen (a window far larger than the
// screen costs no more than the screen); its children draw into it through
// a PS whose origin and clip are theirs.
#include <algorithm>
#include <cstring>
#include <map>

#include "display.h"
#include "pm_internal.h"

namespace pm
{
namespace
{
struct OpenPS
{
    HWND hwnd;
    bool paint; // from WinBeginPaint
};
// The PSs handed out by WinBeginPaint, WinGetPS and WinGetScreenPS.
std::map<HPS, OpenPS> openPS;
os2host::Surface screenSurface; // what WinGetScreenPS draws on (never shown)

RECTL clipOf(Window* w)
{
    // The window's rectangle cut by every ancestor's, in top-level coordinates.
    POINTL o = originInTop(w);
    RECTL r{o.x, o.y, o.x + w->cx, o.y + w->cy};
    Window* p = w->parent == HWND_DESKTOP ? nullptr : find(w->parent);
    while (p)
    {
        POINTL po = originInTop(p);
        r.xLeft = std::max(r.xLeft, po.x);
        r.yBottom = std::max(r.yBottom, po.y);
        r.xRight = std::min(r.xRight, po.x + p->cx);
        r.yTop = std::min(r.yTop, po.y + p->cy);
        p = p->parent == HWND_DESKTOP ? nullptr : find(p->parent);
    }
    if (r.xRight < r.xLeft)
        r.xRight = r.xLeft;
    if (r.yTop < r.yBottom)
        r.yTop = r.yBottom;
    return r;
}

// Where a window's (0,0) and its clip lie on its top-level window's surface.
void geometryOf(Window* w, Window* top, POINTL* origin, RECTL* clip)
{
    POINTL o = originInTop(w);
    RECTL c = clipOf(w);
    LONG dx = top->surfaceAt.x, dy = top->surfaceAt.y;
    *origin = POINTL{o.x - dx, o.y - dy};
    *clip = RECTL{c.xLeft - dx, c.yBottom - dy, c.xRight - dx, c.yTop - dy};
}

HPS openFor(Window* w, bool paint)
{
    Window* top = topLevelOf(w);
    if (!top)
        return 0;
    ensureSurface(top);
    POINTL origin;
    RECTL clip;
    geometryOf(w, top, &origin, &clip);
    HPS hps = os2host::createSurfacePS(theHab(), top->surface.get(), w->hwnd, origin, clip);
    if (hps)
        openPS[hps] = OpenPS{w->hwnd, paint};
    return hps;
}

void closePS(HPS hps)
{
    auto it = openPS.find(hps);
    if (it == openPS.end())
        return;
    // What was drawn is presented once the whole window is valid (queue.cpp).
    openPS.erase(it);
    os2host::destroySurfacePS(hps);
}

bool anyInvalidIn(Window* w)
{
    if (!w || !(w->style & WS_VISIBLE))
        return false;
    if (w->invalid && w->cx > 0 && w->cy > 0)
        return true;
    for (HWND h : w->children)
        if (anyInvalidIn(find(h)))
            return true;
    return false;
}

std::string faceFromPresParam(const std::string& v)
{
    // Presentation parameter strings keep their terminating zero.
    std::string s = v;
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

} // namespace

RECTL visiblePart(const Window* top)
{
    // In 64 bits: a window may lie anywhere a LONG reaches.
    int64_t x = top->x, y = top->y;
    int64_t left = std::max<int64_t>(0, -x), bottom = std::max<int64_t>(0, -y);
    int64_t right = std::min<int64_t>(top->cx, os2host::machine().screenCx - x);
    int64_t upper = std::min<int64_t>(top->cy, os2host::machine().screenCy - y);
    if (right <= left || upper <= bottom)
        return RECTL{0, 0, 0, 0};
    return RECTL{(LONG)left, (LONG)bottom, (LONG)right, (LONG)upper};
}

bool ensureSurface(Window* top)
{
    if (!top->surface)
        top->surface = std::make_unique<os2host::Surface>();
    os2host::Surface& s = *top->surface;
    RECTL seen = visiblePart(top);
    LONG cx = seen.xRight - seen.xLeft, cy = seen.yTop - seen.yBottom;
    if (s.cx == cx && s.cy == cy && top->surfaceAt.x == seen.xLeft && top->surfaceAt.y == seen.yBottom &&
        s.pels.size() == (size_t)cx * (size_t)cy)
        return false;
    s.cx = cx;
    s.cy = cy;
    top->surfaceAt = POINTL{seen.xLeft, seen.yBottom};
    s.pels.assign((size_t)cx * (size_t)cy, 0x00CCCCCC);
    s.dirty = RECTL{0, 0, 0, 0};
    return true;
}

void presentIfPainted(Window* top)
{
    if (!top || !top->surface || !(top->style & WS_VISIBLE))
        return;
    os2host::Surface& s = *top->surface;
    if (s.dirty.xRight <= s.dirty.xLeft || s.dirty.yTop <= s.dirty.yBottom)
        return;
    if (anyInvalidIn(top))
        return;
    RECTL dirty = s.dirty;
    s.dirty = RECTL{0, 0, 0, 0};
    top->snapshotCount++;
    display::backend().present(top->hwnd, s, dirty);
}

std::string fontOf(const Window* w)
{
    for (const Window* at = w; at; at = at->parent == HWND_DESKTOP ? nullptr : find(at->parent))
        for (const os2host::PresParam& p : at->presParams)
            if (p.id == PP_FONTNAMESIZE)
                return faceFromPresParam(p.value);
    return "8.Helv";
}

void selectWindowFont(HPS hps, const Window* w)
{
    FATTRS fat{};
    FONTMETRICS fm{};
    if (!os2host::fontForPresParam(fontOf(w), &fat, &fm))
        return;
    STR8 name{};
    if (GpiCreateLogFont(hps, &name, 1, &fat) != 0)
        GpiSetCharSet(hps, 1);
}

LONG textWidth(HPS hps, std::string_view s)
{
    if (s.empty())
        return 0;
    POINTL box[TXTBOX_COUNT]{};
    if (!GpiQueryTextBox(hps, (LONG)s.size(), (PCH)s.data(), TXTBOX_COUNT, box))
        return (LONG)s.size() * 6;
    return box[TXTBOX_CONCAT].x;
}

void lineHeight(HPS hps, LONG* height, LONG* descender)
{
    FONTMETRICS fm{};
    if (GpiQueryFontMetrics(hps, sizeof fm, &fm) && fm.lMaxBaselineExt > 0)
    {
        *height = fm.lMaxBaselineExt;
        *descender = fm.lMaxDescender;
        return;
    }
    *height = 16;
    *descender = 4;
}

void paintFrame(Window* w, HPS hps)
{
    RECTL r{0, 0, w->cx, w->cy};
    bool active = WinQueryActiveWindow(HWND_DESKTOP) == w->hwnd;
    WinFillRect(hps, &r, CLR_PALEGRAY);
    LONG l, b, rr, t;
    frameInsets(w, &l, &b, &rr, &t);
    if (l > 0)
    {
        // A raised dialog border: light outer edge, dark inner edge.
        WinDrawBorder(hps, &r, 1, 1, CLR_WHITE, CLR_DARKGRAY, DB_RAISED);
        RECTL in{r.xLeft + l - 1, r.yBottom + b - 1, r.xRight - rr + 1, r.yTop - b + 1};
        if (l > 1)
            WinDrawBorder(hps, &in, 1, 1, CLR_WHITE, CLR_DARKGRAY, DB_DEPRESSED);
    }
    if (w->frameFlags & (FCF_TITLEBAR | FCF_SYSMENU))
    {
        LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
        RECTL bar{l, w->cy - b - th, w->cx - rr, w->cy - b};
        WinFillRect(hps, &bar, active ? CLR_DARKBLUE : CLR_DARKGRAY);
        RECTL text = bar;
        if (w->frameFlags & FCF_SYSMENU)
        {
            RECTL box{bar.xLeft, bar.yBottom, bar.xLeft + th, bar.yTop};
            WinFillRect(hps, &box, CLR_PALEGRAY);
            WinDrawBorder(hps, &box, 1, 1, CLR_WHITE, CLR_DARKGRAY, DB_RAISED);
            RECTL dash{box.xLeft + th / 4, box.yBottom + th / 2 - 1, box.xRight - th / 4,
                       box.yBottom + th / 2 + 2};
            WinFillRect(hps, &dash, CLR_BLACK);
            text.xLeft = box.xRight;
        }
        if ((w->frameFlags & FCF_TITLEBAR) && !w->text.empty())
        {
            selectWindowFont(hps, w);
            // Centred; a title too long for the bar starts at its left and
            // is cut at its right end.
            bool fits = textWidth(hps, w->text) <= text.xRight - text.xLeft;
            WinDrawText(hps, (LONG)w->text.size(), w->text.data(), &text, CLR_WHITE,
                        active ? CLR_DARKBLUE : CLR_DARKGRAY, (fits ? DT_CENTER : DT_LEFT) | DT_VCENTER);
        }
    }
}

namespace
{
// A frame that the user moves by its title bar: where the pointer took
// hold of it (on the screen) and where the frame was then.
struct TitleDrag
{
    HWND frame = 0;
    POINTL grab{};
    LONG x0 = 0, y0 = 0;
};
TitleDrag titleDrag;

bool onTitleBar(Window* w, LONG x, LONG y)
{
    if (!(w->frameFlags & FCF_TITLEBAR) || (w->dialog && w->dialog->immovable))
        return false;
    LONG l, b, r, t;
    frameInsets(w, &l, &b, &r, &t);
    LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    LONG left = l + ((w->frameFlags & FCF_SYSMENU) ? th : 0);
    return x >= left && x < w->cx - r && y >= w->cy - t && y < w->cy - b;
}

// Follows the pointer (mp1, in the frame's coordinates) while it is held.
void followPointer(Window* w, MPARAM mp1)
{
    LONG sx = w->x + (SHORT)SHORT1FROMMP(mp1), sy = w->y + (SHORT)SHORT2FROMMP(mp1);
    LONG nx = titleDrag.x0 + sx - titleDrag.grab.x, ny = titleDrag.y0 + sy - titleDrag.grab.y;
    if (nx != w->x || ny != w->y)
        WinSetWindowPos(w->hwnd, 0, nx, ny, 0, 0, SWP_MOVE);
}
} // namespace

// The frame window's own behaviour (class WC_FRAME): painting, closing from
// the system menu, moving by the title bar, keeping its client inside it.
MRESULT EXPENTRY framePrc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = find(hwnd);
    switch (msg)
    {
    case WM_CREATE:
        if (w && mp1)
            w->frameFlags = *(const ULONG*)mp1;
        return 0;
    case WM_PAINT:
    {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        if (w)
        {
            paintFrame(w, hps);
            HWND client = WinWindowFromID(hwnd, FID_CLIENT);
            if (Window* c = find(client); c && (c->style & WS_VISIBLE))
            {
                // The client may leave its background to the frame.
                POINTL o{c->x, c->y};
                RECTL cr{o.x, o.y, o.x + c->cx, o.y + c->cy};
                if (WinSendMsg(client, WM_ERASEBACKGROUND, MPFROMLONG(hps), &cr) != 0)
                    WinFillRect(hps, &cr, CLR_WHITE);
            }
        }
        WinEndPaint(hps);
        return 0;
    }
    case WM_ERASEBACKGROUND:
        return 0;
    case WM_BUTTON1DOWN:
        // A click in the system-menu box is the menu's Close (there is no
        // other entry in this stand-in).
        if (w && (w->frameFlags & FCF_SYSMENU))
        {
            LONG l, b, r, t;
            frameInsets(w, &l, &b, &r, &t);
            LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
            LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
            if (x >= l && x < l + th && y >= w->cy - t && y < w->cy - b)
            {
                WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE),
                           MPFROM2SHORT(CMDSRC_MENU, 1));
                return (MRESULT)1;
            }
        }
        [[fallthrough]];
    case WM_BUTTON1DBLCLK:
        // The title bar takes hold of the frame until button 1 is let go.
        if (w && onTitleBar(w, (SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT2FROMMP(mp1)))
        {
            titleDrag = TitleDrag{hwnd, POINTL{w->x + (SHORT)SHORT1FROMMP(mp1), w->y + (SHORT)SHORT2FROMMP(mp1)},
                                  w->x, w->y};
            WinSetCapture(HWND_DESKTOP, hwnd);
            return (MRESULT)1;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_MOUSEMOVE:
        if (w && titleDrag.frame == hwnd && WinQueryCapture(HWND_DESKTOP) == hwnd)
        {
            followPointer(w, mp1);
            return (MRESULT)1;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
        if (w && titleDrag.frame == hwnd)
        {
            followPointer(w, mp1);
            titleDrag.frame = 0;
            if (WinQueryCapture(HWND_DESKTOP) == hwnd)
                WinSetCapture(HWND_DESKTOP, 0);
            if (Window* again = find(hwnd); again && (again->x != titleDrag.x0 || again->y != titleDrag.y0))
                journalWindow("move", again);
            return (MRESULT)1;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SYSCOMMAND:
        if (SHORT1FROMMP(mp1) == SC_CLOSE)
        {
            HWND client = WinWindowFromID(hwnd, FID_CLIENT);
            WinPostMsg(client ? client : hwnd, WM_CLOSE, 0, 0);
            return 0;
        }
        return 0;
    case WM_CLOSE:
    {
        HWND client = WinWindowFromID(hwnd, FID_CLIENT);
        if (client)
            return WinSendMsg(client, WM_CLOSE, mp1, mp2);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_SETWINDOWTEXT:
    case WM_QUERYWINDOWTEXT:
    case WM_QUERYWINDOWTEXTLENGTH:
    {
        MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
        if (msg == WM_SETWINDOWTEXT)
            WinInvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_CHAR:
        // Keys that reach the frame go to its client's owner chain no further.
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace pm

using namespace pm;

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint)
{
    Window* w = find(hwnd);
    if (!w)
        return 0;
    w->invalid = false;
    if (prclPaint)
        *prclPaint = RECTL{0, 0, w->cx, w->cy};
    if (hps)
    {
        // The caller's own PS is used as it is; reaim it at the window.
        if (Window* top = topLevelOf(w))
        {
            POINTL origin;
            RECTL clip;
            geometryOf(w, top, &origin, &clip);
            os2host::setSurfacePSGeometry(hps, origin, clip);
        }
        return hps;
    }
    return openFor(w, true);
}

BOOL WinEndPaint(HPS hps)
{
    if (!openPS.count(hps))
        return hps != 0;
    closePS(hps);
    return TRUE;
}

HPS WinGetPS(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return hwnd == HWND_DESKTOP ? WinGetScreenPS(HWND_DESKTOP) : 0;
    return openFor(w, false);
}

BOOL WinReleasePS(HPS hps)
{
    auto it = openPS.find(hps);
    if (it == openPS.end())
        return FALSE;
    closePS(hps);
    return TRUE;
}

HPS WinGetScreenPS(HWND hwndDesktop)
{
    // A PS on a screen-sized surface of its own: enough to load bitmaps and
    // measure text; what is drawn there is not shown.
    LONG cx = os2host::machine().screenCx, cy = os2host::machine().screenCy;
    if (screenSurface.cx != cx || screenSurface.cy != cy)
    {
        screenSurface.cx = cx;
        screenSurface.cy = cy;
        screenSurface.pels.assign((size_t)cx * (size_t)cy, 0);
    }
    HPS hps = os2host::createSurfacePS(theHab(), &screenSurface, HWND_DESKTOP, POINTL{0, 0},
                                       RECTL{0, 0, cx, cy});
    if (hps)
        openPS[hps] = OpenPS{HWND_DESKTOP, false};
    return hps;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = find(hwnd);
    if (!w)
        return 0;
    switch (msg)
    {
    case WM_CLOSE:
        WinPostMsg(0, WM_QUIT, 0, 0);
        return 0;
    case WM_PAINT:
    {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        WinEndPaint(hps);
        return 0;
    }
    case WM_ERASEBACKGROUND:
        return 0;
    case WM_SETWINDOWTEXT:
        w->text = mp1 ? (const char*)mp1 : "";
        return (MRESULT)1;
    case WM_QUERYWINDOWTEXTLENGTH:
        return MRFROMLONG(w->text.size());
    case WM_QUERYWINDOWTEXT:
    {
        LONG cch = (LONG)LONGFROMMP(mp1);
        char* out = (char*)mp2;
        if (!out || cch <= 0)
            return 0;
        size_t n = std::min(w->text.size(), (size_t)cch - 1);
        memcpy(out, w->text.data(), n);
        out[n] = 0;
        return MRFROMLONG(n);
    }
    case WM_CHAR:
    case WM_COMMAND:
    case WM_CONTROL:
        // Unhandled keys, commands and notifications travel to the owner
        // (a control's dialog, a client's frame).
        if (w->owner && w->owner != HWND_DESKTOP && find(w->owner))
        {
            if (msg == WM_CHAR)
                return WinSendMsg(w->owner, msg, mp1, mp2);
            return 0;
        }
        if (msg == WM_CHAR && w->parent != HWND_DESKTOP && isFrame(find(w->parent)))
            return WinSendMsg(w->parent, msg, mp1, mp2);
        return 0;
    case WM_BUTTON1DOWN:
        return 0;
    }
    return 0;
}
