// The anchor block, the thread's message queue, timers, and the generation
// of WM_PAINT and WM_TIMER when nothing else is waiting, as PM does: sent
// messages (from other processes) first, then posted ones, then the user's
// input (input.cpp), then paints, then timers.
#include <algorithm>
#include <cerrno>
#include <poll.h>

#include "display.h"
#include "pm_internal.h"

namespace pm
{
namespace
{
// Set by WinInitialize and cleared by WinTerminate. theHab answers 1 or 0 from it, and no queue
// can be made while it is false.
bool initialised = false;
// Gates posting, getting, peeking and the starting of timers. The desktop is joined only when this
// goes from false to true, so a second WinCreateMsgQueue just answers 1 again.
bool queueMade = false;
// Oldest first: WinPostMsg appends and nextMessage scans from the front, so messages passing the
// same filter come out in posting order.
std::deque<QMSG> posted;

// Known by the pair of window and id: starting a pair that is already in the list resets its entry
// instead of adding one.
struct Timer
{
    HWND hwnd;
    ULONG id;
    ULONG period;
    // A reading of clockMs64, not a time left; the timer has expired once the clock reaches it.
    uint64_t due;
};
std::vector<Timer> timers;


void stamp(QMSG* q)
{
    q->time = os2host::clockMs();
    q->ptl = POINTL{0, 0};
    q->reserved = 0;
}

// Depth first, a window before its children, so a parent is painted before what lies on top of it.
// A hidden window ends the search for its whole subtree; one without area is passed over, but its
// children are still looked at.
Window* findInvalid(Window* w)
{
    if (!w || !(w->style & WS_VISIBLE))
        return nullptr;
    if (w->invalid && w->cx > 0 && w->cy > 0)
        return w;
    for (HWND h : w->children)
        if (Window* c = findInvalid(find(h)))
            return c;
    return nullptr;
}

Window* anyInvalid()
{
    std::vector<HWND> tops = topLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (Window* w = findInvalid(find(*it)))
            return w;
    return nullptr;
}

// Runs when nextMessage finds nothing more to hand out, so that several paints in a row reach the
// screen together.
void presentAll()
{
    for (HWND h : topLevelWindows())
        if (Window* w = find(h))
            presentIfPainted(w);
}

// Gives -1 without timers, 0 when one is already due, and otherwise the real milliseconds to the
// earliest, at most 1000.
int nextTimerWaitMs()
{
    if (timers.empty())
        return -1;
    uint64_t now = os2host::clockMs64(), due = UINT64_MAX;
    for (const Timer& t : timers)
        due = std::min(due, t.due);
    if (due <= now)
        return 0;
    // The cast cuts the fraction off, so 1 is added first: 40.5 ms become 41 and the wait does not
    // end just before the timer is due.
    double ms = os2host::realMsOf(due - now);
    return (int)std::min(ms + 1, 1000.0);
}

// Blocks until something may have arrived or `timeoutMs` passed.
void waitForEvents(int timeoutMs)
{
    pollfd fds[2];
    int n = 0;
    int dfd = desktopFd();
    if (dfd >= 0)
        fds[n++] = pollfd{dfd, POLLIN, 0};
    int efd = display::backend().eventFd();
    if (efd >= 0)
        fds[n++] = pollfd{efd, POLLIN, 0};
    // Nothing can wake an idle thread but these and the clock; wake up now and
    // then anyway so a lost wake-up never turns into a hang.
    if (timeoutMs < 0 || timeoutMs > 1000)
        timeoutMs = 1000;
    // Which descriptor fired is not passed on, since nextMessage looks through all its sources
    // again after a wait. With no descriptors this is a plain sleep.
    int r = ::poll(fds, n, timeoutMs);
    if (r < 0 && errno != EINTR)
        return;
}

// Ticks are made on request and never stored in `posted`, so a slow program finds one tick per
// timer, not a backlog. The first due timer in list order that passes the filter wins. Without
// `remove` its due time stays, and the next call finds the same tick again.
bool takeTimer(QMSG* q, HWND filter, ULONG first, ULONG last, bool remove)
{
    uint64_t now = os2host::clockMs64();
    for (Timer& t : timers)
    {
        if (t.due > now)
            continue;
        QMSG m{};
        m.hwnd = t.hwnd;
        m.msg = WM_TIMER;
        m.mp1 = MPFROMSHORT(t.id);
        stamp(&m);
        if (!matches(m, filter, first, last))
            continue;
        if (remove)
        {
            // Ticks that were missed are not made up for: the next comes one
            // period from now.
            t.due = now + t.period;
            if (os2host::journalOn())
                os2host::journal("timer", os2host::JsonFields()
                                              .add("action", "tick")
                                              .add("id", (int64_t)t.id)
                                              .add("period", (int64_t)t.period));
        }
        *q = m;
        return true;
    }
    return false;
}

} // namespace

bool haveQueue() { return queueMade; }

// Both limits 0 take every message. With first 20 and last 10 the range wraps: 20 and up or 10 and
// below pass, 11 to 19 do not. A message posted to window 0 fails any filter window, as it has no
// ancestors to search.
bool matches(const QMSG& q, HWND filter, ULONG first, ULONG last)
{
    // A filter window takes its descendants' messages too.
    if (filter && q.hwnd != filter && !within(find(q.hwnd), filter))
        return false;
    if (first == 0 && last == 0)
        return true;
    if (first <= last)
        return q.msg >= first && q.msg <= last;
    return q.msg >= first || q.msg <= last; // a wrapped range excludes the middle
}
HAB theHab() { return initialised ? 1 : 0; }

// WinDestroyWindow calls this before the handle leaves the table, so no tick is made for a dead
// window.
void dropTimersOf(HWND hwnd)
{
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

// Messages for window 0 belong to the thread and are kept whatever is passed.
void dropMessagesOf(HWND hwnd)
{
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [&](const QMSG& q) { return q.hwnd == hwnd && hwnd != 0; }),
                 posted.end());
}

// Copies the next message to `q`, or returns false when there is none and `wait` is off; with
// `wait` on it returns only with a message. `skipQuit` leaves WM_QUIT in the queue, so that a
// nested loop passes over it and the program's main loop still gets it.
bool nextMessage(QMSG* q, HWND filter, ULONG first, ULONG last, bool remove, bool wait,
                 bool skipQuit)
{
    for (bool woken = false;; woken = true)
    {
        desktopService(woken);
        display::backend().pumpEvents();
        for (auto it = posted.begin(); it != posted.end(); ++it)
        {
            if (skipQuit && it->msg == WM_QUIT)
                continue;
            if (!matches(*it, filter, first, last))
                continue;
            *q = *it;
            // Erasing invalidates the iterator, hence the copy before it and the return right
            // after.
            if (remove)
                posted.erase(it);
            return true;
        }
        // The user's input after the posted messages: what a key caused is
        // done before the next key finds its window.
        if (takeInput(q, filter, first, last, remove))
            return true;
        if (Window* w = anyInvalid())
        {
            // Paints are not queued but made anew while a window is invalid, so `remove` plays no
            // part here. WinDispatchMsg clears the flag; a program that takes the message without
            // dispatching it is handed it again.
            QMSG m{};
            m.hwnd = w->hwnd;
            m.msg = WM_PAINT;
            stamp(&m);
            if (matches(m, filter, first, last))
            {
                *q = m;
                return true;
            }
        }
        if (takeTimer(q, filter, first, last, remove))
            return true;
        // Comes before both the return and the wait, so finished painting is on the screen before
        // the thread goes quiet.
        presentAll();
        if (!wait)
            return false;
        waitForEvents(nextTimerWaitMs());
    }
}

// Paints at once, past the queue, a parent before its children.
void paintTree(Window* w)
{
    if (!w)
        return;
    HWND h = w->hwnd;
    if (w->invalid && (w->style & WS_VISIBLE) && w->cx > 0 && w->cy > 0)
    {
        // The procedure may destroy its window, so from here on it is looked up again by its
        // handle.
        WinSendMsg(h, WM_PAINT, 0, 0);
        if (Window* again = find(h))
            again->invalid = false;
    }
    Window* still = find(h);
    if (!still)
        return;
    // A copy, because painting may create or destroy children; a handle that died meanwhile gives
    // null, which the call ignores.
    std::vector<HWND> kids = still->children;
    for (HWND k : kids)
        paintTree(find(k));
}

void dispatchPending()
{
    QMSG q;
    while (nextMessage(&q, 0, 0, 0, true, false, true))
        WinDispatchMsg(theHab(), &q);
}

// Drains what is waiting, then lets the back end act, and blocks only when neither had work.
// `done` is tested after each message, so the one that dismisses the window ends the loop before
// another is taken.
void modalLoop(HWND hwnd, bool (*done)(HWND))
{
    QMSG q;
    while (find(hwnd) && !done(hwnd))
    {
        if (nextMessage(&q, 0, 0, 0, true, false, true))
        {
            WinDispatchMsg(theHab(), &q);
            continue;
        }
        Window* w = find(hwnd);
        display::Waiting what = w && w->dialog && w->dialog->isMessageBox
                                    ? display::Waiting::MessageBox
                                    : display::Waiting::ModalDialog;
        if (display::backend().idle(what, hwnd))
            continue;
        if (nextMessage(&q, 0, 0, 0, true, true, true))
            WinDispatchMsg(theHab(), &q);
    }
}

} // namespace pm

using namespace pm;

HAB WinInitialize(ULONG flOptions)
{
    if (long v; os2host::fault("WinInitialize", "", &v))
        return (HAB)v;
    initialised = true;
    display::backend();
    return 1;
}

BOOL WinTerminate(HAB hab)
{
    if (!initialised)
        return FALSE;
    // The list is a copy, so destroying while walking it is fine; a window that already went with
    // its owner is merely not found.
    for (HWND h : topLevelWindows())
        WinDestroyWindow(h);
    desktopLeave();
    initialised = false;
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG cmsg)
{
    if (!initialised)
        return 0;
    if (long v; os2host::fault("WinCreateMsgQueue", "", &v))
        return (HMQ)v;
    if (!queueMade)
    {
        queueMade = true;
        desktopJoin();
    }
    return 1;
}

BOOL WinDestroyMsgQueue(HMQ hmq)
{
    if (!queueMade || hmq != 1)
        return FALSE;
    for (HWND h : topLevelWindows())
        WinDestroyWindow(h);
    // Cleared after the windows are gone, because their WM_DESTROY handlers can still post.
    posted.clear();
    timers.clear();
    desktopLeave();
    queueMade = false;
    return TRUE;
}

// Window 0 posts to the thread itself. WinDispatchMsg finds no window for such a message and drops
// it, so the program's own loop has to act on it.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (!queueMade || (hwnd != 0 && !find(hwnd)))
        return FALSE;
    QMSG q{};
    q.hwnd = hwnd;
    q.msg = msg;
    q.mp1 = mp1;
    q.mp2 = mp2;
    stamp(&q);
    posted.push_back(q);
    return TRUE;
}

// Calls the procedure directly and returns its answer, or 0 without a window. The window may be
// gone afterwards, so callers must find it again before using a pointer to it.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* w = find(hwnd);
    if (!w || !w->proc)
        return 0;
    return w->proc(hwnd, msg, mp1, mp2);
}

// Looks without waiting first, so the back end gets its turn before the thread blocks. FALSE for
// WM_QUIT is what ends a program's message loop.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast)
{
    if (!pqmsg || !queueMade)
        return FALSE;
    for (;;)
    {
        if (nextMessage(pqmsg, hwndFilter, msgFirst, msgLast, true, false, false))
            return pqmsg->msg != WM_QUIT;
        // Nothing to do: the back end may act for a waiting modeless window.
        if (display::backend().idle(display::Waiting::MainLoop, 0))
            continue;
        nextMessage(pqmsg, hwndFilter, msgFirst, msgLast, true, true, false);
        return pqmsg->msg != WM_QUIT;
    }
}

BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast,
                       ULONG fl)
{
    if (!pqmsg || !queueMade)
        return FALSE;
    // Unlike in WinGetMsg, a WM_QUIT found here counts as TRUE.
    return nextMessage(pqmsg, hwndFilter, msgFirst, msgLast, (fl & PM_REMOVE) != 0, false, false)
               ? TRUE
               : FALSE;
}

MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg)
{
    if (!pqmsg)
        return 0;
    Window* w = find(pqmsg->hwnd);
    if (!w)
        return 0;
    HWND h = w->hwnd;
    MRESULT r = w->proc ? w->proc(h, pqmsg->msg, pqmsg->mp1, pqmsg->mp2) : 0;
    // A window that ignored WM_PAINT is valid afterwards all the same, so that
    // it is not asked again and again.
    if (pqmsg->msg == WM_PAINT)
        if (Window* again = find(h))
            again->invalid = false;
    return r;
}

ULONG WinGetCurrentTime(HAB hab) { return os2host::clockMs(); }

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout)
{
    if (!queueMade || !find(hwnd))
        return 0;
    if (long v; os2host::fault("WinStartTimer", "", &v))
        return (ULONG)v;
    uint64_t now = os2host::clockMs64();
    // With a period of 0 a timer would be due again at the very clock reading at which it was
    // taken.
    ULONG period = std::max<ULONG>(dtTimeout, 1);
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it != timers.end())
    {
        it->period = period;
        it->due = now + period;
    }
    else
        timers.push_back(Timer{hwnd, idTimer, period, now + period});
    if (os2host::journalOn())
        os2host::journal("timer", os2host::JsonFields()
                                      .add("action", "start")
                                      .add("id", (int64_t)idTimer)
                                      .add("period", (int64_t)dtTimeout));
    return idTimer ? idTimer : 1;
}

BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer)
{
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it == timers.end())
        return FALSE;
    timers.erase(it);
    return TRUE;
}

// Only marks whole windows, the given one and all its descendants; the painting follows from
// nextMessage or WinUpdateWindow.
BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren)
{
    Window* w = find(hwnd);
    if (!w)
        return hwnd == HWND_DESKTOP;
    // Children share their top-level window's surface: repainting a window
    // paints over its children, so they are always repainted after it.
    std::vector<Window*> stack{w};
    while (!stack.empty())
    {
        Window* c = stack.back();
        stack.pop_back();
        c->invalid = true;
        for (HWND k : c->children)
            if (Window* kw = find(k))
                stack.push_back(kw);
    }
    return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    paintTree(w);
    // Shows the result now instead of waiting for the queue to run dry.
    if (Window* again = find(hwnd))
        if (Window* top = topLevelOf(again))
            presentIfPainted(top);
    return TRUE;
}
