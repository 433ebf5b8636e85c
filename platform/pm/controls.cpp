// The predefined controls: static text, group box and icon, push buttons and
// check boxes, entry fields and drop-down list combo boxes. Each reacts to
// the mouse and keyboard as the user would use it and tells its owner with
// WM_COMMAND or WM_CONTROL; what it does not want travels to the owner.
#include <algorithm>
#include <cstring>

#include "pm_internal.h"

namespace pm
{
namespace
{
struct ButtonState : ControlState
{
    ULONG checked = 0;
    bool hilite = false;
};
struct EntryState : ControlState
{
    size_t caret = 0;
    size_t first = 0; // first character shown (ES_AUTOSCROLL)
    size_t limit = 0; // EM_SETTEXTLIMIT; 0: no limit
};
struct ComboState : ControlState
{
    std::vector<std::string> items;
    LONG sel = LIT_NONE;
};
struct StaticState : ControlState
{
    HPOINTER icon = 0;
    bool iconLoaded = false;
};

template <class T> T* stateOf(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_unique<T>();
    return static_cast<T*>(w->control.get());
}

void notify(HWND hwnd, USHORT code)
{
    Window* w = find(hwnd);
    if (w && w->owner && find(w->owner))
        WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, code), MPFROMHWND(hwnd));
}

void line(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, LONG color)
{
    GpiSetColor(hps, color);
    POINTL a{x0, y0}, b{x1, y1};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
}

void frameRect(HPS hps, RECTL r, LONG topLeftColor, LONG bottomRightColor)
{
    line(hps, r.xLeft, r.yBottom, r.xLeft, r.yTop - 1, topLeftColor);
    line(hps, r.xLeft, r.yTop - 1, r.xRight - 1, r.yTop - 1, topLeftColor);
    line(hps, r.xRight - 1, r.yTop - 1, r.xRight - 1, r.yBottom, bottomRightColor);
    line(hps, r.xRight - 1, r.yBottom, r.xLeft, r.yBottom, bottomRightColor);
}

LONG textColor(const Window* w) { return (w->style & WS_DISABLED) ? CLR_DARKGRAY : CLR_BLACK; }

bool isKeyDown(MPARAM mp1) { return !(SHORT1FROMMP(mp1) & KC_KEYUP); }
USHORT vkOf(MPARAM mp1, MPARAM mp2)
{
    return (SHORT1FROMMP(mp1) & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
}
USHORT chOf(MPARAM mp1, MPARAM mp2) { return (SHORT1FROMMP(mp1) & KC_CHAR) ? SHORT1FROMMP(mp2) : 0; }

// ---- static ----
MRESULT EXPENTRY staticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = find(hwnd);
    switch (msg)
    {
    case WM_QUERYDLGCODE: return MRFROMLONG(DLGC_STATIC);
    case SM_SETHANDLE:
    {
        StaticState* s = stateOf<StaticState>(hwnd);
        s->icon = (HPOINTER)LONGFROMMP(mp1);
        s->iconLoaded = true;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return (MRESULT)1;
    }
    case SM_QUERYHANDLE: return MRFROMLONG(stateOf<StaticState>(hwnd)->icon);
    case WM_SETWINDOWTEXT:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_PAINT:
    {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        RECTL r{0, 0, w->cx, w->cy};
        ULONG kind = w->style & 0x7F;
        selectWindowFont(hps, w);
        if (kind == SS_TEXT)
        {
            ULONG dt = (w->style & 0xFF00) | DT_ERASERECT;
            if (w->style & WS_DISABLED)
                dt |= DT_HALFTONE;
            // Several lines when word breaking: WinDrawText draws one at a time.
            if (dt & DT_WORDBREAK)
            {
                WinFillRect(hps, &r, CLR_PALEGRAY);
                LONG h, d;
                lineHeight(hps, &h, &d);
                size_t at = 0;
                RECTL lr = r;
                while (at < w->text.size() && lr.yTop > 0)
                {
                    size_t nl = w->text.find('\n', at);
                    size_t end = nl == std::string::npos ? w->text.size() : nl;
                    LONG n = WinDrawText(hps, (LONG)(end - at), w->text.data() + at, &lr,
                                         textColor(w), CLR_PALEGRAY, (dt & ~(DT_ERASERECT | DT_VCENTER | DT_BOTTOM)) | DT_TOP);
                    at += n > 0 ? (size_t)n : (end - at);
                    while (at < w->text.size() && w->text[at] == ' ')
                        at++;
                    if (at < w->text.size() && w->text[at] == '\n')
                        at++;
                    lr.yTop -= h;
                }
            }
            else
                WinDrawText(hps, (LONG)w->text.size(), w->text.data(), &r, textColor(w),
                            CLR_PALEGRAY, dt);
        }
        else if (kind == SS_GROUPBOX)
        {
            WinFillRect(hps, &r, CLR_PALEGRAY);
            LONG h, d;
            lineHeight(hps, &h, &d);
            RECTL box{0, 0, w->cx, std::max<LONG>(w->cy - h / 2, 2)};
            frameRect(hps, box, CLR_DARKGRAY, CLR_WHITE);
            frameRect(hps, RECTL{1, 1, box.xRight - 1, box.yTop - 1}, CLR_WHITE, CLR_DARKGRAY);
            if (!w->text.empty())
            {
                char mn;
                size_t pos;
                std::string shown = stripMnemonic(w->text, &mn, &pos);
                RECTL tr{6, w->cy - h, 6 + textWidth(hps, shown) + 4, w->cy};
                WinDrawText(hps, (LONG)w->text.size(), w->text.data(), &tr, textColor(w),
                            CLR_PALEGRAY, DT_LEFT | DT_TOP | DT_MNEMONIC | DT_ERASERECT);
            }
        }
        else if (kind == SS_ICON)
        {
            WinFillRect(hps, &r, CLR_PALEGRAY);
            StaticState* s = stateOf<StaticState>(hwnd);
            if (!s->iconLoaded)
            {
                s->iconLoaded = true;
                // "#id": a pointer resource of the dialog's module.
                HWND dlg = dialogOf(hwnd);
                Window* d = find(dlg);
                HMODULE mod = d && d->dialog ? d->dialog->module : 0;
                if (w->text.size() > 1 && w->text[0] == '#')
                    s->icon = WinLoadPointer(HWND_DESKTOP, mod, (ULONG)atol(w->text.c_str() + 1));
            }
            if (s->icon)
            {
                SIZEL sz = os2host::pointerSize(s->icon);
                WinDrawPointer(hps, (w->cx - sz.cx) / 2, (w->cy - sz.cy) / 2, s->icon, DP_NORMAL);
            }
        }
        else
            WinFillRect(hps, &r, kind == SS_FGNDRECT ? CLR_BLACK : CLR_PALEGRAY);
        WinEndPaint(hps);
        return 0;
    }
    case WM_DESTROY:
        if (StaticState* s = stateOf<StaticState>(hwnd); s->icon && w->text.size() > 1)
            WinDestroyPointer(s->icon);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// ---- buttons ----
bool isCheckBox(const Window* w)
{
    ULONG k = w->style & BS_PRIMARYSTYLES;
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX;
}

void click(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return;
    if (isCheckBox(w))
    {
        ButtonState* s = stateOf<ButtonState>(hwnd);
        if ((w->style & BS_PRIMARYSTYLES) == BS_AUTOCHECKBOX)
        {
            s->checked = s->checked ? 0 : 1;
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
        notify(hwnd, BN_CLICKED);
        return;
    }
    if (w->owner && find(w->owner))
        WinPostMsg(w->owner, (w->style & BS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND,
                   MPFROMSHORT(w->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 1));
}

MRESULT EXPENTRY buttonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = find(hwnd);
    ButtonState* s = stateOf<ButtonState>(hwnd);
    switch (msg)
    {
    case WM_QUERYDLGCODE:
        if (isCheckBox(w))
            return MRFROMLONG(DLGC_BUTTON | DLGC_CHECKBOX);
        return MRFROMLONG(DLGC_BUTTON | DLGC_PUSHBUTTON | ((w->style & BS_DEFAULT) ? DLGC_DEFAULT : 0));
    case BM_CLICK:
        click(hwnd);
        return 0;
    case BM_QUERYCHECK: return MRFROMLONG(s->checked);
    case BM_SETCHECK:
    {
        ULONG old = s->checked;
        s->checked = SHORT1FROMMP(mp1);
        if (old != s->checked)
            WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(old);
    }
    case BM_QUERYHILITE: return MRFROMLONG(s->hilite ? 1 : 0);
    case BM_SETHILITE:
        s->hilite = SHORT1FROMMP(mp1) != 0;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return (MRESULT)1;
    case BM_SETDEFAULT:
        if (SHORT1FROMMP(mp1))
            w->style |= BS_DEFAULT;
        else
            w->style &= ~BS_DEFAULT;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return (MRESULT)1;
    case WM_BUTTON1DOWN:
        if (!enabledForInput(w))
            return (MRESULT)1;
        if (!(w->style & BS_NOPOINTERFOCUS))
            WinSetFocus(HWND_DESKTOP, hwnd);
        s->hilite = true;
        WinSetCapture(HWND_DESKTOP, hwnd);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return (MRESULT)1;
    case WM_BUTTON1UP:
        if (s->hilite)
        {
            s->hilite = false;
            WinSetCapture(HWND_DESKTOP, 0);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            click(hwnd);
        }
        return (MRESULT)1;
    case WM_CHAR:
        if (enabledForInput(w) && isKeyDown(mp1) &&
            (vkOf(mp1, mp2) == VK_SPACE || (!vkOf(mp1, mp2) && chOf(mp1, mp2) == ' ')))
        {
            click(hwnd);
            return (MRESULT)1;
        }
        if (enabledForInput(w) && isKeyDown(mp1) && !isCheckBox(w) &&
            (vkOf(mp1, mp2) == VK_ENTER || vkOf(mp1, mp2) == VK_NEWLINE))
        {
            click(hwnd); // Enter presses the push button that has the focus
            return (MRESULT)1;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SETWINDOWTEXT:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_PAINT:
    {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        RECTL r{0, 0, w->cx, w->cy};
        selectWindowFont(hps, w);
        bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
        ULONG dis = (w->style & WS_DISABLED) ? DT_HALFTONE : 0;
        WinFillRect(hps, &r, CLR_PALEGRAY);
        if (isCheckBox(w))
        {
            LONG box = std::min<LONG>(w->cy - 2, 12);
            LONG by = (w->cy - box) / 2;
            RECTL b{1, by, 1 + box, by + box};
            WinFillRect(hps, &b, CLR_WHITE);
            frameRect(hps, b, CLR_DARKGRAY, CLR_WHITE);
            frameRect(hps, RECTL{b.xLeft + 1, b.yBottom + 1, b.xRight - 1, b.yTop - 1}, CLR_BLACK,
                      CLR_PALEGRAY);
            if (s->checked)
            {
                LONG c = textColor(w);
                line(hps, b.xLeft + 3, b.yBottom + box / 2, b.xLeft + box / 2 - 1, b.yBottom + 3, c);
                line(hps, b.xLeft + box / 2 - 1, b.yBottom + 3, b.xRight - 3, b.yTop - 3, c);
                line(hps, b.xLeft + 3, b.yBottom + box / 2 + 1, b.xLeft + box / 2 - 1, b.yBottom + 4, c);
                line(hps, b.xLeft + box / 2 - 1, b.yBottom + 4, b.xRight - 3, b.yTop - 2, c);
            }
            RECTL tr{box + 6, 0, w->cx, w->cy};
            WinDrawText(hps, (LONG)w->text.size(), w->text.data(), &tr, textColor(w),
                        CLR_PALEGRAY, DT_LEFT | DT_VCENTER | DT_MNEMONIC | dis);
            if (focused)
            {
                char mn;
                size_t pos;
                LONG tw = textWidth(hps, stripMnemonic(w->text, &mn, &pos));
                frameRect(hps, RECTL{box + 4, 0, std::min(w->cx, box + 8 + tw), w->cy}, CLR_BLACK,
                          CLR_BLACK);
            }
        }
        else
        {
            RECTL b = r;
            if (w->style & BS_DEFAULT)
            {
                frameRect(hps, b, CLR_BLACK, CLR_BLACK);
                b = RECTL{1, 1, w->cx - 1, w->cy - 1};
            }
            frameRect(hps, b, s->hilite ? CLR_DARKGRAY : CLR_WHITE,
                      s->hilite ? CLR_WHITE : CLR_DARKGRAY);
            frameRect(hps, RECTL{b.xLeft + 1, b.yBottom + 1, b.xRight - 1, b.yTop - 1},
                      s->hilite ? CLR_DARKGRAY : CLR_WHITE, s->hilite ? CLR_WHITE : CLR_DARKGRAY);
            RECTL tr{b.xLeft + 2, b.yBottom + 2, b.xRight - 2, b.yTop - 2};
            if (s->hilite)
            {
                tr.xLeft++;
                tr.yBottom--;
                tr.yTop--;
            }
            WinDrawText(hps, (LONG)w->text.size(), w->text.data(), &tr, textColor(w),
                        CLR_PALEGRAY, DT_CENTER | DT_VCENTER | DT_MNEMONIC | dis);
            if (focused)
                frameRect(hps, RECTL{b.xLeft + 3, b.yBottom + 3, b.xRight - 3, b.yTop - 3},
                          CLR_BLACK, CLR_BLACK);
        }
        WinEndPaint(hps);
        return 0;
    }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// ---- entry fields ----
constexpr LONG kEntryMargin = 3;

void entryChanged(HWND hwnd)
{
    WinInvalidateRect(hwnd, nullptr, FALSE);
    notify(hwnd, EN_CHANGE);
}

MRESULT EXPENTRY entryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = find(hwnd);
    EntryState* s = stateOf<EntryState>(hwnd);
    switch (msg)
    {
    case WM_QUERYDLGCODE: return MRFROMLONG(DLGC_ENTRYFIELD);
    case WM_CREATE:
        // The margin lies around the text area the creator gave.
        if (w->style & ES_MARGIN)
        {
            w->x -= kEntryMargin;
            w->y -= kEntryMargin;
            w->cx += 2 * kEntryMargin;
            w->cy += 2 * kEntryMargin;
        }
        return 0;
    case WM_SETWINDOWTEXT:
        WinDefWindowProc(hwnd, msg, mp1, mp2);
        s->caret = 0;
        s->first = 0;
        entryChanged(hwnd);
        return (MRESULT)1;
    case EM_SETSEL:
        s->caret = std::min<size_t>(SHORT2FROMMP(mp1), w->text.size());
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return (MRESULT)1;
    case EM_QUERYSEL: return MRFROM2SHORT(s->caret, s->caret);
    case EM_SETTEXTLIMIT:
        s->limit = SHORT1FROMMP(mp1);
        return (MRESULT)1;
    case WM_BUTTON1DOWN:
        if (enabledForInput(w))
            WinSetFocus(HWND_DESKTOP, hwnd);
        return (MRESULT)1;
    case WM_CHAR:
    {
        if (!enabledForInput(w) || !isKeyDown(mp1))
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        USHORT vk = vkOf(mp1, mp2), ch = chOf(mp1, mp2);
        bool readOnly = (w->style & ES_READONLY) != 0;
        switch (vk)
        {
        case VK_LEFT:
            if (s->caret > 0)
                s->caret--;
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return (MRESULT)1;
        case VK_RIGHT:
            if (s->caret < w->text.size())
                s->caret++;
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return (MRESULT)1;
        case VK_HOME:
            s->caret = 0;
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return (MRESULT)1;
        case VK_END:
            s->caret = w->text.size();
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return (MRESULT)1;
        case VK_BACKSPACE:
            if (!readOnly && s->caret > 0)
            {
                w->text.erase(--s->caret, 1);
                entryChanged(hwnd);
            }
            return (MRESULT)1;
        case VK_DELETE:
            if (!readOnly && s->caret < w->text.size())
            {
                w->text.erase(s->caret, 1);
                entryChanged(hwnd);
            }
            return (MRESULT)1;
        case 0:
        case VK_SPACE:
            break;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        if (ch >= 0x20 && ch != 0x7F && !(SHORT1FROMMP(mp1) & (KC_CTRL | KC_ALT)))
        {
            if (!readOnly && (s->limit == 0 || w->text.size() < s->limit))
            {
                w->text.insert(s->caret++, 1, (char)ch);
                entryChanged(hwnd);
            }
            return (MRESULT)1;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_PAINT:
    {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        RECTL r{0, 0, w->cx, w->cy};
        selectWindowFont(hps, w);
        WinFillRect(hps, &r, CLR_PALEGRAY);
        LONG m = (w->style & ES_MARGIN) ? kEntryMargin : 0;
        RECTL in{m, m, w->cx - m, w->cy - m};
        if (m)
        {
            frameRect(hps, RECTL{1, 1, w->cx - 1, w->cy - 1}, CLR_DARKGRAY, CLR_WHITE);
            frameRect(hps, RECTL{2, 2, w->cx - 2, w->cy - 2}, CLR_BLACK, CLR_PALEGRAY);
        }
        WinFillRect(hps, &in, (w->style & WS_DISABLED) ? CLR_PALEGRAY : CLR_WHITE);
        s->caret = std::min(s->caret, w->text.size());
        s->first = std::min(s->first, s->caret);
        LONG width = in.xRight - in.xLeft - 2;
        // Scroll so that the caret stays inside the field.
        while ((w->style & ES_AUTOSCROLL) && s->first < s->caret &&
               textWidth(hps, std::string_view(w->text).substr(s->first, s->caret - s->first)) > width)
            s->first++;
        std::string shown = w->text.substr(s->first);
        if (w->style & ES_UNREADABLE)
            shown.assign(shown.size(), '*');
        RECTL tr{in.xLeft + 1, in.yBottom, in.xRight, in.yTop};
        WinDrawText(hps, (LONG)shown.size(), shown.data(), &tr, textColor(w), CLR_WHITE,
                    DT_LEFT | DT_VCENTER);
        if (WinQueryFocus(HWND_DESKTOP) == hwnd)
        {
            LONG cx = tr.xLeft + textWidth(hps, std::string_view(shown).substr(0, s->caret - s->first));
            line(hps, cx, in.yBottom + 1, cx, in.yTop - 2, CLR_BLACK);
        }
        WinEndPaint(hps);
        return 0;
    }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// ---- combo boxes (drop-down lists) ----
void selectEntry(HWND hwnd, LONG index, bool user)
{
    ComboState* s = stateOf<ComboState>(hwnd);
    Window* w = find(hwnd);
    s->sel = (index >= 0 && index < (LONG)s->items.size()) ? index : LIT_NONE;
    w->text = s->sel >= 0 ? s->items[s->sel] : "";
    WinInvalidateRect(hwnd, nullptr, FALSE);
    if (user)
        notify(hwnd, CBN_LBSELECT);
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
    case WM_BUTTON1DOWN:
        if (enabledForInput(w))
            WinSetFocus(HWND_DESKTOP, hwnd);
        return (MRESULT)1;
    case WM_CHAR:
    {
        if (!enabledForInput(w) || !isKeyDown(mp1))
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        USHORT vk = vkOf(mp1, mp2);
        LONG n = (LONG)s->items.size();
        LONG to = s->sel;
        if (vk == VK_DOWN)
            to = std::min(n - 1, s->sel + 1);
        else if (vk == VK_UP)
            to = s->sel < 0 ? 0 : std::max<LONG>(0, s->sel - 1);
        else if (vk == VK_HOME)
            to = 0;
        else if (vk == VK_END)
            to = n - 1;
        else
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        if (n > 0 && to != s->sel)
            selectEntry(hwnd, to, true);
        return (MRESULT)1;
    }
    case WM_PAINT:
    {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        selectWindowFont(hps, w);
        LONG h, d;
        lineHeight(hps, &h, &d);
        // The closed list: one line of field at the top of the window.
        LONG fh = std::min<LONG>(w->cy, h + 6);
        // Only the field is painted: the rest of the window is where the
        // list would drop down, and the controls below show through it.
        RECTL field{0, w->cy - fh, w->cx, w->cy};
        WinFillRect(hps, &field, CLR_PALEGRAY);
        LONG bw = fh;
        RECTL text{field.xLeft, field.yBottom, field.xRight - bw, field.yTop};
        frameRect(hps, text, CLR_DARKGRAY, CLR_WHITE);
        RECTL in{text.xLeft + 1, text.yBottom + 1, text.xRight - 1, text.yTop - 1};
        bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
        WinFillRect(hps, &in, focused ? CLR_DARKBLUE : CLR_WHITE);
        RECTL tr{in.xLeft + 2, in.yBottom, in.xRight, in.yTop};
        WinDrawText(hps, (LONG)w->text.size(), w->text.data(), &tr,
                    (w->style & WS_DISABLED) ? CLR_DARKGRAY : (focused ? CLR_WHITE : CLR_BLACK),
                    focused ? CLR_DARKBLUE : CLR_WHITE, DT_LEFT | DT_VCENTER);
        RECTL btn{field.xRight - bw, field.yBottom, field.xRight, field.yTop};
        frameRect(hps, btn, CLR_WHITE, CLR_DARKGRAY);
        LONG cx = (btn.xLeft + btn.xRight) / 2, cy = (btn.yBottom + btn.yTop) / 2;
        for (LONG i = 0; i < 4; i++)
            line(hps, cx - 3 + i, cy + 2 - i, cx + 3 - i, cy + 2 - i,
                 (w->style & WS_DISABLED) ? CLR_DARKGRAY : CLR_BLACK);
        WinEndPaint(hps);
        return 0;
    }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool registered = false;

} // namespace

void registerControlClasses()
{
    if (registered)
        return;
    registered = true;
    definePredefined(kClsFrame, framePrc, CS_FRAME);
    definePredefined(kClsStatic, staticProc, 0);
    definePredefined(kClsButton, buttonProc, 0);
    definePredefined(kClsEntry, entryProc, 0);
    definePredefined(kClsCombo, comboProc, 0);
}

void userClick(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w || !visibleOnScreen(w) || !enabledForInput(w))
        return;
    if (Window* top = topLevelOf(w))
        WinSetActiveWindow(HWND_DESKTOP, top->hwnd);
    MPARAM at = MPFROM2SHORT(w->cx / 2, w->cy / 2);
    WinPostMsg(hwnd, WM_BUTTON1DOWN, at, MPFROM2SHORT(0, 0));
    WinPostMsg(hwnd, WM_BUTTON1UP, at, MPFROM2SHORT(0, 0));
}

void userKey(HWND hwnd, USHORT vk, USHORT ch, ULONG flags)
{
    // Keys go to the focus window when it lies inside `hwnd`, else to hwnd.
    HWND target = hwnd;
    Window* f = find(WinQueryFocus(HWND_DESKTOP));
    for (Window* at = f; at; at = at->parent == HWND_DESKTOP ? nullptr : find(at->parent))
        if (at->hwnd == hwnd)
        {
            target = f->hwnd;
            break;
        }
    ULONG fs = flags | (vk ? KC_VIRTUALKEY : 0) | (ch ? KC_CHAR : 0);
    WinPostMsg(target, WM_CHAR, MPFROM2SHORT(fs, 1), MPFROM2SHORT(ch, vk));
}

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

void userType(HWND entry, std::string_view text)
{
    Window* w = find(entry);
    if (!w || !enabledForInput(w))
        return;
    WinSetFocus(HWND_DESKTOP, entry);
    size_t had = w->text.size();
    userKey(entry, VK_END, 0, 0);
    for (size_t i = 0; i < had; i++)
        userKey(entry, VK_BACKSPACE, 0, 0);
    for (unsigned char c : text)
        userKey(entry, c == ' ' ? VK_SPACE : 0, c, 0);
}

} // namespace pm
