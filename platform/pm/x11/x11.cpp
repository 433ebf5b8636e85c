// The X11 display: each top-level PM window of the process is an X window of
// its own. PM is the window manager here, as on OS/2: the windows are
// override-redirect (no decoration; the layer draws the PM frame), and they
// are placed, stacked, shown and focused as the PM calls say. What the
// renderer painted is kept per window in the visual's format and put on the
// screen on every present and on exposure. Clicks and keys become PM mouse
// messages and WM_CHAR for the window under the pointer and the focus window.
#include <fcntl.h>
#include <poll.h>
#include <iconv.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "display.h"
#include "pm_internal.h"
#include "x11.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace display
{
namespace
{

// The last presented pixels of a window, and where PM wants it. The X
// window covers the part of the PM window on the screen, which is what its
// surface holds (an X window cannot be larger than 32767 pels anyway).
struct XWin
{
    ::Window xw = 0;
    bool wantShown = false;
    bool mapped = false;
    LONG x = 0, y = 0;     // PM placement of the window (origin bottom left)
    RECTL seen{0, 0, 0, 0}; // its part on the screen, in window coordinates
    XImage* image = nullptr;
};

struct Channel
{
    int shift = 0, bits = 0;
};

Display* dpy = nullptr;
int screenNo = 0;
Visual* visual = nullptr;
int depth = 0;
Colormap colormap = 0;
::Window root = 0;
GC gc = nullptr;
LONG screenCy = 0;
Channel red, green, blue;
int epfd = -1;  // the X connection and the wake-up counter, as one fd
int kickFd = -1; // counts "Xlib holds events already read off the socket"
iconv_t toCodePage = (iconv_t)-1;
std::map<HWND, XWin> wins;
// X key codes held (for KC_PREVDOWN), with what each gave when pressed
struct HeldKey
{
    USHORT vk, ch;
};
std::map<unsigned, HeldKey> keysDown;
Time lastTime = CurrentTime;  // of the last key or button event
Cursor arrow = 0, hourglass = 0;
bool busyNow = false;

// The CLIPBOARD selection: a window of its own holds it, with the text it
// offers (in the process code page).
::Window selectionWindow = 0;
Atom atomClipboard = 0, atomTargets = 0, atomUtf8 = 0, atomText = 0, atomPaste = 0;
std::string offered;

// Xlib's own handler ends the process; here an error costs at most a frame.
int onXError(Display* d, XErrorEvent* e)
{
    // Focus on a window that is not viewable yet, or a request on a window
    // just destroyed: expected now and then, nothing to do about either.
    if (e->error_code == BadMatch || e->error_code == BadWindow)
        return 0;
    static bool said = false;
    if (!said)
    {
        said = true;
        char text[120];
        XGetErrorText(d, e->error_code, text, sizeof text);
        fprintf(stderr, "%s: X request %d failed: %s\n", os2host::moduleName().c_str(), (int)e->request_code,
                text);
    }
    return 0;
}

Channel channelOf(unsigned long mask)
{
    Channel c;
    while (mask && !(mask & 1))
    {
        mask >>= 1;
        c.shift++;
    }
    while (mask & 1)
    {
        mask >>= 1;
        c.bits++;
    }
    return c;
}

unsigned long scale(uint32_t v8, const Channel& c)
{
    unsigned long v = c.bits >= 8 ? (unsigned long)v8 << (c.bits - 8) : v8 >> (8 - c.bits);
    return v << c.shift;
}

unsigned long pixelOf(uint32_t rgb)
{
    return scale((rgb >> 16) & 0xFF, red) | scale((rgb >> 8) & 0xFF, green) | scale(rgb & 0xFF, blue);
}

XWin* winOf(HWND h)
{
    auto it = wins.find(h);
    return it == wins.end() ? nullptr : &it->second;
}

HWND hwndOf(::Window xw)
{
    for (auto& [h, w] : wins)
        if (w.xw == xw)
            return h;
    return 0;
}

// X counts y from the top of the screen, PM from the bottom.
int xLeft(const XWin& w) { return (int)(w.x + w.seen.xLeft); }
int xTop(const XWin& w) { return (int)(screenCy - (w.y + w.seen.yTop)); }
unsigned xWidth(const XWin& w) { return (unsigned)std::max<LONG>(w.seen.xRight - w.seen.xLeft, 1); }
unsigned xHeight(const XWin& w) { return (unsigned)std::max<LONG>(w.seen.yTop - w.seen.yBottom, 1); }

void place(XWin* w, const pm::Window* pw)
{
    w->x = pw->x;
    w->y = pw->y;
    w->seen = pm::visiblePart(pw);
}

void kickIfQueued()
{
    if (dpy && kickFd >= 0 && XEventsQueued(dpy, QueuedAlready) > 0)
    {
        uint64_t one = 1;
        if (::write(kickFd, &one, sizeof one) < 0)
            return; // the counter is already non-zero: the loop wakes anyway
    }
}

void focusActive()
{
    XWin* w = winOf(WinQueryActiveWindow(HWND_DESKTOP));
    if (w && w->mapped)
        XSetInputFocus(dpy, w->xw, RevertToParent, CurrentTime);
}

// Our windows in PM's stacking order; the front one is raised, the others
// go right below it, so that other programs' windows keep their places.
void restack()
{
    std::vector<::Window> order; // front first
    std::vector<HWND> tops = pm::topLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (XWin* w = winOf(*it); w && w->mapped)
            order.push_back(w->xw);
    if (order.empty())
        return;
    XRaiseWindow(dpy, order[0]);
    if (order.size() > 1)
        XRestackWindows(dpy, order.data(), (int)order.size());
}

void putRect(XWin& w, int x, int y, int cx, int cy)
{
    if (!w.image || !w.mapped)
        return;
    int right = std::min(x + cx, w.image->width), bottom = std::min(y + cy, w.image->height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (right > x && bottom > y)
        XPutImage(dpy, w.xw, gc, w.image, x, y, x, y, (unsigned)(right - x), (unsigned)(bottom - y));
}

// Maps or unmaps the window as PM's visibility and placement say: an X
// window cannot be empty, so a PM window without area on the screen stays
// unmapped.
void syncMapping(HWND h, XWin& w)
{
    bool want = w.wantShown && w.seen.xRight > w.seen.xLeft && w.seen.yTop > w.seen.yBottom;
    if (want == w.mapped)
        return;
    w.mapped = want;
    if (want)
    {
        XMapWindow(dpy, w.xw);
        restack();
        if (WinQueryActiveWindow(HWND_DESKTOP) == h)
            focusActive();
    }
    else
        XUnmapWindow(dpy, w.xw);
}

void flush()
{
    XFlush(dpy);
    kickIfQueued();
}

// ---- back-end entry points ----

bool init()
{
    dpy = XOpenDisplay(nullptr);
    if (!dpy)
    {
        const char* name = getenv("DISPLAY");
        fprintf(stderr, "%s: cannot open the X display \"%s\"; running without a display\n",
                os2host::moduleName().c_str(), name ? name : "");
        return false;
    }
    XSetErrorHandler(onXError);
    screenNo = DefaultScreen(dpy);
    root = RootWindow(dpy, screenNo);
    XVisualInfo vi{};
    if (DefaultVisual(dpy, screenNo)->c_class == TrueColor)
    {
        visual = DefaultVisual(dpy, screenNo);
        depth = DefaultDepth(dpy, screenNo);
        colormap = DefaultColormap(dpy, screenNo);
    }
    else if (XMatchVisualInfo(dpy, screenNo, 24, TrueColor, &vi) ||
             XMatchVisualInfo(dpy, screenNo, 16, TrueColor, &vi))
    {
        visual = vi.visual;
        depth = vi.depth;
        colormap = XCreateColormap(dpy, root, visual, AllocNone);
    }
    else
    {
        fprintf(stderr, "%s: the X display has no true-colour visual; running without a display\n",
                os2host::moduleName().c_str());
        XCloseDisplay(dpy);
        dpy = nullptr;
        return false;
    }
    red = channelOf(visual->red_mask);
    green = channelOf(visual->green_mask);
    blue = channelOf(visual->blue_mask);
    // Programs started from here must not inherit the connection.
    int xfd = ConnectionNumber(dpy);
    ::fcntl(xfd, F_SETFD, ::fcntl(xfd, F_GETFD) | FD_CLOEXEC);
    epfd = ::epoll_create1(EPOLL_CLOEXEC);
    kickFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = xfd;
    bool joined = epfd >= 0 && kickFd >= 0 && ::epoll_ctl(epfd, EPOLL_CTL_ADD, xfd, &ev) == 0;
    ev.data.fd = kickFd;
    if (!joined || ::epoll_ctl(epfd, EPOLL_CTL_ADD, kickFd, &ev) != 0)
    {
        // Without the pair the connection alone is watched; events Xlib has
        // already queued then wait for the loop's next wake-up.
        if (epfd >= 0)
            ::close(epfd);
        if (kickFd >= 0)
            ::close(kickFd);
        epfd = xfd;
        kickFd = -1;
    }
    XkbSetDetectableAutoRepeat(dpy, True, nullptr);
    // The screen PM programs see is the X screen.
    os2host::setScreenSize(DisplayWidth(dpy, screenNo), DisplayHeight(dpy, screenNo));
    screenCy = DisplayHeight(dpy, screenNo);
    int cp = os2host::settings().codePage;
    if (cp == 437 || cp == 850)
        toCodePage = iconv_open(("IBM" + std::to_string(cp)).c_str(), "ISO-8859-1");
    // PM's pointer is the arrow; the hourglass while the program is busy.
    arrow = XCreateFontCursor(dpy, XC_left_ptr);
    hourglass = XCreateFontCursor(dpy, XC_watch);
    selectionWindow = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    atomClipboard = XInternAtom(dpy, "CLIPBOARD", False);
    atomTargets = XInternAtom(dpy, "TARGETS", False);
    atomUtf8 = XInternAtom(dpy, "UTF8_STRING", False);
    atomText = XInternAtom(dpy, "TEXT", False);
    atomPaste = XInternAtom(dpy, "QM_PASTE", False);
    return true;
}

void windowCreated(HWND h)
{
    pm::Window* pw = pm::find(h);
    if (!pw || !dpy)
        return;
    XWin w;
    place(&w, pw);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixmap = None; // never cleared by the server: no flicker
    a.border_pixel = 0;
    a.colormap = colormap;
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | KeyPressMask |
                   KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    w.xw = XCreateWindow(dpy, root, xLeft(w), xTop(w), xWidth(w), xHeight(w), 0, depth, InputOutput, visual,
                         CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &a);
    std::string title = pw->text.empty() ? os2host::moduleName() : pw->text;
    XStoreName(dpy, w.xw, title.c_str());
    XClassHint hint{};
    std::string cls = os2host::moduleName();
    hint.res_name = cls.data();
    hint.res_class = cls.data();
    XSetClassHint(dpy, w.xw, &hint);
    XDefineCursor(dpy, w.xw, busyNow ? hourglass : arrow);
    // The GC must match the windows' depth, which may not be the root's.
    if (!gc)
        gc = XCreateGC(dpy, w.xw, 0, nullptr);
    wins[h] = w;
    flush();
}

void windowDestroyed(HWND h)
{
    XWin* w = winOf(h);
    if (!w)
        return;
    XDestroyWindow(dpy, w->xw);
    if (w->image)
        XDestroyImage(w->image);
    wins.erase(h);
    flush();
}

void windowShown(HWND h, bool shown)
{
    XWin* w = winOf(h);
    if (!w)
        return;
    w->wantShown = shown;
    syncMapping(h, *w);
    flush();
}

void windowMoved(HWND h, LONG, LONG, LONG, LONG)
{
    XWin* w = winOf(h);
    pm::Window* pw = pm::find(h);
    if (!w || !pw)
        return;
    place(w, pw);
    XMoveResizeWindow(dpy, w->xw, xLeft(*w), xTop(*w), xWidth(*w), xHeight(*w));
    syncMapping(h, *w);
    flush();
}

void windowStacked(HWND h)
{
    if (!winOf(h))
        return;
    restack();
    focusActive();
    flush();
}

XImage* newImage(LONG cx, LONG cy)
{
    XImage* img = XCreateImage(dpy, visual, (unsigned)depth, ZPixmap, 0, nullptr, (unsigned)cx,
                               (unsigned)cy, 32, 0);
    if (!img)
        return nullptr;
    img->data = (char*)calloc((size_t)img->bytes_per_line, (size_t)cy);
    if (!img->data)
    {
        XDestroyImage(img);
        return nullptr;
    }
    // Pixels are written in this machine's order; Xlib swaps for the server.
    img->byte_order = LSBFirst;
    return img;
}

void present(HWND h, const os2host::Surface& s, RECTL dirty)
{
    headlessBackend.present(h, s, dirty); // snapshots, when asked for
    XWin* w = winOf(h);
    if (!w || s.cx <= 0 || s.cy <= 0 || s.pels.size() < (size_t)s.cx * (size_t)s.cy)
        return;
    if (!w->image || w->image->width != s.cx || w->image->height != s.cy)
    {
        if (w->image)
            XDestroyImage(w->image);
        w->image = newImage(s.cx, s.cy);
        if (!w->image)
            return;
        dirty = RECTL{0, 0, s.cx, s.cy};
    }
    LONG x0 = std::max<LONG>(dirty.xLeft, 0), x1 = std::min<LONG>(dirty.xRight, s.cx);
    LONG y0 = std::max<LONG>(dirty.yBottom, 0), y1 = std::min<LONG>(dirty.yTop, s.cy);
    if (x1 <= x0 || y1 <= y0)
        return;
    XImage* img = w->image;
    bool fast = img->bits_per_pixel == 32;
    for (LONG y = y0; y < y1; y++)
    {
        const uint32_t* src = &s.pels[(size_t)y * (size_t)s.cx];
        int row = (int)(s.cy - 1 - y); // surface row 0 is the bottom row
        if (fast)
        {
            uint32_t* dst = (uint32_t*)(img->data + (size_t)row * (size_t)img->bytes_per_line);
            for (LONG x = x0; x < x1; x++)
                dst[x] = (uint32_t)pixelOf(src[x]);
        }
        else
            for (LONG x = x0; x < x1; x++)
                XPutPixel(img, (int)x, row, pixelOf(src[x]));
    }
    putRect(*w, (int)x0, (int)(s.cy - y1), (int)(x1 - x0), (int)(y1 - y0));
    flush();
}

int eventFd()
{
    if (!dpy)
        return -1;
    // The loop is about to sleep: send what is waiting, and wake it at once
    // when Xlib has already read events off the connection.
    flush();
    return epfd;
}

// ---- input ----

ULONG keyFlags(unsigned state)
{
    ULONG f = 0;
    if (state & ShiftMask)
        f |= KC_SHIFT;
    if (state & ControlMask)
        f |= KC_CTRL;
    if (state & Mod1Mask)
        f |= KC_ALT;
    return f;
}

// Button 1 and the pointer's moves with it held go to PM's input queue with
// the point on the screen; which window they reach is found when PM takes
// them, after what the events before them did.
void mouse(const XEvent& e)
{
    const bool motion = e.type == MotionNotify;
    const bool press = e.type == ButtonPress;
    if (!motion && e.xbutton.button != Button1)
        return;
    HWND top = hwndOf(e.xany.window);
    pm::Window* t = pm::find(top);
    if (!t)
        return;
    int rx = motion ? e.xmotion.x_root : e.xbutton.x_root, ry = motion ? e.xmotion.y_root : e.xbutton.y_root;
    unsigned state = motion ? e.xmotion.state : e.xbutton.state;
    lastTime = motion ? e.xmotion.time : e.xbutton.time;
    // The X input focus follows a click on a window that takes input.
    if (press && pm::enabledForInput(t))
        if (XWin* w = winOf(top); w && w->mapped)
            XSetInputFocus(dpy, w->xw, RevertToParent, CurrentTime);
    if (press)
        pm::noteInput(top, "user");
    pm::InputEvent ev;
    ev.kind = motion ? pm::InputEvent::Kind::Move : press ? pm::InputEvent::Kind::Down : pm::InputEvent::Kind::Up;
    ev.pt = POINTL{(LONG)rx, (LONG)(screenCy - 1 - ry)};
    ev.fs = keyFlags(state);
    ev.time = (ULONG)lastTime;
    ev.top = top;
    pm::queueInput(ev);
}

USHORT virtualKeyOf(KeySym ks)
{
    struct K
    {
        KeySym ks;
        USHORT vk;
    };
    static const K keys[] = {
        {XK_Tab, VK_TAB},          {XK_ISO_Left_Tab, VK_BACKTAB}, {XK_Return, VK_NEWLINE},
        {XK_KP_Enter, VK_ENTER},   {XK_Escape, VK_ESC},           {XK_space, VK_SPACE},
        {XK_BackSpace, VK_BACKSPACE}, {XK_Delete, VK_DELETE},     {XK_KP_Delete, VK_DELETE},
        {XK_Home, VK_HOME},        {XK_KP_Home, VK_HOME},         {XK_End, VK_END},
        {XK_KP_End, VK_END},       {XK_Left, VK_LEFT},            {XK_KP_Left, VK_LEFT},
        {XK_Right, VK_RIGHT},      {XK_KP_Right, VK_RIGHT},       {XK_Up, VK_UP},
        {XK_KP_Up, VK_UP},         {XK_Down, VK_DOWN},            {XK_KP_Down, VK_DOWN},
        {XK_Prior, VK_PAGEUP},     {XK_Next, VK_PAGEDOWN},        {XK_Insert, VK_INSERT},
        {XK_KP_Insert, VK_INSERT}, {XK_Shift_L, VK_SHIFT},        {XK_Shift_R, VK_SHIFT},
        {XK_Control_L, VK_CTRL},   {XK_Control_R, VK_CTRL},       {XK_Alt_L, VK_ALT},
        {XK_Alt_R, VK_ALT},
    };
    for (const K& k : keys)
        if (k.ks == ks)
            return k.vk;
    return 0;
}

// A Latin-1 character of the keyboard in the process's code page (0 when
// the code page has none for it).
USHORT charInCodePage(unsigned char c)
{
    if (c < 0x80)
        return c;
    if (toCodePage == (iconv_t)-1)
        return 0;
    char in = (char)c, out[4];
    char* ip = &in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    iconv(toCodePage, nullptr, nullptr, nullptr, nullptr);
    if (iconv(toCodePage, &ip, &il, &op, &ol) == (size_t)-1 || op - out != 1)
        return 0;
    return (unsigned char)out[0];
}

void key(XEvent& e)
{
    const bool up = e.type == KeyRelease;
    char buf[8];
    KeySym ks = 0;
    int n = XLookupString(&e.xkey, buf, sizeof buf, &ks, nullptr);
    USHORT vk = virtualKeyOf(ks);
    USHORT ch = 0;
    if (n == 1)
        ch = charInCodePage((unsigned char)buf[0]);
    if (vk == VK_DELETE || vk == VK_BACKTAB)
        ch = 0;
    // Ctrl+letter is the letter with KC_CTRL, not an ASCII control code.
    if ((e.xkey.state & ControlMask) && ch && ch < 0x20 && ks >= 0x20 && ks < 0x7F)
        ch = (USHORT)ks;
    unsigned code = e.xkey.keycode;
    auto held = keysDown.find(code);
    // A key code lent for one character (as xdotool does) may mean nothing
    // again by the time its release is read: it comes up as it went down.
    if (up && !vk && !ch && held != keysDown.end())
    {
        vk = held->second.vk;
        ch = held->second.ch;
    }
    if (!vk && !ch)
        return;
    ULONG fs = keyFlags(e.xkey.state) | KC_SCANCODE | (vk ? KC_VIRTUALKEY : 0) | (ch ? KC_CHAR : 0);
    if (up)
    {
        fs |= KC_KEYUP | KC_PREVDOWN;
        if (held != keysDown.end())
            keysDown.erase(held);
    }
    else
    {
        if (held != keysDown.end())
            fs |= KC_PREVDOWN; // held down: the keyboard repeats it
        keysDown[code] = HeldKey{vk, ch};
        pm::noteInput(WinQueryActiveWindow(HWND_DESKTOP), "user");
    }
    lastTime = e.xkey.time;
    // The key is read now, while the keyboard's mapping is the one it was
    // typed with; the window it goes to is found when PM takes it.
    pm::InputEvent ev;
    ev.kind = pm::InputEvent::Kind::Key;
    ev.fs = fs;
    ev.ch = ch;
    ev.vk = vk;
    ev.scan = code >= 8 ? (USHORT)(code - 8) : 0;
    ev.time = (ULONG)e.xkey.time;
    pm::queueInput(ev);
}

// ---- the clipboard ----

// `text` from one character set to another; what the other has no
// character for becomes a question mark.
std::string convert(const std::string& text, const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1)
    {
        std::string ascii;
        for (unsigned char c : text)
            ascii += c < 0x80 ? (char)c : '?';
        return ascii;
    }
    std::string out;
    char* in = const_cast<char*>(text.data());
    size_t left = text.size();
    while (left > 0)
    {
        char buf[256];
        char* op = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &in, &left, &op, &room);
        out.append(buf, (size_t)(op - buf));
        if (r == (size_t)-1 && errno != E2BIG)
        {
            // An unknown or cut character: one byte goes, a question mark comes.
            out += '?';
            in++;
            left--;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::string codePageName()
{
    int cp = os2host::settings().codePage;
    return cp == 437 || cp == 850 ? "IBM" + std::to_string(cp) : "CP" + std::to_string(cp);
}

void answerSelectionRequest(const XSelectionRequestEvent& rq)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = rq.display;
    reply.requestor = rq.requestor;
    reply.selection = rq.selection;
    reply.target = rq.target;
    reply.time = rq.time;
    reply.property = None;
    Atom property = rq.property != None ? rq.property : rq.target; // an old client names none
    if (rq.owner == selectionWindow && rq.selection == atomClipboard)
    {
        if (rq.target == atomTargets)
        {
            Atom targets[] = {atomTargets, atomUtf8, XA_STRING, atomText};
            XChangeProperty(dpy, rq.requestor, property, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char*)targets, 4);
            reply.property = property;
        }
        else if (rq.target == atomUtf8 || rq.target == XA_STRING || rq.target == atomText)
        {
            bool utf8 = rq.target == atomUtf8;
            std::string text = convert(offered, utf8 ? "UTF-8" : "ISO-8859-1", codePageName().c_str());
            XChangeProperty(dpy, rq.requestor, property, utf8 ? atomUtf8 : XA_STRING, 8, PropModeReplace,
                            (const unsigned char*)text.data(), (int)text.size());
            reply.property = property;
        }
    }
    XSendEvent(dpy, rq.requestor, False, NoEventMask, (XEvent*)&reply);
    XFlush(dpy);
}

void clipboardPut(const std::string& text)
{
    if (!dpy)
        return;
    offered = text;
    XSetSelectionOwner(dpy, atomClipboard, selectionWindow, lastTime);
    flush();
}

// Asks the owner of CLIPBOARD for its text as `target` and waits a moment
// for the answer; other events stay queued for the loop.
bool requestSelection(Atom target, std::string* text)
{
    XDeleteProperty(dpy, selectionWindow, atomPaste);
    XConvertSelection(dpy, atomClipboard, target, atomPaste, selectionWindow, lastTime);
    XFlush(dpy);
    XEvent e;
    for (int waited = 0; !XCheckTypedWindowEvent(dpy, selectionWindow, SelectionNotify, &e); waited += 20)
    {
        if (waited >= 2000)
            return false; // an owner that does not answer
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&p, 1, 20);
        XEventsQueued(dpy, QueuedAfterReading);
    }
    kickIfQueued();
    if (e.xselection.property == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, selectionWindow, atomPaste, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success)
        return false;
    bool ok = data && format == 8 && (type == atomUtf8 || type == XA_STRING);
    if (ok)
        *text = convert(std::string((const char*)data, count), codePageName().c_str(),
                        type == atomUtf8 ? "UTF-8" : "ISO-8859-1");
    if (data)
        XFree(data);
    return ok;
}

bool clipboardGet(std::string* text)
{
    if (!dpy)
        return false;
    ::Window owner = XGetSelectionOwner(dpy, atomClipboard);
    if (owner == None)
        return false; // nothing on the screen's clipboard: the machine's counts
    if (owner == selectionWindow)
    {
        *text = offered;
        return true;
    }
    return requestSelection(atomUtf8, text) || requestSelection(XA_STRING, text);
}

// The hourglass on every window of the program, or the arrow again.
void busy(bool on)
{
    if (!dpy || busyNow == on)
        return;
    busyNow = on;
    for (auto& [h, w] : wins)
        XDefineCursor(dpy, w.xw, on ? hourglass : arrow);
    flush();
}

void alarm(ULONG)
{
    if (!dpy)
        return;
    XBell(dpy, 0);
    flush();
}

void handle(XEvent& e)
{
    switch (e.type)
    {
    case Expose:
        if (XWin* w = winOf(hwndOf(e.xexpose.window)))
            putRect(*w, e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height);
        break;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
        mouse(e);
        break;
    case KeyPress:
    case KeyRelease:
        key(e);
        break;
    case MapNotify:
        if (hwndOf(e.xmap.window) == WinQueryActiveWindow(HWND_DESKTOP))
            focusActive();
        break;
    case FocusOut:
        keysDown.clear(); // what is let go elsewhere is not seen here
        break;
    case MappingNotify:
        XRefreshKeyboardMapping(&e.xmapping);
        break;
    case SelectionRequest:
        answerSelectionRequest(e.xselectionrequest);
        break;
    case SelectionClear:
        if (e.xselectionclear.window == selectionWindow)
            offered.clear(); // someone else's text is on the clipboard now
        break;
    }
}

// A window procedure may run a modal loop while an event is handled (a
// message box on activation); that loop pumps from here again, in order.
void pumpEvents()
{
    if (!dpy)
        return;
    uint64_t count;
    if (kickFd >= 0 && ::read(kickFd, &count, sizeof count) < 0)
        count = 0; // nothing was counted
    while (XPending(dpy) > 0)
    {
        XEvent e;
        XNextEvent(dpy, &e);
        handle(e);
    }
    XFlush(dpy);
}

// The user is at the screen; an input script, when there is one, still
// plays its lines (and ends a run that nobody attends).
bool idle(Waiting what, HWND hwnd)
{
    if (os2host::settings().input.empty())
        return false;
    return headlessBackend.idle(what, hwnd);
}

} // namespace

const Backend x11Backend = {
    "x11",     init,     windowCreated, windowDestroyed, windowShown, windowMoved, windowStacked,
    present,   eventFd,  pumpEvents,    idle,          clipboardPut,    clipboardGet, busy,
    alarm,
};

} // namespace display
