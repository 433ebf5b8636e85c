// The drop-down list combo box (WC_COMBOBOX, CBS_DROPDOWNLIST): a field that
// shows the selected entry, a button, and a list that drops down below the
// field. The window is as tall as the template says (the list's extent);
// while the list is closed only the field is painted and the rest lets the
// mouse through to the controls beneath. Alt+Down or a click on the field or
// its button opens the list; Up, Down, Home, End, Page Up and Page Down
// choose; Enter, Esc, Alt+Up or a click on an entry close it (Esc closes only
// the list). A choice by the user sends CBN_LBSELECT.
#include <algorithm>
#include <cstring>

#include "controls_internal.h"

namespace pm
{
namespace
{
struct ComboState : ControlState
{
    std::vector<std::string> items;
    LONG sel = LIT_NONE;
    bool open = false;     // the list is showing
    LONG top = 0;          // the first entry the list shows
    bool tracking = false; // button 1 went down in the list
};

// Where the parts lie, in the window's coordinates.
struct Layout
{
    RECTL field, button, list, rows, bar;
    LONG itemH = 16, visible = 1;
    bool scrolls = false; // more entries than the list shows: a scroll bar
};

Layout layoutOf(Window* w, const ComboState* s)
{
    Layout l;
    LONG h = 16, d = 4;
    if (HPS hps = measuringPS(w))
    {
        lineHeight(hps, &h, &d);
        WinReleasePS(hps);
    }
    LONG fh = std::min<LONG>(w->cy, h + 6);
    l.field = RECTL{0, w->cy - fh, w->cx, w->cy};
    l.button = RECTL{w->cx - fh, w->cy - fh, w->cx, w->cy};
    l.list = RECTL{0, 0, w->cx, w->cy - fh};
    l.itemH = std::max<LONG>(h, 1);
    l.rows = RECTL{1, 1, w->cx - 1, std::max<LONG>(1, l.list.yTop - 1)};
    l.visible = std::max<LONG>(1, (l.rows.yTop - l.rows.yBottom) / l.itemH);
    l.scrolls = (LONG)s->items.size() > l.visible;
    if (l.scrolls)
    {
        l.bar = RECTL{l.rows.xRight - fh, l.rows.yBottom, l.rows.xRight, l.rows.yTop};
        l.rows.xRight = l.bar.xLeft;
    }
    return l;
}

bool inRect(const RECTL& r, POINTL p) { return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop; }

// The entry shown in the list at p, or LIT_NONE.
LONG entryAt(const Layout& l, const ComboState* s, POINTL p)
{
    if (!inRect(l.rows, p))
        return LIT_NONE;
    LONG i = s->top + (l.rows.yTop - 1 - p.y) / l.itemH;
    return i < (LONG)s->items.size() ? i : LIT_NONE;
}

// The list's top entry, so that the selection is in view.
void keepInView(const Layout& l, ComboState* s)
{
    LONG n = (LONG)s->items.size();
    if (s->sel >= 0 && s->sel < s->top)
        s->top = s->sel;
    if (s->sel >= s->top + l.visible)
        s->top = s->sel - l.visible + 1;
    s->top = std::clamp<LONG>(s->top, 0, std::max<LONG>(0, n - l.visible));
}

void selectEntry(HWND hwnd, LONG index, bool user)
{
    ComboState* s = stateOf<ComboState>(hwnd);
    Window* w = find(hwnd);
    s->sel = (index >= 0 && index < (LONG)s->items.size()) ? index : LIT_NONE;
    w->text = s->sel >= 0 ? s->items[s->sel] : "";
    if (s->open)
        keepInView(layoutOf(w, s), s);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    if (user)
        notify(hwnd, CBN_LBSELECT);
}

void showList(HWND hwnd, bool show)
{
    Window* w = find(hwnd);
    ComboState* s = stateOf<ComboState>(hwnd);
    if (!w || s->open == show || (show && !enabledForInput(w)))
        return;
    Layout l = layoutOf(w, s);
    s->open = show;
    s->tracking = false;
    if (show)
    {
        keepInView(l, s);
        // In front of the controls it drops over; the mouse is the list's
        // until it closes, so that a click anywhere else closes it.
        WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
        WinSetCapture(HWND_DESKTOP, hwnd);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        notify(hwnd, CBN_SHOWLIST);
        return;
    }
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
        WinSetCapture(HWND_DESKTOP, 0);
    // What the list covered shows again.
    RECTL under{w->x, w->y, w->x + w->cx, w->y + l.list.yTop};
    if (Window* p = find(w->parent))
        WinInvalidateRect(p->hwnd, &under, TRUE);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

void paintArrow(HPS hps, const RECTL& r, bool up, LONG color)
{
    LONG cx = (r.xLeft + r.xRight) / 2, cy = (r.yBottom + r.yTop) / 2;
    for (LONG i = 0; i < 4; i++)
    {
        LONG y = up ? cy - 2 + i : cy + 2 - i;
        line(hps, cx - 3 + i, y, cx + 3 - i, y, color);
    }
}

void paint(HWND hwnd, Window* w, ComboState* s)
{
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    selectWindowFont(hps, w);
    Layout l = layoutOf(w, s);
    bool disabled = (w->style & WS_DISABLED) != 0;
    // The field: the selected entry, highlighted while the box has the focus.
    WinFillRect(hps, &l.field, CLR_PALEGRAY);
    RECTL text{l.field.xLeft, l.field.yBottom, l.button.xLeft, l.field.yTop};
    frameRect(hps, text, CLR_DARKGRAY, CLR_WHITE);
    RECTL in{text.xLeft + 1, text.yBottom + 1, text.xRight - 1, text.yTop - 1};
    bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
    WinFillRect(hps, &in, focused ? CLR_DARKBLUE : CLR_WHITE);
    RECTL tr{in.xLeft + 2, in.yBottom, in.xRight, in.yTop};
    WinDrawText(hps, (LONG)w->text.size(), w->text.data(), &tr,
                disabled ? CLR_DARKGRAY : (focused ? CLR_WHITE : CLR_BLACK), focused ? CLR_DARKBLUE : CLR_WHITE,
                DT_LEFT | DT_VCENTER);
    frameRect(hps, l.button, CLR_WHITE, CLR_DARKGRAY);
    paintArrow(hps, l.button, false, disabled ? CLR_DARKGRAY : CLR_BLACK);
    if (s->open)
    {
        // The list below the field, the selected entry light on dark.
        frameRect(hps, l.list, CLR_BLACK, CLR_BLACK);
        WinFillRect(hps, &l.rows, CLR_WHITE);
        for (LONG i = 0; i < l.visible && s->top + i < (LONG)s->items.size(); i++)
        {
            LONG at = s->top + i;
            RECTL row{l.rows.xLeft, l.rows.yTop - (i + 1) * l.itemH, l.rows.xRight, l.rows.yTop - i * l.itemH};
            bool chosen = at == s->sel;
            if (chosen)
                WinFillRect(hps, &row, CLR_DARKBLUE);
            RECTL rt{row.xLeft + 3, row.yBottom, row.xRight, row.yTop};
            const std::string& item = s->items[at];
            WinDrawText(hps, (LONG)item.size(), (PCH)item.data(), &rt, chosen ? CLR_WHITE : CLR_BLACK,
                        chosen ? CLR_DARKBLUE : CLR_WHITE, DT_LEFT | DT_VCENTER);
        }
        if (l.scrolls)
        {
            // A scroll bar: an arrow box at each end, the thumb between.
            WinFillRect(hps, &l.bar, CLR_PALEGRAY);
            LONG side = l.bar.xRight - l.bar.xLeft;
            RECTL up{l.bar.xLeft, l.bar.yTop - side, l.bar.xRight, l.bar.yTop};
            RECTL down{l.bar.xLeft, l.bar.yBottom, l.bar.xRight, l.bar.yBottom + side};
            frameRect(hps, up, CLR_WHITE, CLR_DARKGRAY);
            frameRect(hps, down, CLR_WHITE, CLR_DARKGRAY);
            paintArrow(hps, up, true, CLR_BLACK);
            paintArrow(hps, down, false, CLR_BLACK);
            LONG track = std::max<LONG>(0, up.yBottom - down.yTop);
            LONG n = (LONG)s->items.size();
            LONG thumbH = std::max<LONG>(4, track * l.visible / std::max<LONG>(1, n));
            LONG range = std::max<LONG>(1, n - l.visible);
            LONG y = up.yBottom - (track - thumbH) * s->top / range;
            frameRect(hps, RECTL{l.bar.xLeft, y - thumbH, l.bar.xRight, y}, CLR_WHITE, CLR_DARKGRAY);
        }
    }
    WinEndPaint(hps);
}

// A press: on the field or its button it opens or closes the list; in the
// open list it chooses; a press anywhere else closes the list.
void press(HWND hwnd, Window* w, ComboState* s, POINTL p)
{
    Layout l = layoutOf(w, s);
    if (inRect(l.field, p))
    {
        WinSetFocus(HWND_DESKTOP, hwnd);
        showList(hwnd, !s->open);
        return;
    }
    if (!s->open)
        return;
    if (l.scrolls && inRect(l.bar, p))
    {
        LONG half = (l.bar.yBottom + l.bar.yTop) / 2;
        LONG n = (LONG)s->items.size();
        s->top = std::clamp<LONG>(s->top + (p.y >= half ? -1 : 1), 0, std::max<LONG>(0, n - l.visible));
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    LONG at = entryAt(l, s, p);
    if (at != LIT_NONE)
    {
        s->tracking = true;
        if (at != s->sel)
            selectEntry(hwnd, at, true);
        return;
    }
    if (!inRect(l.list, p))
        showList(hwnd, false);
}

MRESULT key(HWND hwnd, Window* w, ComboState* s, MPARAM mp1, MPARAM mp2)
{
    USHORT vk = vkOf(mp1, mp2);
    bool alt = (SHORT1FROMMP(mp1) & KC_ALT) != 0;
    if (alt && (vk == VK_DOWN || vk == VK_UP))
    {
        showList(hwnd, vk == VK_DOWN);
        return (MRESULT)1;
    }
    if (s->open && (vk == VK_ENTER || vk == VK_NEWLINE || vk == VK_ESC))
    {
        // Only the list closes; the dialog does not see the key.
        showList(hwnd, false);
        return (MRESULT)1;
    }
    LONG n = (LONG)s->items.size();
    LONG page = s->open ? layoutOf(w, s).visible : 1;
    LONG to;
    switch (vk)
    {
    case VK_DOWN: to = s->sel + 1; break;
    case VK_UP: to = s->sel < 0 ? 0 : s->sel - 1; break;
    case VK_PAGEDOWN: to = s->sel + page; break;
    case VK_PAGEUP: to = s->sel - page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    default: return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    to = std::clamp<LONG>(to, 0, std::max<LONG>(0, n - 1));
    if (n > 0 && to != s->sel)
        selectEntry(hwnd, to, true);
    return (MRESULT)1;
}

} // namespace

// The middle of the field (left of the button), or of the button.
POINTL comboPoint(HWND combo, bool button)
{
    Window* w = find(combo);
    if (!w)
        return POINTL{0, 0};
    Layout l = layoutOf(w, stateOf<ComboState>(combo));
    LONG left = button ? l.button.xLeft : l.field.xLeft, right = button ? l.button.xRight : l.button.xLeft;
    return POINTL{(left + right) / 2, (l.field.yBottom + l.field.yTop) / 2};
}

POINTL dropButtonOf(HWND combo) { return comboPoint(combo, true); }

bool userSelect(HWND combo, LONG index)
{
    Window* w = find(combo);
    if (!w || classNumberOf(w) != kClsCombo || !enabledForInput(w))
        return false;
    ComboState* s = stateOf<ComboState>(combo);
    if (index < 0 || index >= (LONG)s->items.size())
        return false;
    WinSetFocus(HWND_DESKTOP, combo);
    if (s->sel != index)
        selectEntry(combo, index, true);
    return true;
}

MRESULT EXPENTRY comboProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = find(hwnd);
    ComboState* s = stateOf<ComboState>(hwnd);
    switch (msg)
    {
    case WM_CREATE:
    {
        // The template's text lists the first entries, one per line.
        std::string t = w->text;
        size_t at = 0;
        while (!t.empty() && at <= t.size())
        {
            size_t nl = t.find('\n', at);
            s->items.push_back(t.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
            if (nl == std::string::npos)
                break;
            at = nl + 1;
        }
        w->text.clear();
        return 0;
    }
    case WM_HITTEST:
    {
        // Closed, the list's part of the window is not there for the mouse.
        POINTL p = pointOf(mp1);
        return MRFROMLONG(!s->open && !inRect(layoutOf(w, s).field, p) ? HT_TRANSPARENT : HT_NORMAL);
    }
    case CBM_SHOWLIST:
        showList(hwnd, SHORT1FROMMP(mp1) != 0);
        return (MRESULT)1;
    case CBM_ISLISTSHOWING: return MRFROMLONG(s->open ? 1 : 0);
    case LM_QUERYITEMCOUNT: return MRFROMLONG(s->items.size());
    case LM_INSERTITEM:
    {
        LONG idx = (SHORT)SHORT1FROMMP(mp1);
        std::string text = mp2 ? (const char*)mp2 : "";
        if (idx == -2 || idx == -3) // sorted insertion
        {
            auto it = std::lower_bound(s->items.begin(), s->items.end(), text);
            if (idx == -3)
                it = std::upper_bound(s->items.begin(), s->items.end(), text,
                                      [](const std::string& a, const std::string& b) { return a > b; });
            idx = (LONG)(it - s->items.begin());
        }
        else if (idx < 0 || idx > (LONG)s->items.size())
            idx = (LONG)s->items.size();
        s->items.insert(s->items.begin() + idx, text);
        if (s->sel >= idx)
            s->sel++;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(idx);
    }
    case LM_DELETEITEM:
    {
        LONG idx = (SHORT)SHORT1FROMMP(mp1);
        if (idx >= 0 && idx < (LONG)s->items.size())
        {
            s->items.erase(s->items.begin() + idx);
            if (s->sel == idx)
                selectEntry(hwnd, LIT_NONE, false);
            else if (s->sel > idx)
                s->sel--;
        }
        return MRFROMLONG(s->items.size());
    }
    case LM_DELETEALL:
        s->items.clear();
        s->top = 0;
        selectEntry(hwnd, LIT_NONE, false);
        return (MRESULT)1;
    case LM_SELECTITEM:
    {
        LONG idx = (SHORT)SHORT1FROMMP(mp1);
        if (idx != LIT_NONE && (idx < 0 || idx >= (LONG)s->items.size()))
            return 0;
        if (!SHORT1FROMMP(mp2))
        {
            if (idx == s->sel || idx == LIT_NONE)
                selectEntry(hwnd, LIT_NONE, false);
            return (MRESULT)1;
        }
        selectEntry(hwnd, idx, false);
        return (MRESULT)1;
    }
    case LM_QUERYSELECTION:
    {
        // A single-selection list has one selected entry at most; a start
        // index past it finds none.
        LONG from = (SHORT)SHORT1FROMMP(mp1);
        if (s->sel < 0 || (from != LIT_FIRST && s->sel <= from))
            return MRFROMLONG((ULONG)(LONG)LIT_NONE);
        return MRFROMLONG(s->sel);
    }
    case LM_QUERYITEMTEXTLENGTH:
    {
        LONG idx = (SHORT)SHORT1FROMMP(mp1);
        if (idx < 0 || idx >= (LONG)s->items.size())
            return MRFROMLONG((ULONG)(LONG)LIT_ERROR);
        return MRFROMLONG(s->items[idx].size());
    }
    case LM_QUERYITEMTEXT:
    {
        LONG idx = (SHORT)SHORT1FROMMP(mp1);
        LONG cch = SHORT2FROMMP(mp1);
        char* out = (char*)mp2;
        if (idx < 0 || idx >= (LONG)s->items.size() || !out || cch <= 0)
            return 0;
        size_t n = std::min(s->items[idx].size(), (size_t)cch - 1);
        memcpy(out, s->items[idx].data(), n);
        out[n] = 0;
        return MRFROMLONG(n);
    }
    case LM_SETITEMTEXT:
    {
        LONG idx = (SHORT)SHORT1FROMMP(mp1);
        if (idx < 0 || idx >= (LONG)s->items.size())
            return 0;
        s->items[idx] = mp2 ? (const char*)mp2 : "";
        if (idx == s->sel)
            w->text = s->items[idx];
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return (MRESULT)1;
    }
    case WM_SETWINDOWTEXT:
        return 0; // a drop-down list shows its selection only
    case WM_SETFOCUS:
        if (!SHORT1FROMMP(mp2))
            showList(hwnd, false); // the list goes with the focus
        return 0;
    case WM_ENABLE:
        if (!SHORT1FROMMP(mp1))
            showList(hwnd, false);
        return 0;
    case WM_DESTROY:
        if (WinQueryCapture(HWND_DESKTOP) == hwnd)
            WinSetCapture(HWND_DESKTOP, 0);
        return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        if (enabledForInput(w))
            press(hwnd, w, s, pointOf(mp1));
        return (MRESULT)1;
    case WM_MOUSEMOVE:
        // Dragging down the list moves the choice along.
        if (s->open && s->tracking)
        {
            LONG at = entryAt(layoutOf(w, s), s, pointOf(mp1));
            if (at != LIT_NONE && at != s->sel)
                selectEntry(hwnd, at, true);
        }
        return (MRESULT)1;
    case WM_BUTTON1UP:
        // Let go on an entry: that is the choice, and the list closes.
        if (s->open && s->tracking)
        {
            s->tracking = false;
            if (entryAt(layoutOf(w, s), s, pointOf(mp1)) != LIT_NONE)
                showList(hwnd, false);
        }
        return (MRESULT)1;
    case WM_CHAR:
        if (!enabledForInput(w) || !isKeyDown(mp1))
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        return key(hwnd, w, s, mp1, mp2);
    case WM_PAINT:
        paint(hwnd, w, s);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace pm
