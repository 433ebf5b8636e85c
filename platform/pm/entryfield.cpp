// The entry field (WC_ENTRYFIELD): one line of text with a cursor and a
// selection, as PM's. Typing replaces the selection; Shift with the cursor
// keys extends it; Insert switches between inserting and overwriting for
// every field; Shift+Delete, Ctrl+Insert and Shift+Insert cut, copy and paste
// through the machine's clipboard; the mouse places the cursor, a drag
// selects and a double click selects a word. The text limit (32 bytes
// unless EM_SETTEXTLIMIT or the control data sets another) holds for every
// text: what is typed or pasted past it is refused with an alarm, a text
// set is cut to it. Each change sends EN_CHANGE to the owner. Laying the
// text out takes one pass over it, so a long text costs no more than that.
#include <algorithm>

#include "controls_internal.h"

namespace pm
{
namespace
{
// What PM's entry field holds unless it is told otherwise.
const size_t kDefaultLimit = 32;

struct EntryState : ControlState
{
    size_t caret = 0;  // the cursor: before this character
    size_t anchor = 0; // the other end of the selection; none when it is the cursor
    size_t first = 0;  // first character shown (ES_AUTOSCROLL)
    size_t limit = kDefaultLimit; // bytes the field holds
    LONG margin = 0;   // ES_MARGIN: the border and space round the text
    bool changed = false;   // since EM_QUERYCHANGED last asked
    bool selecting = false; // button 1 is held: moving selects
    size_t selMin() const { return std::min(caret, anchor); }
    size_t selMax() const { return std::max(caret, anchor); }
};

bool overwriting = false; // PM keeps one insert mode for all the fields

void changed(HWND hwnd, EntryState* s)
{
    s->changed = true;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    notify(hwnd, EN_CHANGE);
}

// Moves the cursor; with `extend` the selection's other end stays.
void moveCaret(HWND hwnd, EntryState* s, size_t to, bool extend)
{
    s->caret = to;
    if (!extend)
        s->anchor = to;
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// The first character of the word at or before `at`, and the end of the
// word at `at`.
size_t wordStart(const std::string& t, size_t at)
{
    while (at > 0 && !blank(t[at - 1]))
        at--;
    return at;
}

size_t wordEnd(const std::string& t, size_t at)
{
    while (at < t.size() && !blank(t[at]))
        at++;
    return at;
}

// Ctrl+Left: to the start of this word, or of the one before; Ctrl+Right:
// to the start of the next word.
size_t wordLeft(const std::string& t, size_t at)
{
    while (at > 0 && blank(t[at - 1]))
        at--;
    return wordStart(t, at);
}

size_t wordRight(const std::string& t, size_t at)
{
    at = wordEnd(t, at);
    while (at < t.size() && blank(t[at]))
        at++;
    return at;
}

// The longest start of `text` that fits `room` bytes without splitting a
// double-byte character.
std::string_view fitting(std::string_view text, size_t room)
{
    if (text.size() <= room)
        return text;
    int cp = os2host::settings().codePage;
    size_t n = 0;
    while (n < room)
    {
        size_t step = os2host::isLeadByte(cp, (unsigned char)text[n]) && n + 1 < text.size() ? 2 : 1;
        if (n + step > room)
            break;
        n += step;
    }
    return text.substr(0, n);
}

// Puts `text` in place of the selection (or, overwriting, of the character
// at the cursor), cut to what the text limit leaves room for; what is left
// out sounds the alarm. False when nothing could go in.
bool replaceSelection(HWND hwnd, Window* w, EntryState* s, std::string_view text, bool overwrite)
{
    size_t a = s->selMin(), b = s->selMax();
    if (overwrite && a == b && a < w->text.size())
        b = a + 1;
    size_t keep = w->text.size() - (b - a);
    std::string_view put = fitting(text, s->limit > keep ? s->limit - keep : 0);
    if (put.size() < text.size())
    {
        notify(hwnd, EN_OVERFLOW);
        WinAlarm(HWND_DESKTOP, WA_WARNING);
    }
    if (put.empty() && (text.size() > 0 || a == b))
        return false;
    w->text.replace(a, b - a, put);
    s->caret = s->anchor = a + put.size();
    changed(hwnd, s);
    return true;
}

void deleteSelection(HWND hwnd, Window* w, EntryState* s)
{
    if (s->selMin() == s->selMax())
        return;
    w->text.erase(s->selMin(), s->selMax() - s->selMin());
    s->caret = s->anchor = s->selMin();
    changed(hwnd, s);
}

bool copy(Window* w, EntryState* s)
{
    // A hidden text stays hidden.
    if (s->selMin() == s->selMax() || (w->style & ES_UNREADABLE))
        return false;
    clipboardPut(std::string_view(w->text).substr(s->selMin(), s->selMax() - s->selMin()));
    return true;
}

bool paste(HWND hwnd, Window* w, EntryState* s)
{
    if (w->style & ES_READONLY)
        return false;
    // One line: what the clipboard holds up to its first line end.
    std::string t = clipboardGet();
    t = t.substr(0, t.find_first_of("\r\n"));
    if (t.empty())
        return false;
    return replaceSelection(hwnd, w, s, t, false);
}

// The text as shown (stars for ES_UNREADABLE) and where each of its bytes
// lies from its start: one layout of the whole line, so that placing the
// cursor, scrolling and painting each take one pass over the text.
struct Line
{
    std::string shown;
    std::vector<LONG> x; // x.size() == shown.size() + 1
};

Line layOut(HPS hps, const Window* w)
{
    Line l;
    l.shown = (w->style & ES_UNREADABLE) ? std::string(w->text.size(), '*') : w->text;
    if (!os2host::charPositions(hps, l.shown, &l.x))
    {
        l.x.resize(l.shown.size() + 1);
        for (size_t i = 0; i < l.x.size(); i++)
            l.x[i] = (LONG)i * 6;
    }
    return l;
}

// Where the text starts, and the area it may take.
RECTL textArea(const Window* w, const EntryState* s)
{
    return RECTL{s->margin + 1, s->margin, w->cx - s->margin - 1, w->cy - s->margin};
}

// The character boundary nearest to x (window coordinates). Left of the
// text shown, the one before it: a drag scrolls back.
size_t charAt(Window* w, EntryState* s, LONG x)
{
    RECTL area = textArea(w, s);
    if (x < area.xLeft)
        return s->first > 0 ? s->first - 1 : 0;
    HPS hps = measuringPS(w);
    Line l = layOut(hps, w);
    WinReleasePS(hps);
    size_t first = std::min(s->first, l.shown.size());
    for (size_t i = first + 1; i <= l.shown.size(); i++)
        if (x < area.xLeft + (l.x[i - 1] + l.x[i] - 2 * l.x[first]) / 2)
            return i - 1;
    return l.shown.size();
}

// Keeps the cursor in view: ES_AUTOSCROLL scrolls the text under it.
void scrollToCaret(const Window* w, EntryState* s, const std::vector<LONG>& x, LONG width)
{
    const size_t n = w->text.size();
    s->caret = std::min(s->caret, n);
    s->anchor = std::min(s->anchor, n);
    if (!(w->style & ES_AUTOSCROLL))
    {
        s->first = 0;
        return;
    }
    s->first = std::min(s->first, s->caret);
    while (s->first < s->caret && x[s->caret] - x[s->first] > width)
        s->first++;
    // With room to spare at the end, the text moves back into it.
    while (s->first > 0 && x[n] - x[s->first - 1] <= width)
        s->first--;
}

void paint(HWND hwnd, Window* w, EntryState* s)
{
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    RECTL r{0, 0, w->cx, w->cy};
    selectWindowFont(hps, w);
    bool disabled = (w->style & WS_DISABLED) != 0;
    LONG back = disabled ? CLR_PALEGRAY : CLR_WHITE;
    WinFillRect(hps, &r, back);
    if (s->margin)
    {
        // A sunken border at the edge; the margin keeps the text off it.
        frameRect(hps, r, CLR_DARKGRAY, CLR_WHITE);
        frameRect(hps, RECTL{1, 1, w->cx - 1, w->cy - 1}, CLR_BLACK, CLR_PALEGRAY);
    }
    RECTL area = textArea(w, s);
    LONG width = area.xRight - area.xLeft;
    Line l = layOut(hps, w);
    scrollToCaret(w, s, l.x, width - 1);
    // Only what reaches into the area is drawn: from the first character
    // shown to the first that starts past its right edge (and the one
    // under the cursor).
    const size_t n = l.shown.size(), first = s->first;
    size_t end = first;
    while (end < n && l.x[end] - l.x[first] <= width)
        end++;
    end = std::max(end, std::min(n, s->caret + 1));
    std::string_view shown = std::string_view(l.shown).substr(first, end - first);
    WinDrawText(hps, (LONG)shown.size(), (PCH)shown.data(), &area, textColor(w), back, DT_LEFT | DT_VCENTER);
    bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
    auto xOf = [&](size_t at) { return area.xLeft + l.x[std::clamp(at, first, end)] - l.x[first]; };
    LONG h, d;
    lineHeight(hps, &h, &d);
    LONG top = area.yTop - (area.yTop - area.yBottom - h) / 2, bottom = top - h;
    // The selection, shown while the field has the focus: light on dark.
    size_t a = std::max(s->selMin(), first), b = std::min(s->selMax(), end);
    if (focused && a < b)
    {
        RECTL sel{xOf(a), std::max(bottom, area.yBottom), std::min(xOf(b), area.xRight),
                  std::min(top, area.yTop)};
        WinFillRect(hps, &sel, CLR_DARKBLUE);
        std::string_view part = shown.substr(a - first, b - a);
        WinDrawText(hps, (LONG)part.size(), (PCH)part.data(), &sel, CLR_WHITE, CLR_DARKBLUE, DT_LEFT | DT_VCENTER);
    }
    if (focused)
    {
        LONG cx = xOf(s->caret);
        if (overwriting)
        {
            // Overwriting: a block over the character that the next one replaces.
            LONG w1 = s->caret < n ? std::max<LONG>(2, xOf(s->caret + 1) - cx)
                                   : std::max<LONG>(2, textWidth(hps, "x"));
            RECTL block{cx, std::max(bottom, area.yBottom), std::min(cx + w1, area.xRight),
                        std::min(top, area.yTop)};
            WinFillRect(hps, &block, CLR_BLACK);
            if (s->caret < n)
                WinDrawText(hps, 1, (PCH)shown.data() + (s->caret - first), &block, CLR_WHITE, CLR_BLACK,
                            DT_LEFT | DT_VCENTER);
        }
        else
            line(hps, cx, std::max(bottom, area.yBottom), cx, std::min(top, area.yTop) - 1, CLR_BLACK);
    }
    WinEndPaint(hps);
}

MRESULT key(HWND hwnd, Window* w, EntryState* s, MPARAM mp1, MPARAM mp2)
{
    ULONG fs = SHORT1FROMMP(mp1);
    bool shift = fs & KC_SHIFT, ctrl = fs & KC_CTRL, alt = fs & KC_ALT;
    USHORT vk = vkOf(mp1, mp2), ch = chOf(mp1, mp2);
    bool readOnly = (w->style & ES_READONLY) != 0;
    const std::string& t = w->text;
    switch (vk)
    {
    case VK_LEFT:
        moveCaret(hwnd, s, ctrl ? wordLeft(t, s->caret) : s->caret > 0 ? s->caret - 1 : 0, shift);
        return (MRESULT)1;
    case VK_RIGHT:
        moveCaret(hwnd, s, ctrl ? wordRight(t, s->caret) : std::min(t.size(), s->caret + 1), shift);
        return (MRESULT)1;
    case VK_HOME:
        moveCaret(hwnd, s, 0, shift);
        return (MRESULT)1;
    case VK_END:
        moveCaret(hwnd, s, t.size(), shift);
        return (MRESULT)1;
    case VK_BACKSPACE:
        if (!readOnly)
        {
            if (s->selMin() == s->selMax() && s->caret > 0)
                s->anchor = s->caret - 1;
            deleteSelection(hwnd, w, s);
        }
        return (MRESULT)1;
    case VK_DELETE:
        if (shift)
        {
            if (!readOnly && copy(w, s))
                deleteSelection(hwnd, w, s); // Shift+Delete cuts
        }
        else if (!readOnly)
        {
            if (s->selMin() == s->selMax() && s->caret < t.size())
                s->anchor = s->caret + 1;
            deleteSelection(hwnd, w, s);
        }
        return (MRESULT)1;
    case VK_INSERT:
        if (shift)
            paste(hwnd, w, s);
        else if (ctrl)
            copy(w, s);
        else if (!alt)
        {
            overwriting = !overwriting;
            WinInvalidateRect(hwnd, nullptr, FALSE);
            notify(hwnd, EN_INSERTMODETOGGLE);
        }
        return (MRESULT)1;
    case 0:
    case VK_SPACE:
        break;
    default:
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    if (ch >= 0x20 && ch != 0x7F && !ctrl && !alt)
    {
        if (!readOnly)
        {
            char c = (char)ch;
            replaceSelection(hwnd, w, s, std::string_view(&c, 1), overwriting);
        }
        return (MRESULT)1;
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

} // namespace

bool insertMode() { return !overwriting; }

MRESULT EXPENTRY entryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = find(hwnd);
    EntryState* s = stateOf<EntryState>(hwnd);
    switch (msg)
    {
    case WM_QUERYDLGCODE: return MRFROMLONG(DLGC_ENTRYFIELD);
    case WM_CREATE:
        // The margin lies round the text area the creator gave: half an
        // average character wide, and at least the border and a pel or two.
        if (w->style & ES_MARGIN)
        {
            FATTRS fat{};
            FONTMETRICS fm{};
            LONG half = os2host::fontForPresParam(fontOf(w), &fat, &fm) ? fm.lAveCharWidth / 2 : 0;
            s->margin = std::max<LONG>(4, half);
            w->x -= s->margin;
            w->y -= s->margin;
            w->cx += 2 * s->margin;
            w->cy += 2 * s->margin;
        }
        // The control data may set the limit and the selection.
        {
            const ENTRYFDATA* data = (const ENTRYFDATA*)PVOIDFROMMP(mp1);
            if (data && data->cb >= offsetof(ENTRYFDATA, ichMinSel))
                s->limit = data->cchEditLimit;
            w->text = std::string(fitting(w->text, s->limit));
            if (data && data->cb >= offsetof(ENTRYFDATA, pHWXCtlData))
            {
                s->anchor = std::min<size_t>(data->ichMinSel, w->text.size());
                s->caret = std::min<size_t>(data->ichMaxSel, w->text.size());
            }
        }
        return 0;
    case WM_SETWINDOWTEXT:
        WinDefWindowProc(hwnd, msg, mp1, mp2);
        w->text = std::string(fitting(w->text, s->limit));
        s->caret = s->anchor = s->first = 0;
        changed(hwnd, s);
        return (MRESULT)1;
    case EM_SETSEL:
    {
        // mp1: the first character of the selection and the one after it;
        // the cursor goes to the second.
        size_t a = SHORT1FROMMP(mp1), b = SHORT2FROMMP(mp1);
        s->anchor = std::min(a, w->text.size());
        s->caret = std::min(b, w->text.size());
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return (MRESULT)1;
    }
    case EM_QUERYSEL: return MRFROM2SHORT(s->selMin(), s->selMax());
    case EM_SETTEXTLIMIT:
        // A text already longer stays; only what is added is held to it.
        s->limit = SHORT1FROMMP(mp1);
        return (MRESULT)1;
    case EM_QUERYCHANGED:
    {
        bool was = s->changed;
        s->changed = false;
        return MRFROMLONG(was ? 1 : 0);
    }
    case EM_CUT:
        if ((w->style & ES_READONLY) || !copy(w, s))
            return 0;
        deleteSelection(hwnd, w, s);
        return (MRESULT)1;
    case EM_COPY: return MRFROMLONG(copy(w, s) ? 1 : 0);
    case EM_PASTE: return MRFROMLONG(paste(hwnd, w, s) ? 1 : 0);
    case EM_CLEAR:
        if (w->style & ES_READONLY)
            return 0;
        deleteSelection(hwnd, w, s);
        return (MRESULT)1;
    case EM_SETINSERTMODE:
    {
        bool was = !overwriting;
        overwriting = SHORT1FROMMP(mp1) == 0;
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(was ? 1 : 0);
    }
    case WM_SETFOCUS:
        if (!SHORT1FROMMP(mp2))
            s->selecting = false;
        return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    {
        if (!enabledForInput(w))
            return (MRESULT)1;
        WinSetFocus(HWND_DESKTOP, hwnd);
        size_t at = charAt(w, s, pointOf(mp1).x);
        if (msg == WM_BUTTON1DBLCLK)
        {
            // The word under the pointer.
            s->anchor = wordStart(w->text, at);
            s->caret = wordEnd(w->text, at);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return (MRESULT)1;
        }
        moveCaret(hwnd, s, at, (mouseKeys(mp2) & KC_SHIFT) != 0);
        s->selecting = true;
        WinSetCapture(HWND_DESKTOP, hwnd);
        return (MRESULT)1;
    }
    case WM_MOUSEMOVE:
        if (s->selecting && WinQueryCapture(HWND_DESKTOP) == hwnd)
        {
            LONG x = pointOf(mp1).x;
            // Right of the field the text scrolls on, one character a move.
            size_t at = x >= w->cx - s->margin ? std::min(w->text.size(), s->caret + 1) : charAt(w, s, x);
            if (at != s->caret)
                moveCaret(hwnd, s, at, true);
        }
        return (MRESULT)1;
    case WM_BUTTON1UP:
        if (s->selecting)
        {
            s->selecting = false;
            if (WinQueryCapture(HWND_DESKTOP) == hwnd)
                WinSetCapture(HWND_DESKTOP, 0);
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
