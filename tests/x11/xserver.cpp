/*
 * Runs a private Xvfb server for the display tests and gives them the means to look at it and act
 * on it. A successful start() leaves a server process and one Xlib connection, which the
 * screenshot, window, keyboard, clipboard and pointer calls share until stop() ends both. Work
 * that Xlib does not do here, such as PNG conversion and xdotool input, goes to child processes
 * through runCommand(). Calls that change the server end with XSync, so that it has processed the
 * change before the test goes on. ClipboardOwner stands apart: it plays a second client, with its
 * own connection and thread.
 */
#include "xserver.h"

#include "test_tools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#ifdef QM_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif
#ifdef QM_HAVE_XFIXES
#include <X11/extensions/Xfixes.h>
#endif

extern char** environ;

namespace qmtest
{
namespace
{
Display* asDisplay(void* p) { return static_cast<Display*>(p); }

// A window listed a moment ago may be gone by the time it is asked about:
// its requests then fail, and the default handler would end the test.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Waits for a child to end until `deadline`; kills it after that.
int reap(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    // Polls every 5 ms, since waitpid itself takes no timeout. The result is the exit status, or
    // -1 if the child died from a signal, could not be waited for or ran past the deadline.
    for (;;)
    {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0)
            return -1;
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon, and it collects the child
            // so that no zombie is left.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Counts the zero bits below a colour mask, which is how far a channel must move right to start at
// bit 0: 0xff0000 gives 16, 0xff00 gives 8. A zero mask gives 0 instead of looping for ever.
int channelShift(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1))
    {
        mask >>= 1;
        s++;
    }
    return s;
}
} // namespace

// Runs a program found on PATH and waits for it. Returns its exit status, 127 if it could not be
// executed, and -1 if fork failed, a signal ended it or the timeout passed.
int runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
               std::chrono::milliseconds timeout)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        env.emplace_back(*e);
    for (const std::string& kv : extraEnv)
    {
        // Entries have the form NAME=value. The key keeps its '=' so that DISPLAY=:5 replaces
        // DISPLAY=:0 but leaves a variable such as DISPLAY_NAME alone.
        std::string key = kv.substr(0, kv.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.rfind(key, 0) == 0; });
        env.push_back(kv);
    }
    // The pointer arrays refer into argCopy and env, so neither vector may change once they are
    // filled. All of this is built before fork because the child of a threaded process should not
    // allocate memory.
    std::vector<char*> args, envp;
    std::vector<std::string> argCopy = argv;
    for (std::string& a : argCopy)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        execvpe(args[0], args.data(), envp.data());
        // _exit skips the parent's atexit handlers and stdio buffers, which the child has only as
        // copies; exit could print buffered output twice.
        _exit(127);
    }
    return reap(pid, std::chrono::steady_clock::now() + timeout);
}

XServer::~XServer() { stop(); }

// Starts the server, waits for its display number, connects and paints the root. The screen
// argument is the size alone, such as 1024x768, because the depth x24 is appended. On failure it
// fills *error and returns false.
bool XServer::start(std::string* error, uint32_t rootColour, const std::string& screen)
{
    if (!onPath("Xvfb"))
    {
        *error = "Xvfb is not installed (Debian package xvfb)";
        return false;
    }
    // Both pipe ends close on exec. The child hands Xvfb a dup of the write end, because a
    // duplicated descriptor does not inherit that flag.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
        *error = "pipe failed";
        return false;
    }
    pid_t pid = fork();
    if (pid == 0)
    {
        // Xvfb picks a free display number and writes it here once it
        // accepts connections.
        int out = dup(fds[1]);
        std::string fd = std::to_string(out);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // Without -noreset the server would reset when its last client disconnects, and the root
        // background would be lost.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", (screen + "x24").c_str(), "-nolisten", "tcp",
               "-noreset", (char*)nullptr);
        _exit(127);
    }
    // The parent must drop its write end, or read would never report end of file if Xvfb exits
    // early.
    close(fds[1]);
    pid_ = pid;
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        pollfd p{fds[0], POLLIN, 0};
        // The 100 ms limit brings the loop back to its deadline check even when nothing arrives.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        // The number may come in pieces, so text is collected until the newline. "99\n" then
        // becomes the display name ":99".
        number.append(buf, (size_t)n);
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
    {
        *error = "Xvfb did not report a display within 15 s";
        stop();
        return false;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    Display* d = XOpenDisplay(display_.c_str());
    if (!d)
    {
        *error = "cannot connect to Xvfb on " + display_;
        stop();
        return false;
    }
    dpy_ = d;
    width_ = DisplayWidth(d, DefaultScreen(d));
    height_ = DisplayHeight(d, DefaultScreen(d));
    rootColour_ = rootColour;
    Window root = DefaultRootWindow(d);
    // paintedBox() tells windows from the root by colour, so the root needs one known colour.
    // Setting the background alone changes no pixels; XClearWindow does the painting.
    XSetWindowBackground(d, root, rootColour);
    XClearWindow(d, root);
    XSync(d, False);
    return true;
}

void XServer::stop()
{
    // The connection is closed while the server still runs, because Xlib ends the whole process
    // when it finds a connection broken. Resetting both members lets stop() run again, as it does
    // when start() fails and the destructor follows.
    if (dpy_)
    {
        XCloseDisplay(asDisplay(dpy_));
        dpy_ = nullptr;
    }
    if (pid_ > 0)
    {
        kill(pid_, SIGTERM);
        reap(pid_, std::chrono::steady_clock::now() + std::chrono::seconds(5));
        pid_ = -1;
    }
}

// Copies the root window into rows of 0xRRGGBB values, top row first. The masks come from the
// image, so the server's channel order does not matter as long as each channel has 8 bits. Without
// a connection or an image the Shot is returned as constructed.
Shot XServer::shot() const
{
    Shot s;
    Display* d = asDisplay(dpy_);
    if (!d)
        return s;
    XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, (unsigned)width_, (unsigned)height_, AllPlanes, ZPixmap);
    if (!img)
        return s;
    int rs = channelShift(img->red_mask), gs = channelShift(img->green_mask), bs = channelShift(img->blue_mask);
    s.cx = width_;
    s.cy = height_;
    s.pels.resize((size_t)width_ * (size_t)height_);
    for (int y = 0; y < height_; y++)
        for (int x = 0; x < width_; x++)
        {
            unsigned long p = XGetPixel(img, x, y);
            s.pels[(size_t)y * (size_t)width_ + (size_t)x] =
                (uint32_t)(((p & img->red_mask) >> rs) << 16 | ((p & img->green_mask) >> gs) << 8 |
                           ((p & img->blue_mask) >> bs));
        }
    XDestroyImage(img);
    return s;
}

// Takes the picture with xwd and converts it with convert, so both programs must be on PATH. The
// intermediate dump is removed whether or not the conversion worked.
bool XServer::savePng(const std::string& path) const
{
    std::string xwd = path + ".xwd";
    if (runCommand({"xwd", "-root", "-silent", "-display", display_, "-out", xwd}) != 0)
        return false;
    int rc = runCommand({"convert", "xwd:" + xwd, "png:" + path});
    unlink(xwd.c_str());
    return rc == 0;
}

XRect XServer::paintedBox(const Shot& s, uint32_t rootColour)
{
    // The box starts inside out, so the first differing pixel sets all four edges. If x1 is still
    // -1 at the end, nothing was painted.
    int x0 = s.cx, y0 = s.cy, x1 = -1, y1 = -1;
    for (int y = 0; y < s.cy; y++)
        for (int x = 0; x < s.cx; x++)
            if (s.at(x, y) != rootColour)
            {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return XRect{};
    // The edges are inclusive, hence the + 1: columns 100 to 399 and rows 200 to 349 give {100,
    // 200, 300, 150}.
    return XRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Lists the root's children in the order XQueryTree gives them, bottom of the stack first.
// Unmapped windows are included with viewable false.
std::vector<XTopWindow> XServer::topWindows() const
{
    std::vector<XTopWindow> out;
    Display* d = asDisplay(dpy_);
    if (!d)
        return out;
    Window rootRet, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &rootRet, &parent, &kids, &n))
        return out;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    for (unsigned i = 0; i < n; i++)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, kids[i], &a))
            continue;
        XTopWindow w;
        w.id = kids[i];
        w.rect = XRect{a.x, a.y, a.width, a.height};
        w.viewable = a.map_state == IsViewable;
        w.overrideRedirect = a.override_redirect;
        XClassHint hint{};
        if (XGetClassHint(d, kids[i], &hint))
        {
            w.resClass = hint.res_class ? hint.res_class : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        out.push_back(w);
    }
    // Any error still on its way must arrive while ignoreXError is installed, so the sync comes
    // before the old handler returns.
    XSync(d, False);
    XSetErrorHandler(previous);
    if (kids)
        XFree(kids);
    return out;
}

// Puts a plain window of one colour on top of the others and returns its id for uncover(), or 0
// without a connection. Override-redirect keeps a window manager from moving or decorating it.
unsigned long XServer::cover(const XRect& r, uint32_t colour)
{
    Display* d = asDisplay(dpy_);
    if (!d)
        return 0;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = colour;
    Window w = XCreateWindow(d, DefaultRootWindow(d), r.x, r.y, (unsigned)r.cx, (unsigned)r.cy, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, w);
    XSync(d, False);
    return w;
}

void XServer::uncover(unsigned long window)
{
    if (Display* d = asDisplay(dpy_))
    {
        XDestroyWindow(d, window);
        XSync(d, False);
    }
}

// Binds a keysym to an unused key code, so that fakeKey() can type a character the keyboard map
// lacks. Returns 0 if no code is free or XTEST was not built in. The caller gives the code back
// with returnKeyCode().
unsigned XServer::lendKeyCode(unsigned long keysym) const
{
#ifdef QM_HAVE_XTEST
    Display* d = asDisplay(dpy_);
    if (!d)
        return 0;
    int low = 0, high = 0, per = 0;
    XDisplayKeycodes(d, &low, &high);
    KeySym* map = XGetKeyboardMapping(d, (KeyCode)low, high - low + 1, &per);
    unsigned spare = 0;
    for (int code = high; code >= low && !spare; code--)
    {
        bool empty = true;
        // The map holds per keysyms for each code, starting at low. With low 8 and per 7, code 10
        // begins at index 14.
        for (int k = 0; k < per; k++)
            empty = empty && map[(code - low) * per + k] == NoSymbol;
        if (empty)
            spare = (unsigned)code;
    }
    XFree(map);
    if (spare)
    {
        // The unshifted and shifted places get the same keysym, so the state of Shift does not
        // change what is typed.
        KeySym both[2] = {keysym, keysym};
        XChangeKeyboardMapping(d, (int)spare, 2, both, 1);
        XSync(d, False);
    }
    return spare;
#else
    (void)keysym;
    return 0;
#endif
}

void XServer::fakeKey(unsigned code, bool down) const
{
#ifdef QM_HAVE_XTEST
    if (Display* d = asDisplay(dpy_))
    {
        XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
        XSync(d, False);
    }
#else
    (void)code;
    (void)down;
#endif
}

void XServer::returnKeyCode(unsigned code) const
{
    if (Display* d = asDisplay(dpy_))
    {
        // With NoSymbol in both places the code counts as empty again, and lendKeyCode() can find
        // it.
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(d, (int)code, 2, none, 1);
        XSync(d, False);
    }
}

int XServer::xdotool(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv, {"DISPLAY=" + display_});
}

// Asks the clipboard's owner for its text as UTF-8. The result is empty if there is no connection,
// no answer within 3 s, a refusal or no text.
std::string XServer::clipboardText() const
{
    Display* d = asDisplay(dpy_);
    if (!d)
        return "";
    // The owner delivers the text as a property on a window of the requestor, so one is created
    // for that purpose and never mapped.
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False),
         prop = XInternAtom(d, "QMTEST_PASTE", False);
    XConvertSelection(d, clipboard, utf8, prop, w, CurrentTime);
    XFlush(d);
    std::string text;
    XEvent e;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!XCheckTypedWindowEvent(d, w, SelectionNotify, &e))
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            XDestroyWindow(d, w);
            return "";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        XSync(d, False);
    }
    // A property of None means that the conversion was refused or the clipboard has no owner.
    if (e.xselection.property != None)
    {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so up to 262144 bytes are read. True deletes the
        // property once it has been read to the end.
        if (XGetWindowProperty(d, w, prop, 0, 1 << 16, True, AnyPropertyType, &type, &format, &n, &after, &data) ==
                Success &&
            data)
        {
            text.assign((const char*)data, n);
            XFree(data);
        }
    }
    XDestroyWindow(d, w);
    XSync(d, False);
    return text;
}

// Returns width, height and then the pixels row by row, so two cursors can be compared as plain
// vectors. It is empty if XFixes is absent or gives no image.
std::vector<uint32_t> XServer::pointerImage() const
{
    std::vector<uint32_t> out;
#ifdef QM_HAVE_XFIXES
    Display* d = asDisplay(dpy_);
    int ev, err;
    if (!d || !XFixesQueryExtension(d, &ev, &err))
        return out;
    XFixesCursorImage* img = XFixesGetCursorImage(d);
    if (!img)
        return out;
    out.push_back(img->width);
    out.push_back(img->height);
    // XFixes stores each 32-bit pixel in an unsigned long, which is 64 bits wide on many systems,
    // so the pixels are narrowed one at a time and not copied as a block.
    for (size_t i = 0; i < (size_t)img->width * img->height; i++)
        out.push_back((uint32_t)img->pixels[i]);
    XFree(img);
#endif
    return out;
}

// Shows a standard cursor over a temporary window at the given place and captures it with
// pointerImage(), as a reference to compare against. The pointer is left at the middle of that
// place.
std::vector<uint32_t> XServer::fontCursorImage(unsigned shape, const XRect& where) const
{
    std::vector<uint32_t> out;
#ifdef QM_HAVE_XFIXES
    Display* d = asDisplay(dpy_);
    if (!d)
        return out;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0x808080;
    Window w = XCreateWindow(d, DefaultRootWindow(d), where.x, where.y, (unsigned)where.cx, (unsigned)where.cy, 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    Cursor c = XCreateFontCursor(d, shape);
    XDefineCursor(d, w, c);
    XMapRaised(d, w);
    XWarpPointer(d, None, w, 0, 0, 0, 0, where.cx / 2, where.cy / 2);
    XSync(d, False);
    // The pause gives the server time to switch the displayed cursor after the warp.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    out = pointerImage();
    XDestroyWindow(d, w);
    XFreeCursor(d, c);
    XSync(d, False);
#else
    (void)shape;
    (void)where;
#endif
    return out;
}

ClipboardOwner::ClipboardOwner(const std::string& display, const std::string& utf8)
{
    // The thread holds a reference to this local, so the constructor must not return before it is
    // set. The thread sets it last on both paths, after owning_, and does not touch it again.
    std::atomic<bool> started{false};
    thread_ = std::thread([this, display, utf8, &started] {
        Display* d = XOpenDisplay(display.c_str());
        if (!d)
        {
            started = true;
            return;
        }
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        Atom clipboard = XInternAtom(d, "CLIPBOARD", False), utf8Atom = XInternAtom(d, "UTF8_STRING", False),
             targets = XInternAtom(d, "TARGETS", False);
        XSetSelectionOwner(d, clipboard, w, CurrentTime);
        XSync(d, False);
        // Reading the owner back shows whether the claim took effect, since XSetSelectionOwner
        // itself reports nothing.
        owning_ = XGetSelectionOwner(d, clipboard) == w;
        started = true;
        while (!stop_)
        {
            while (XPending(d) > 0)
            {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != SelectionRequest)
                    continue;
                const XSelectionRequestEvent& rq = e.xselectionrequest;
                XSelectionEvent reply{};
                reply.type = SelectionNotify;
                reply.requestor = rq.requestor;
                reply.selection = rq.selection;
                reply.target = rq.target;
                reply.time = rq.time;
                // None tells the requestor that the target is not supported. It is replaced only
                // after data has been written to the requestor's property.
                reply.property = None;
                if (rq.target == targets)
                {
                    Atom list[] = {targets, utf8Atom, XA_STRING};
                    XChangeProperty(d, rq.requestor, rq.property, XA_ATOM, 32, PropModeReplace,
                                    (const unsigned char*)list, 3);
                    reply.property = rq.property;
                }
                else if (rq.target == utf8Atom || rq.target == XA_STRING)
                {
                    XChangeProperty(d, rq.requestor, rq.property, rq.target, 8, PropModeReplace,
                                    (const unsigned char*)utf8.data(), (int)utf8.size());
                    reply.property = rq.property;
                }
                // The reply is sent even for a refusal; otherwise the requestor would wait until
                // its own timeout.
                XSendEvent(d, rq.requestor, False, NoEventMask, (XEvent*)&reply);
                XFlush(d);
            }
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            // XPending has emptied Xlib's queue before this wait, so no event is left there unseen
            // by poll. The 20 ms limit bounds how long the destructor waits for stop_ to be
            // noticed.
            poll(&p, 1, 20);
        }
        XCloseDisplay(d);
    });
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Stopping the thread closes its connection, which destroys its window and so gives up the
// clipboard. The join must finish before the members the thread uses go away.
ClipboardOwner::~ClipboardOwner()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

} // namespace qmtest
