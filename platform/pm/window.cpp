// Window classes, the window table, creation and destruction, positions,
// visibility, activation, focus, enabling, capture, texts and window words.
#include <algorithm>
#include <cstring>
#include <map>
#include <unistd.h>

#include "display.h"
#include "pm_internal.h"

namespace pm
{
namespace
{
// Owns every window; erasing an entry frees it. Code elsewhere keeps handles and calls find,
// because any message sent may destroy a window and leave a pointer to it dangling.
std::map<HWND, std::unique_ptr<Window>> windows;
// A map leaves its entries in place as it grows, so the class pointers held by windows stay valid
// when more classes are registered.
std::map<std::string, WindowClass> classes; // registered by name
// Indexed by class number. Slot 0 is not used, and a slot without a procedure counts as undefined.
WindowClass predefined[10];
ULONG nextIndex = 0;
// A top-level window, or 0 for none. WinSetActiveWindow keeps it at the end of desktopChildren,
// the front of the screen.
HWND activeWindow = 0;
HWND focusWindow = 0;
HWND captureWindow = 0;
std::vector<HWND> desktopChildren; // bottom first

// Handles carry the process in their high half so that windows of different
// processes of one machine never share a number (the journal shows them side
// by side).
HWND newHandle()
{
    // The high half runs from 1 to 0x7FFF, so it is never zero. Process 40000 gives 40000 % 32767
    // + 1 = 7234, or 0x1C42, and its first window is 0x1C420001.
    static const ULONG base = ((ULONG)::getpid() % 0x7FFFu + 1u) << 16;
    for (;;)
    {
        // The counter runs on through 0xFFFF before it wraps, so the number of a destroyed window
        // is not given out again soon. After a wrap, 0 and numbers in use are skipped.
        nextIndex = (nextIndex + 1) & 0xFFFFu;
        if (nextIndex == 0)
            continue;
        HWND h = base | nextIndex;
        if (!windows.count(h))
            return h;
    }
}

// The list in which a child of `parent` is stacked, or null if that is neither the desktop nor a
// window. The pointer reaches into the parent and must not outlive it.
std::vector<HWND>* childListOf(HWND parent)
{
    if (parent == HWND_DESKTOP)
        return &desktopChildren;
    Window* p = find(parent);
    return p ? &p->children : nullptr;
}

const char* predefinedName(ULONG n)
{
    switch (n)
    {
    case kClsFrame: return "WC_FRAME";
    case kClsCombo: return "WC_COMBOBOX";
    case kClsButton: return "WC_BUTTON";
    case kClsStatic: return "WC_STATIC";
    case kClsEntry: return "WC_ENTRYFIELD";
    }
    return "";
}

// A predefined class is passed as a number dressed up as a pointer: 0xFFFF0003 means class 3. That
// test must come first, since such a value cannot be read as a string.
const WindowClass* lookUpClass(PCSZ name)
{
    uintptr_t v = (uintptr_t)name;
    if ((v >> 16) == 0xFFFFu)
        return predefinedClass((ULONG)(v & 0xFFFF));
    if (!name)
        return nullptr;
    auto it = classes.find(name);
    return it == classes.end() ? nullptr : &it->second;
}

// Each record is a 4 byte id, a 4 byte length and the value, so a 5 byte value takes 13 bytes. A
// record that would run past the end stops the reading; those before it are kept.
void parsePresParams(PVOID pp, std::vector<os2host::PresParam>* out)
{
    if (!pp)
        return;
    const PRESPARAMS* p = (const PRESPARAMS*)pp;
    const BYTE* at = (const BYTE*)p->aparam;
    const BYTE* end = at + p->cb;
    while (at + 8 <= end)
    {
        ULONG id, cb;
        // Copied out rather than read through a pointer, because a value of odd length leaves the
        // next record unaligned.
        memcpy(&id, at, 4);
        memcpy(&cb, at + 4, 4);
        if (at + 8 + cb > end)
            break;
        os2host::PresParam v;
        v.id = id;
        v.value.assign((const char*)at + 8, cb);
        out->push_back(v);
        at += 8 + cb;
    }
}

void sendActivate(HWND h, bool on)
{
    if (find(h))
        WinSendMsg(h, WM_ACTIVATE, MPFROMSHORT(on ? 1 : 0), MPFROMHWND(h));
}

} // namespace

const WindowClass* predefinedClass(ULONG number)
{
    if (number == 0 || number >= 10)
        return nullptr;
    return predefined[number].proc ? &predefined[number] : nullptr;
}

// The number indexes the table directly, so it must lie between 1 and 9; predefinedClass refuses
// 0.
void definePredefined(ULONG number, PFNWP proc, ULONG style)
{
    predefined[number].name = predefinedName(number);
    predefined[number].proc = proc;
    predefined[number].style = style;
    predefined[number].number = number;
}

// Turned on around a WinCreateWindow call by callers that write the creation entry themselves,
// once they know what the window should be called.
bool deferCreateJournal = false;

// Null for handles that are not in the table, the desktop's included. A window being destroyed is
// still found until its entry is erased, so its procedure can work during WM_DESTROY.
Window* find(HWND hwnd)
{
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

bool isTopLevel(const Window* w) { return w && w->parent == HWND_DESKTOP; }

// A top-level window is its own answer.
Window* topLevelOf(Window* w)
{
    while (w && w->parent != HWND_DESKTOP)
    {
        Window* p = find(w->parent);
        if (!p)
            return nullptr; // object windows have no screen
        w = p;
    }
    return w;
}

// Returned as a copy, so callers may destroy or restack windows while they walk it.
std::vector<HWND> topLevelWindows() { return desktopChildren; }

// A window counts as within itself; null is within nothing.
bool within(const Window* w, HWND ancestor)
{
    for (; w; w = find(w->parent))
        if (w->hwnd == ancestor)
            return true;
    return false;
}

ULONG classNumberOf(const Window* w) { return w && w->cls ? w->cls->number : 0; }
bool isFrame(const Window* w) { return classNumberOf(w) == kClsFrame; }

// Adds the offsets up to, but not including, the top-level window: a child at 10,20 in a client at
// 4,4 gives 14,24.
POINTL originInTop(const Window* w)
{
    POINTL p{0, 0};
    while (w && w->parent != HWND_DESKTOP)
    {
        p.x += w->x;
        p.y += w->y;
        w = find(w->parent);
    }
    return p;
}

// One hidden ancestor hides everything below it, though the flags of the descendants stay set.
// Object windows never reach the desktop and so count as not visible.
bool visibleOnScreen(const Window* w)
{
    while (w)
    {
        if (!(w->style & WS_VISIBLE))
            return false;
        if (w->parent == HWND_DESKTOP)
            return true;
        w = find(w->parent);
    }
    return false;
}

// Looks at all ancestors, unlike WinIsWindowEnabled. That is how disabling the owner of a message
// box shuts out its controls too, without touching their own flags.
bool enabledForInput(const Window* w)
{
    while (w)
    {
        if (w->style & WS_DISABLED)
            return false;
        if (w->parent == HWND_DESKTOP)
            return true;
        w = find(w->parent);
    }
    return false;
}

// Writes nothing for children. The name comes from the dialog state first, then from the client's
// class of a standard window, and last from the window's own class.
void journalWindow(const char* action, const Window* w)
{
    if (!os2host::journalOn() || !isTopLevel(w))
        return;
    os2host::JsonFields f;
    f.add("action", action).add("handle", (int64_t)w->hwnd);
    if (w->dialog && !w->dialog->isMessageBox)
        f.add("template", (int64_t)w->dialog->templateId);
    else if (w->dialog)
        f.add("class", "msgbox");
    else if (!w->journalClass.empty())
        f.add("class", std::string_view(w->journalClass));
    else
        f.add("class", w->cls ? std::string_view(w->cls->name) : std::string_view());
    f.add("x", (int64_t)w->x).add("y", (int64_t)w->y).add("cx", (int64_t)w->cx).add("cy", (int64_t)w->cy);
    os2host::journal("window", f);
}

// The first border kind that matches wins: dialog, sizing, plain. With a dialog border of 4 and a
// title bar of 20 the insets are 4 left, right and below, and 24 on top.
void frameInsets(const Window* w, LONG* l, LONG* b, LONG* r, LONG* t)
{
    LONG bx = 0, by = 0, title = 0;
    ULONG fcf = w->frameFlags;
    if ((fcf & FCF_DLGBORDER) || (w->style & FS_DLGBORDER))
    {
        bx = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
        by = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    }
    else if ((fcf & FCF_SIZEBORDER) || (w->style & FS_SIZEBORDER))
        bx = by = 4;
    else if ((fcf & FCF_BORDER) || (w->style & FS_BORDER))
        bx = by = 1;
    if (fcf & (FCF_TITLEBAR | FCF_SYSMENU))
        title = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    *l = bx;
    *r = bx;
    *b = by;
    *t = by + title;
}

// Places the client of a frame inside its borders and title bar.
static void layoutFrame(Window* f)
{
    HWND client = WinWindowFromID(f->hwnd, FID_CLIENT);
    if (!client)
        return;
    LONG l, b, r, t;
    frameInsets(f, &l, &b, &r, &t);
    // A 200 by 100 frame with the insets 4, 4, 4 and 24 gives its client 192 by 72 at 4,4. A frame
    // smaller than its borders gives 0, not a negative size.
    WinSetWindowPos(client, 0, l, b, std::max(0, f->cx - l - r), std::max(0, f->cy - b - t),
                    SWP_MOVE | SWP_SIZE);
}

} // namespace pm

using namespace pm;

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                             ULONG cbWindowData)
{
    if (!pszClassName || ((uintptr_t)pszClassName >> 16) == 0xFFFFu || !*pszClassName)
        return FALSE;
    // A name registered again overwrites its entry in place. Windows already made keep the
    // procedure copied into them at creation.
    WindowClass& c = classes[pszClassName];
    c.name = pszClassName;
    c.proc = pfnWndProc ? pfnWndProc : WinDefWindowProc;
    c.style = flStyle;
    c.cbData = cbWindowData;
    return TRUE;
}

// The window enters the table and its parent's list before WM_CREATE is sent, so the procedure can
// use its own handle. It returns 0 for an unknown class or parent, when WM_CREATE refuses, and
// when the window did not survive that message.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x,
                            LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind,
                            ULONG id, PVOID pCtlData, PVOID pPresParams)
{
    registerControlClasses();
    const WindowClass* cls = lookUpClass(pszClass);
    std::vector<HWND>* siblings = childListOf(hwndParent);
    if (!cls || (!siblings && hwndParent != HWND_OBJECT))
        return 0;
    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->hwnd = newHandle();
    w->parent = hwndParent;
    w->owner = hwndOwner;
    w->cls = cls;
    w->proc = cls->proc;
    // WS_VISIBLE is held back until WM_CREATE has succeeded, so a half-made window is never
    // painted.
    w->style = (flStyle & ~WS_VISIBLE) | (cls->style & (CS_CLIPCHILDREN | CS_CLIPSIBLINGS |
                                                       CS_SAVEBITS | CS_SYNCPAINT | CS_PARENTCLIP));
    w->id = id;
    w->x = x;
    w->y = y;
    w->cx = std::max<LONG>(cx, 0);
    w->cy = std::max<LONG>(cy, 0);
    w->text = pszName ? pszName : "";
    w->words.assign(cls->cbData, 0);
    parsePresParams(pPresParams, &w->presParams);
    HWND h = w->hwnd;
    // Moving the owning pointer does not move the window itself, so `w` stays usable.
    windows[h] = std::move(owned);
    if (siblings)
    {
        // Lists run from bottom to top: HWND_BOTTOM goes to the front of the list, any other value
        // puts the window on top.
        if (hwndInsertBehind == HWND_BOTTOM)
            siblings->insert(siblings->begin(), h);
        else
            siblings->push_back(h);
    }
    if (isTopLevel(w))
    {
        // The back end first: its screen decides what of the window is seen.
        const display::Backend& backend = display::backend();
        ensureSurface(w);
        backend.windowCreated(h);
        desktopWindowsChanged();
    }
    CREATESTRUCT cs{};
    cs.pPresParams = pPresParams;
    cs.pCtlData = pCtlData;
    cs.id = id;
    cs.hwndInsertBehind = hwndInsertBehind;
    cs.hwndOwner = hwndOwner;
    cs.cx = w->cx;
    cs.cy = w->cy;
    cs.x = x;
    cs.y = y;
    // The caller's style, WS_VISIBLE included, though the window does not carry that flag yet.
    cs.flStyle = flStyle;
    cs.pszText = (PSZ)w->text.c_str();
    cs.pszClass = (PSZ)pszClass;
    cs.hwndParent = hwndParent;
    if (!deferCreateJournal)
        journalWindow("create", w);
    // A window procedure refuses its creation by answering WM_CREATE with TRUE.
    if (WinSendMsg(h, WM_CREATE, pCtlData, &cs) != 0)
    {
        // A refused window goes the full way of destruction, WM_DESTROY included.
        WinDestroyWindow(h);
        return 0;
    }
    // The procedure may have destroyed the window while answering; `w` must not be touched before
    // this check.
    if (!find(h))
        return 0;
    // Created visible: no WM_SHOW, the window simply is shown.
    if (flStyle & WS_VISIBLE)
    {
        w->style |= WS_VISIBLE;
        WinInvalidateRect(h, nullptr, TRUE);
        if (isTopLevel(w))
        {
            journalWindow("show", w);
            display::backend().windowShown(h, true);
        }
    }
    return h;
}

// Makes a hidden frame, then the client inside it, and shows the frame last, so that it never
// appears without its client. A null or empty client class gives a frame alone.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags,
                               PCSZ pszClientClass, PCSZ pszTitle, ULONG styleClient,
                               HMODULE hmod, ULONG idResources, PHWND phwndClient)
{
    if (phwndClient)
        *phwndClient = 0;
    ULONG fcf = pflCreateFlags ? *pflCreateFlags : 0;
    // Checked before the frame is made, so an unknown class name leaves nothing to undo.
    if (pszClientClass && ((uintptr_t)pszClientClass >> 16) != 0xFFFFu && *pszClientClass &&
        !lookUpClass(pszClientClass))
        return 0;
    deferCreateJournal = true;
    HWND frame = WinCreateWindow(hwndParent, WC_FRAME, pszTitle, flStyle & ~WS_VISIBLE, 0, 0, 0, 0,
                                 0, HWND_TOP, idResources, &fcf, nullptr);
    deferCreateJournal = false;
    Window* f = find(frame);
    if (!f)
        return 0;
    // The journal names a standard window by its client's class.
    if (pszClientClass && ((uintptr_t)pszClientClass >> 16) != 0xFFFFu)
        f->journalClass = pszClientClass;
    journalWindow("create", f);
    f->frameFlags = fcf;
    if (pszClientClass && (((uintptr_t)pszClientClass >> 16) == 0xFFFFu || *pszClientClass))
    {
        // Starts without a size; layoutFrame places it when the frame gets one.
        HWND client = WinCreateWindow(frame, pszClientClass, nullptr, styleClient | WS_VISIBLE, 0,
                                      0, 0, 0, frame, HWND_TOP, FID_CLIENT, nullptr, nullptr);
        if (!client)
        {
            WinDestroyWindow(frame);
            return 0;
        }
        if (phwndClient)
            *phwndClient = client;
    }
    // The client's WM_CREATE may have destroyed the frame.
    if (!find(frame))
        return 0;
    if (flStyle & WS_VISIBLE)
        WinShowWindow(frame, TRUE);
    return frame;
}

// Hides the window, destroys its children, sends WM_DESTROY, then destroys the top-level windows
// it owns, and only after that takes it out of the lists, the queue and the table.
BOOL WinDestroyWindow(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w || w->destroying)
        return FALSE;
    // Stops a second call from inside WM_DESTROY. WinIsWindow and WinWindowFromID treat the window
    // as gone from here on, though find still returns it.
    w->destroying = true;
    if (w->style & WS_VISIBLE)
    {
        w->style &= ~WS_VISIBLE;
        journalWindow("hide", w);
    }
    // Children first, each with its own WM_DESTROY, then the window itself.
    std::vector<HWND> kids = w->children;
    // Topmost first, over a copy, because each child removes itself from its parent's list.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        WinDestroyWindow(*it);
    WinSendMsg(hwnd, WM_DESTROY, 0, 0);
    // Windows owned by this one (dialogs and message boxes) go with it.
    std::vector<HWND> owned;
    // Collected before any is destroyed, since destroying erases entries from the map being
    // walked.
    for (auto& [h, o] : windows)
        if (o->owner == hwnd && o->parent == HWND_DESKTOP && !o->destroying)
            owned.push_back(h);
    for (HWND h : owned)
        WinDestroyWindow(h);
    journalWindow("destroy", w);
    if (std::vector<HWND>* sib = childListOf(w->parent))
        sib->erase(std::remove(sib->begin(), sib->end(), hwnd), sib->end());
    // Kept for use after the erase, when `w` no longer exists.
    bool wasTop = isTopLevel(w);
    if (wasTop)
        display::backend().windowDestroyed(hwnd);
    dropTimersOf(hwnd);
    // Done after WM_DESTROY, so that what its handler posted to the window goes as well.
    dropMessagesOf(hwnd);
    if (activeWindow == hwnd)
        activeWindow = 0;
    if (focusWindow == hwnd)
        focusWindow = 0;
    if (captureWindow == hwnd)
        captureWindow = 0;
    // The parent repaints (with its other children) over the gap.
    if (find(w->parent))
        WinInvalidateRect(w->parent, nullptr, TRUE);
    windows.erase(hwnd);
    if (wasTop)
        desktopWindowsChanged();
    return TRUE;
}

BOOL WinIsWindow(HAB hab, HWND hwnd)
{
    Window* w = find(hwnd);
    return w && !w->destroying;
}

// Returns the previous procedure, so that the new one can pass on what it does not handle.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp)
{
    Window* w = find(hwnd);
    if (!w || !pfnwp)
        return nullptr;
    PFNWP old = w->proc;
    w->proc = pfnwp;
    return old;
}

// The last child in the list is the top one. With children A, B, C from bottom to top, QW_NEXT of
// B is A and QW_PREV is C; at either end the answer is 0.
HWND WinQueryWindow(HWND hwnd, LONG cmd)
{
    Window* w = find(hwnd);
    if (!w)
        return 0;
    std::vector<HWND>* sib = childListOf(w->parent);
    switch (cmd)
    {
    case QW_PARENT: return w->parent;
    case QW_OWNER: return w->owner;
    case QW_TOP: return w->children.empty() ? 0 : w->children.back();
    case QW_BOTTOM: return w->children.empty() ? 0 : w->children.front();
    case QW_NEXT:
    case QW_PREV:
        if (sib)
        {
            auto it = std::find(sib->begin(), sib->end(), hwnd);
            if (cmd == QW_NEXT) // next lower in the z-order
                return it == sib->begin() ? 0 : *(it - 1);
            return it + 1 == sib->end() ? 0 : *(it + 1);
        }
        return 0;
    }
    return 0;
}

// Looks at direct children only, from the bottom up, and the first with the id wins. A window
// being destroyed is skipped, so its id can be used anew.
HWND WinWindowFromID(HWND hwndParent, ULONG id)
{
    std::vector<HWND>* kids = childListOf(hwndParent);
    if (!kids)
        return 0;
    for (HWND h : *kids)
        if (Window* c = find(h); c && c->id == id && !c->destroying)
            return h;
    return 0;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index)
{
    Window* w = find(hwnd);
    if (!w)
        return 0;
    if (index == QWL_STYLE)
        return w->style;
    if (index == QWS_ID)
        return w->id;
    // The index is a byte offset and four bytes must fit behind it: with 8 bytes of data 4 is the
    // last one allowed, as 5 + 4 exceeds 8.
    if (index < 0 || (size_t)index + 4 > w->words.size())
        return 0;
    ULONG v;
    memcpy(&v, &w->words[index], 4);
    return v;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    if (index == QWL_STYLE)
    {
        // Sets the bits and nothing else: no message and no repaint, unlike WinShowWindow and
        // WinEnableWindow.
        w->style = ul;
        return TRUE;
    }
    if (index < 0 || (size_t)index + 4 > w->words.size())
        return FALSE;
    memcpy(&w->words[index], &ul, 4);
    return TRUE;
}

// Pointers are 8 bytes on the host: a window word that holds one takes eight
// bytes of window data; QWL_USER on a window without data uses a slot of its own.
PVOID WinQueryWindowPtr(HWND hwnd, LONG index)
{
    Window* w = find(hwnd);
    if (!w || index < 0)
        return nullptr;
    // Must stay the same test as in WinSetWindowPtr, or a pointer would be written to one place
    // and read from another.
    if ((size_t)index + sizeof(PVOID) <= w->words.size())
    {
        PVOID p;
        memcpy(&p, &w->words[index], sizeof p);
        return p;
    }
    return index == QWL_USER ? w->user : nullptr;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p)
{
    Window* w = find(hwnd);
    if (!w || index < 0)
        return FALSE;
    if ((size_t)index + sizeof(PVOID) <= w->words.size())
    {
        memcpy(&w->words[index], &p, sizeof p);
        return TRUE;
    }
    if (index != QWL_USER)
        return FALSE;
    w->user = p;
    return TRUE;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText)
{
    if (!find(hwnd))
        return FALSE;
    // Sent as a message so that the window's procedure decides what its text is; null is sent as
    // an empty string.
    return WinSendMsg(hwnd, WM_SETWINDOWTEXT, (MPARAM)(pszText ? pszText : ""), 0) != 0;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer)
{
    if (!find(hwnd) || !pchBuffer || cchBufferMax <= 0)
        return 0;
    return (LONG)LONGFROMMR(
        WinSendMsg(hwnd, WM_QUERYWINDOWTEXT, MPFROMLONG(cchBufferMax), pchBuffer));
}

LONG WinQueryWindowTextLength(HWND hwnd)
{
    if (!find(hwnd))
        return 0;
    return (LONG)LONGFROMMR(WinSendMsg(hwnd, WM_QUERYWINDOWTEXTLENGTH, 0, 0));
}

LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue)
{
    switch (iSysValue)
    {
    case SV_CXSCREEN: return os2host::machine().screenCx;
    case SV_CYSCREEN: return os2host::machine().screenCy;
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME: return 4;
    case SV_CXBORDER:
    case SV_CYBORDER: return 1;
    case SV_CYTITLEBAR: return 20;
    case SV_CXICON:
    case SV_CYICON: return 32;
    case SV_CXPOINTER:
    case SV_CYPOINTER: return 32;
    case SV_DBLCLKTIME: return 500; // ms between the presses of a double click
    case SV_CXDBLCLK:
    case SV_CYDBLCLK: return 4; // how far apart they may be
    case SV_INSERTMODE: return insertMode() ? 1 : 0;
    }
    return 0;
}

// Stores the new place first, then the stacking, and only then sends WM_SIZE and WM_MOVE, so the
// procedures see the final values. Showing and activating come last, when the window is where it
// belongs.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy,
                            ULONG fl)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    // Compared before the fields are overwritten; an unchanged position or size sends no message.
    bool moved = (fl & SWP_MOVE) && (x != w->x || y != w->y);
    bool sized = (fl & SWP_SIZE) && (cx != w->cx || cy != w->cy);
    LONG oldCx = w->cx, oldCy = w->cy;
    if (fl & SWP_MOVE)
    {
        w->x = x;
        w->y = y;
    }
    if (fl & SWP_SIZE)
    {
        w->cx = std::max<LONG>(cx, 0);
        w->cy = std::max<LONG>(cy, 0);
    }
    if (fl & SWP_ZORDER)
    {
        if (std::vector<HWND>* sib = childListOf(w->parent))
        {
            // Taken out and put back, so that the window is never in the list twice.
            sib->erase(std::remove(sib->begin(), sib->end(), hwnd), sib->end());
            if (hwndInsertBehind == HWND_BOTTOM)
                sib->insert(sib->begin(), hwnd);
            else
                sib->push_back(hwnd);
        }
        if (isTopLevel(w))
            display::backend().windowStacked(hwnd);
    }
    // A top-level window's surface holds what of it is on the screen: a
    // move can change that too, and what comes into view is painted.
    bool remade = (moved || sized) && isTopLevel(w) && ensureSurface(w);
    if (sized)
    {
        // Old size in the first parameter, new one in the second. The procedure may destroy the
        // window, hence the check that follows.
        WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(oldCx, oldCy), MPFROM2SHORT(w->cx, w->cy));
        if (!find(hwnd))
            return TRUE;
        // Comes after the frame's own WM_SIZE, so the client hears of its new size second.
        if (isFrame(w))
            layoutFrame(w);
        WinInvalidateRect(hwnd, nullptr, TRUE);
    }
    if (moved)
    {
        WinSendMsg(hwnd, WM_MOVE, 0, 0);
        if (!find(hwnd))
            return TRUE;
        // A moved child leaves a gap for its parent to paint over. A top-level window is repainted
        // only if its surface was remade, and not twice if it was sized as well.
        if (!isTopLevel(w))
        {
            if (Window* p = find(w->parent))
                WinInvalidateRect(p->hwnd, nullptr, TRUE);
        }
        else if (remade && !sized)
            WinInvalidateRect(hwnd, nullptr, TRUE);
    }
    if ((moved || sized) && isTopLevel(w))
        display::backend().windowMoved(hwnd, w->x, w->y, w->cx, w->cy);
    if (fl & SWP_SHOW)
        WinShowWindow(hwnd, TRUE);
    if (fl & SWP_HIDE)
        WinShowWindow(hwnd, FALSE);
    if (fl & SWP_ACTIVATE)
        WinSetActiveWindow(HWND_DESKTOP, hwnd);
    return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp)
{
    Window* w = find(hwnd);
    if (!w || !pswp)
        return FALSE;
    *pswp = SWP{};
    pswp->x = w->x;
    pswp->y = w->y;
    pswp->cx = w->cx;
    pswp->cy = w->cy;
    pswp->hwnd = hwnd;
    pswp->fl = (w->style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE;
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest)
{
    if (!prclDest)
        return FALSE;
    if (hwnd == HWND_DESKTOP)
    {
        *prclDest = RECTL{0, 0, os2host::machine().screenCx, os2host::machine().screenCy};
        return TRUE;
    }
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    *prclDest = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}

// Goes through screen coordinates: from a window at 100,50 to one at 30,20 the point 5,5 becomes
// 75,35. Both origins are worked out before any point changes, so a failure leaves the array as it
// was.
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt)
{
    auto screenOrigin = [](HWND h, POINTL* o) -> bool {
        *o = POINTL{0, 0};
        if (h == HWND_DESKTOP || h == 0)
            return true;
        Window* w = find(h);
        while (w)
        {
            o->x += w->x;
            o->y += w->y;
            if (w->parent == HWND_DESKTOP)
                return true;
            w = find(w->parent);
        }
        // The chain ended without reaching the desktop: an object window or an unknown handle has
        // no place on the screen.
        return false;
    };
    POINTL a, b;
    if (!prgptl || !screenOrigin(hwndFrom, &a) || !screenOrigin(hwndTo, &b))
        return FALSE;
    for (LONG i = 0; i < cwpt; i++)
    {
        prgptl[i].x += a.x - b.x;
        prgptl[i].y += a.y - b.y;
    }
    return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    bool now = (w->style & WS_VISIBLE) != 0;
    // Nothing changes, so no WM_SHOW is sent and nothing is repainted.
    if (now == (fShow != 0))
        return TRUE;
    if (fShow)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~WS_VISIBLE;
    WinSendMsg(hwnd, WM_SHOW, MPFROMSHORT(fShow ? 1 : 0), 0);
    if (!find(hwnd))
        return TRUE;
    // What was just shown paints itself; what was hidden leaves a gap that the parent paints over.
    if (fShow)
        WinInvalidateRect(hwnd, nullptr, TRUE);
    else if (Window* p = find(w->parent))
        WinInvalidateRect(p->hwnd, nullptr, TRUE);
    if (isTopLevel(w))
    {
        journalWindow(fShow ? "show" : "hide", w);
        display::backend().windowShown(hwnd, fShow != 0);
    }
    return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd) { return visibleOnScreen(find(hwnd)) ? TRUE : FALSE; }

// Any window may be given; its top-level window is the one activated. The old window hears of it
// first, then the new one is raised and told, and last the focus follows.
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    Window* top = topLevelOf(w);
    if (!top)
        return FALSE;
    if (activeWindow == top->hwnd)
        return TRUE;
    HWND old = activeWindow;
    // Set before the messages go out, so a handler that activates the same window again returns at
    // once.
    activeWindow = top->hwnd;
    if (old)
    {
        sendActivate(old, false);
        if (Window* o = find(old))
            if (isFrame(o) && (o->frameFlags & FCF_TITLEBAR))
                WinInvalidateRect(old, nullptr, FALSE);
    }
    if (!find(top->hwnd))
        return TRUE;
    // The stacking order follows: an activated window comes to the front.
    auto& sib = desktopChildren;
    sib.erase(std::remove(sib.begin(), sib.end(), top->hwnd), sib.end());
    sib.push_back(top->hwnd);
    display::backend().windowStacked(top->hwnd);
    journalWindow("activate", top);
    sendActivate(top->hwnd, true);
    if (Window* t = find(top->hwnd); t && isFrame(t) && (t->frameFlags & FCF_TITLEBAR))
        WinInvalidateRect(t->hwnd, nullptr, FALSE);
    // Focus moves into the newly active window unless it is already there.
    Window* f = find(focusWindow);
    if (!f || topLevelOf(f) != find(activeWindow))
    {
        HWND want = activeWindow;
        // A dialog names the control that takes the focus; otherwise it goes to the top-level
        // window itself.
        if (Window* t = find(activeWindow); t && t->dialog && t->dialog->defaultFocus &&
                                            find(t->dialog->defaultFocus))
            want = t->dialog->defaultFocus;
        WinSetFocus(HWND_DESKTOP, want);
    }
    return TRUE;
}

HWND WinQueryActiveWindow(HWND hwndDesktop) { return find(activeWindow) ? activeWindow : 0; }

// Window 0 takes the focus away from all. It and WinSetActiveWindow call each other, which ends
// because each stores its new state before calling the other.
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus)
{
    if (hwndNewFocus != 0 && !find(hwndNewFocus))
        return FALSE;
    if (hwndNewFocus == focusWindow)
        return TRUE;
    HWND old = focusWindow;
    focusWindow = hwndNewFocus;
    if (find(old))
    {
        // The first parameter names the other window involved; the second is 0 for losing the
        // focus and 1 for gaining it.
        WinSendMsg(old, WM_SETFOCUS, MPFROMHWND(hwndNewFocus), MPFROMSHORT(0));
        WinInvalidateRect(old, nullptr, FALSE);
    }
    if (Window* n = find(hwndNewFocus))
    {
        // Activation follows the focus into another top-level window.
        if (Window* top = topLevelOf(n); top && top->hwnd != activeWindow)
        {
            WinSetActiveWindow(HWND_DESKTOP, top->hwnd);
            // Set once more, as the activation messages may have moved the focus elsewhere.
            focusWindow = hwndNewFocus;
        }
        WinSendMsg(hwndNewFocus, WM_SETFOCUS, MPFROMHWND(old), MPFROMSHORT(1));
        WinInvalidateRect(hwndNewFocus, nullptr, FALSE);
    }
    return TRUE;
}

HWND WinQueryFocus(HWND hwndDesktop) { return find(focusWindow) ? focusWindow : 0; }

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    bool was = !(w->style & WS_DISABLED);
    if (was == (fEnable != 0))
        return TRUE;
    if (fEnable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    WinSendMsg(hwnd, WM_ENABLE, MPFROMSHORT(fEnable ? 1 : 0), 0);
    WinInvalidateRect(hwnd, nullptr, TRUE);
    // A window that is disabled cannot keep the focus: it passes to the parent, or to none for a
    // top-level window.
    if (!fEnable && focusWindow == hwnd)
        WinSetFocus(HWND_DESKTOP, w->parent == HWND_DESKTOP ? 0 : w->parent);
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd)
{
    Window* w = find(hwnd);
    // Only the window's own flag; enabledForInput takes the ancestors into account.
    return w && !(w->style & WS_DISABLED);
}

BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd)
{
    // Window 0 is accepted and releases the capture.
    if (hwnd != 0 && !find(hwnd))
        return FALSE;
    captureWindow = hwnd;
    return TRUE;
}

HWND WinQueryCapture(HWND hwndDesktop) { return find(captureWindow) ? captureWindow : 0; }

// Every window shares the one anchor block, which is 0 again once WinTerminate has run.
HAB WinQueryAnchorBlock(HWND hwnd)
{
    if (hwnd == HWND_DESKTOP || find(hwnd))
        return theHab();
    return 0;
}
