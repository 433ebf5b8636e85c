// What the modules of pmwin share: the window table, the queue, and the
// hooks the display back ends call. Never seen by programs.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gpi_host.h"
#include "host.h"
#include "resources.h"

// The window texts that WinSetWindowText, WinQueryWindowText and
// WinQueryWindowTextLength pass to a window procedure; the layer's own
// messages, below WM_USER and unused by the API.
#define WM_SETWINDOWTEXT 0x0090
#define WM_QUERYWINDOWTEXT 0x0091
#define WM_QUERYWINDOWTEXTLENGTH 0x0092

namespace pm
{

// Predefined class numbers (the low half of the WC_* pseudo-pointers).
enum ClassNumber : ULONG
{
    kClsNone = 0,
    kClsFrame = 1,
    kClsCombo = 2,
    kClsButton = 3,
    kClsStatic = 5,
    kClsEntry = 6,
};

struct WindowClass
{
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbData = 0;
    ULONG number = kClsNone; // predefined class, or 0
};

// Per-control state; each control module keeps its own derived record.
struct ControlState
{
    virtual ~ControlState() = default;
};

// A dialog's own bookkeeping (the frame window of a WinLoadDlg).
struct DialogState
{
    ULONG templateId = 0;
    HMODULE module = 0; // where the template (and its icons) came from
    bool dismissed = false;
    ULONG result = 0;
    bool modal = false;
    bool isMessageBox = false;
    bool triedEnter = false; // unattended: Enter was given once
    bool triedEsc = false;   // ... then Esc
    bool logoScriptDone = false;
    bool immovable = false;  // a message box without MB_MOVEABLE
    // Who gave the input that came last: "script" (its line `inputLine`),
    // "default" (the unattended answer when the script has no line left) or
    // "user" (the display's own input); null while none has come.
    const char* answeredBy = nullptr;
    int inputLine = 0;
    HWND defaultFocus = 0;
    std::vector<HWND> items; // the controls in template order: the tab order
};

struct Window
{
    HWND hwnd = 0;
    HWND parent = 0; // HWND_DESKTOP for top-level windows, HWND_OBJECT
    HWND owner = 0;
    const WindowClass* cls = nullptr;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG id = 0;
    ULONG frameFlags = 0; // FCF_* of frames
    LONG x = 0, y = 0, cx = 0, cy = 0; // relative to the parent
    std::string text;
    std::string journalClass; // class named in the journal, when not cls
    std::vector<uint8_t> words;
    std::vector<os2host::PresParam> presParams;
    std::vector<HWND> children; // bottom of the z-order first
    bool invalid = false;
    bool destroying = false;
    std::unique_ptr<ControlState> control;
    std::unique_ptr<DialogState> dialog;
    // Top-level windows only: the part of the window that lies on the
    // screen, and where the surface's pel (0,0) lies in the window.
    std::unique_ptr<os2host::Surface> surface;
    POINTL surfaceAt{0, 0};
    ULONG snapshotCount = 0;
    PVOID user = nullptr; // QWL_USER as a pointer
};

// ---- window table (window.cpp) ----
Window* find(HWND hwnd);                  // null for 0, special and destroyed handles
bool isTopLevel(const Window* w);         // parent is the desktop
Window* topLevelOf(Window* w);            // the top-level window holding w
bool within(const Window* w, HWND ancestor); // w is `ancestor` or lies inside it
std::vector<HWND> topLevelWindows();      // desktop children, bottom first
bool isFrame(const Window* w);
ULONG classNumberOf(const Window* w);
POINTL originInTop(const Window* w);      // window (0,0) in its top-level window
bool visibleOnScreen(const Window* w);    // it and every ancestor visible
bool enabledForInput(const Window* w);    // it and every ancestor enabled
void journalWindow(const char* action, const Window* w);
// Set while a caller that completes a window first (standard windows,
// dialogs, message boxes) creates it: that caller journals `create` itself.
extern bool deferCreateJournal;
HAB theHab();
const WindowClass* predefinedClass(ULONG number);
void registerControlClasses();            // controls.cpp
void definePredefined(ULONG number, PFNWP proc, ULONG style);
MRESULT EXPENTRY framePrc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Frame layout: size of the border and title bar of a frame.
void frameInsets(const Window* w, LONG* left, LONG* bottom, LONG* right, LONG* top);

// ---- queue (queue.cpp) ----
bool haveQueue();
// Whether a message passes a WinGetMsg/WinPeekMsg filter: the window (or
// one inside it) and the range of messages (0, 0: all; first > last wraps).
bool matches(const QMSG& q, HWND filter, ULONG first, ULONG last);
// Gets the next message. wait: block until one comes. skipQuit: leave
// WM_QUIT in the queue (modal loops). False when nothing (without wait).
bool nextMessage(QMSG* q, HWND filter, ULONG first, ULONG last, bool remove, bool wait,
                 bool skipQuit);
// Sends WM_PAINT to every invalid window in w's tree (parents first).
void paintTree(Window* w);
void presentIfPainted(Window* top);
void dropTimersOf(HWND hwnd);
void dropMessagesOf(HWND hwnd);
// Runs a modal loop until `done` says so; idle calls the back end.
void modalLoop(HWND hwnd, bool (*done)(HWND));
// Dispatches every message waiting now (not WM_QUIT), without blocking.
void dispatchPending();

// ---- painting (paint.cpp) ----
HPS beginPaintPS(Window* w);
// The part of a top-level window on the screen (window coordinates, right
// and top exclusive); empty (all 0) when none of it is.
RECTL visiblePart(const Window* top);
// Gives a top-level window a surface for its visible part; true when it
// was made anew (what was drawn is gone and must be painted again).
bool ensureSurface(Window* top);
// Dialog font: the frame's PP_FONTNAMESIZE or the default.
std::string fontOf(const Window* w);
// Selects the window's font into a PS (logical font id 1).
void selectWindowFont(HPS hps, const Window* w);
LONG textWidth(HPS hps, std::string_view s);
void lineHeight(HPS hps, LONG* height, LONG* descender);
// Default painting of a frame / dialog window.
void paintFrame(Window* w, HPS hps);

// ---- dialogs (dialog.cpp) ----
// Dialog keyboard handling (Tab, arrows, Enter, Esc, mnemonics).
bool dialogChar(HWND dlg, MPARAM mp1, MPARAM mp2);
HWND dialogOf(HWND control); // the dialog that holds a control, or 0
// Removes "~" marks; *mnemonic receives the marked character (or 0).
std::string stripMnemonic(std::string_view s, char* mnemonic, size_t* mnemonicPos);

// ---- controls (controls.cpp, combobox.cpp, entryfield.cpp) ----
// Chooses an entry of a combo box, as the user would (combobox.cpp).
bool userSelect(HWND combo, LONG index);
// Where a click on a control aims when no point is given (a combo box:
// its field), and where a combo box's drop-down button is; window coordinates.
POINTL clickPointOf(HWND hwnd);                     // controls.cpp
POINTL dropButtonOf(HWND combo);                    // combobox.cpp
// The insert mode that every entry field shares (Insert toggles it).
bool insertMode();                                  // entryfield.cpp

// ---- the user's input (input.cpp) ----
// One key or mouse event as the user made it, with the shift state it had.
// The window it goes to is found only when it is taken from the queue.
struct InputEvent
{
    enum class Kind
    {
        Key,
        Down, // button 1
        Up,
        Move,
    } kind = Kind::Key;
    ULONG fs = 0;       // a key: KC_* flags; the mouse: the KC_SHIFT/CTRL/ALT held
    USHORT ch = 0, vk = 0;
    USHORT scan = 0;    // a key's scan code (with KC_SCANCODE)
    POINTL pt{};        // the mouse: on the screen
    ULONG time = 0;     // milliseconds, to tell a double click
    HWND top = 0;       // the mouse: the top-level window it happened in (0: the one there)
    HWND target = 0;    // aimed at this window (input script); a key goes to the
                        // focus while that lies inside it
};
void queueInput(const InputEvent& e);
// Takes the first queued input event as a message for the window it goes
// to now; events that go nowhere are dropped. False when none is waiting
// (or the first does not pass the filter).
bool takeInput(QMSG* q, HWND filter, ULONG first, ULONG last, bool remove);
// What the input script does (headless and x11 alike), through the queue:
void userClick(HWND hwnd);                        // button 1 on a window, at its click point
// A click (2: a double click) at a point of `on`, and a press, moves and a
// release from one point of it to another; each goes to whatever window is
// there when it is taken.
void userClickAt(HWND on, POINTL p, int clicks);
void userDrag(HWND on, POINTL from, POINTL to);
void userKey(HWND hwnd, USHORT vk, USHORT ch, ULONG flags);
void userType(HWND entry, std::string_view text); // replace an entry field's text by typing
void userChars(HWND hwnd, std::string_view text); // type at the focus

// ---- the clipboard (clipboard.cpp): one for the whole machine ----
void clipboardPut(std::string_view text);
std::string clipboardGet();

// ---- the input script's actions (headless/) ----
// Carries out one input-script line's actions ("check 2002; press 1") on a
// window, as the headless back end does when the window waits for the
// user; exported for tests and fuzzing. False, doing nothing, when an
// action is aimed at a control the window lacks.
OS2HOST_API bool playInputActions(HWND hwnd, const os2host::InputLine& line);

// ---- who answers a dialog or message box (dialog.cpp) ----
// Input from `by` has come to the top-level window `top`.
void noteInput(HWND top, const char* by, int inputLine = 0);
// Who answered a dialog that ends ("program" when no input came to it: the
// program ended it), for the journal's answeredBy and inputLine fields.
struct Answer
{
    const char* by = "program";
    int inputLine = 0;
};
Answer answerOf(HWND dlg);
void addAnswer(os2host::JsonFields& f, const Answer& a);

// ---- desktop shared between processes (desktop.cpp) ----
void desktopJoin();
void desktopLeave();
int desktopFd();         // listening socket, or -1
void desktopService(bool woken); // delivers waiting sent broadcasts; woken: after a wait
void desktopWindowsChanged(); // a top-level window came or went
// Delivers a broadcast to this process's windows; returns how many got it.
int deliverBroadcast(HWND parent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf);

} // namespace pm
