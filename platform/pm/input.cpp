// The user's input as PM's system queue holds it: keys and mouse events in
// the order they happened, each with the shift state and the point it had.
// The window an event goes to is found only when the event is taken from
// the queue, after the messages that the events before it caused: a key
// that moves the focus decides where the next key goes, however fast the
// keys come. The display back ends and the input script feed this queue.
#include <algorithm>
#include <cstdlib>
#include <deque>

#include "pm_internal.h"

namespace pm
{
namespace
{
std::deque<InputEvent> pending;

// The last press, to tell a double click: the same window, soon, near by.
struct Press
{
    HWND hwnd = 0;
    ULONG time = 0;
    POINTL pt{};
    bool armed = false;
};
Press lastPress;

// The deepest window under `p` (in w's coordinates), the front child first;
// a child that answers WM_HITTEST with HT_TRANSPARENT lets the point through
// to what lies below it.
Window* hitTest(Window* w, POINTL p)
{
    std::vector<HWND> kids = w->children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    {
        Window* c = find(*it);
        if (!c || !(c->style & WS_VISIBLE) || c->destroying)
            continue;
        if (p.x < c->x || p.x >= c->x + c->cx || p.y < c->y || p.y >= c->y + c->cy)
            continue;
        POINTL q{p.x - c->x, p.y - c->y};
        HWND h = c->hwnd;
        if ((LONG)LONGFROMMR(WinSendMsg(h, WM_HITTEST, MPFROM2SHORT((SHORT)q.x, (SHORT)q.y), 0)) ==
            HT_TRANSPARENT)
            continue;
        if (Window* again = find(h))
            return hitTest(again, q);
    }
    return w;
}

// The front visible top-level window that holds a screen point.
Window* topAt(POINTL p)
{
    std::vector<HWND> tops = topLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (Window* t = find(*it); t && (t->style & WS_VISIBLE) && !t->destroying && p.x >= t->x &&
                                   p.x < t->x + t->cx && p.y >= t->y && p.y < t->y + t->cy)
            return t;
    return nullptr;
}

// A click on a window kept from input by its modal dialog brings the dialog
// to the front instead.
void activateModalOf(HWND owner)
{
    for (HWND h : topLevelWindows())
        if (Window* w = find(h); w && w->owner == owner && w->dialog && w->dialog->modal &&
                                 (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
        {
            WinSetActiveWindow(HWND_DESKTOP, h);
            return;
        }
}

QMSG message(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, POINTL pt)
{
    QMSG m{};
    m.hwnd = hwnd;
    m.msg = msg;
    m.mp1 = mp1;
    m.mp2 = mp2;
    m.time = os2host::clockMs();
    m.ptl = pt;
    return m;
}

// A key goes to the focus window (or the active window when nothing has
// the focus), and nowhere while that window's top-level window waits for a
// modal dialog. One aimed at a window by the input script goes to that
// window when the focus lies outside it.
bool keyMessage(const InputEvent& e, QMSG* out)
{
    HWND to = WinQueryFocus(HWND_DESKTOP);
    if (e.target && !within(find(to), e.target))
        to = e.target;
    if (!to)
        to = WinQueryActiveWindow(HWND_DESKTOP);
    Window* w = find(to);
    if (!w || !enabledForInput(topLevelOf(w)))
        return false;
    *out = message(to, WM_CHAR, MPFROM2SHORT(e.fs, 1 | (e.scan & 0xFF) << 8), MPFROM2SHORT(e.ch, e.vk),
                   POINTL{0, 0});
    return true;
}

// A mouse event goes to the capture window, or else to the deepest enabled
// window under the point; a press first activates its top-level window.
bool mouseMessage(const InputEvent& e, bool remove, QMSG* out)
{
    const bool press = e.kind == InputEvent::Kind::Down;
    Window* target = find(WinQueryCapture(HWND_DESKTOP));
    if (!target)
    {
        Window* top = e.target ? topLevelOf(find(e.target)) : e.top ? find(e.top) : topAt(e.pt);
        if (!top || !visibleOnScreen(top))
            return false;
        HWND topHandle = top->hwnd;
        if (!enabledForInput(top))
        {
            if (press && remove)
                activateModalOf(topHandle);
            return false;
        }
        if (press && remove)
        {
            WinSetActiveWindow(HWND_DESKTOP, topHandle);
            if (!(top = find(topHandle))) // activation may have closed it
                return false;
        }
        target = e.target ? find(e.target) : hitTest(top, POINTL{e.pt.x - top->x, e.pt.y - top->y});
        if (!target || !visibleOnScreen(target) || !enabledForInput(target))
            return false;
    }
    POINTL p = e.pt;
    WinMapWindowPoints(HWND_DESKTOP, target->hwnd, &p, 1);
    ULONG msg = e.kind == InputEvent::Kind::Move ? WM_MOUSEMOVE : e.kind == InputEvent::Kind::Up ? WM_BUTTON1UP
                                                                                               : WM_BUTTON1DOWN;
    if (press)
    {
        bool twice = lastPress.armed && lastPress.hwnd == target->hwnd &&
                     e.time - lastPress.time <= (ULONG)WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME) &&
                     std::abs(e.pt.x - lastPress.pt.x) <= WinQuerySysValue(HWND_DESKTOP, SV_CXDBLCLK) &&
                     std::abs(e.pt.y - lastPress.pt.y) <= WinQuerySysValue(HWND_DESKTOP, SV_CYDBLCLK);
        if (twice)
            msg = WM_BUTTON1DBLCLK;
        if (remove)
            lastPress = twice ? Press{} : Press{target->hwnd, e.time, e.pt, true};
    }
    *out = message(target->hwnd, msg, MPFROM2SHORT((SHORT)p.x, (SHORT)p.y), MPFROM2SHORT(HT_NORMAL, e.fs), e.pt);
    return true;
}

POINTL onScreen(HWND hwnd, POINTL p)
{
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
    return p;
}

void queueMouse(InputEvent::Kind kind, POINTL screen, HWND target)
{
    InputEvent e;
    e.kind = kind;
    e.pt = screen;
    e.time = os2host::clockMs();
    e.target = target;
    queueInput(e);
}

} // namespace

void queueInput(const InputEvent& e) { pending.push_back(e); }

bool takeInput(QMSG* q, HWND filter, ULONG first, ULONG last, bool remove)
{
    while (!pending.empty())
    {
        const InputEvent e = pending.front();
        QMSG m;
        bool to = e.kind == InputEvent::Kind::Key ? keyMessage(e, &m) : mouseMessage(e, remove, &m);
        if (!to)
        {
            pending.pop_front(); // nobody takes it
            continue;
        }
        // Strictly in order: one that this caller does not want holds back
        // those behind it.
        if (!matches(m, filter, first, last))
            return false;
        if (remove)
            pending.pop_front();
        *q = m;
        return true;
    }
    return false;
}

void userClick(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w || !visibleOnScreen(w) || !enabledForInput(w))
        return;
    POINTL at = onScreen(hwnd, clickPointOf(hwnd));
    queueMouse(InputEvent::Kind::Down, at, hwnd);
    queueMouse(InputEvent::Kind::Up, at, hwnd);
}

void userClickAt(HWND on, POINTL p, int clicks)
{
    POINTL screen = onScreen(on, p);
    for (int i = 0; i < clicks; i++)
    {
        queueMouse(InputEvent::Kind::Down, screen, 0);
        queueMouse(InputEvent::Kind::Up, screen, 0);
    }
}

void userDrag(HWND on, POINTL p0, POINTL p1)
{
    POINTL from = onScreen(on, p0), to = onScreen(on, p1);
    queueMouse(InputEvent::Kind::Down, from, 0);
    // A hand moves through the points between, not in one jump.
    const int steps = 8;
    for (int i = 1; i <= steps; i++)
        queueMouse(InputEvent::Kind::Move,
                   POINTL{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}, 0);
    queueMouse(InputEvent::Kind::Up, to, 0);
}

void userKey(HWND hwnd, USHORT vk, USHORT ch, ULONG flags)
{
    InputEvent e;
    e.fs = flags | (vk ? KC_VIRTUALKEY : 0) | (ch ? KC_CHAR : 0);
    e.vk = vk;
    e.ch = ch;
    e.time = os2host::clockMs();
    e.target = hwnd;
    queueInput(e);
}

void userChars(HWND hwnd, std::string_view text)
{
    for (unsigned char c : text)
        userKey(hwnd, c == ' ' ? VK_SPACE : 0, c, 0);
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
    userChars(entry, text);
}

} // namespace pm
