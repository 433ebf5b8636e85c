// Display back ends: where the window system's top-level windows appear and
// where the user's input comes from. One back end is chosen per process from
// the table in display.cpp by settings().display; an unknown or unbuilt name
// falls back to the headless one.
#pragma once

#include <string>

#include "gpi_host.h"

namespace display
{

// What a window that waits for the user is (for the idle hook).
enum class Waiting
{
    ModalDialog, // a dialog inside WinDlgBox
    MessageBox,  // a message box
    MainLoop,    // the program's own loop (modeless windows)
};

struct Backend
{
    const char* name;
    bool (*init)();
    void (*windowCreated)(HWND top);
    void (*windowDestroyed)(HWND top);
    void (*windowShown)(HWND top, bool shown);
    void (*windowMoved)(HWND top, LONG x, LONG y, LONG cx, LONG cy);
    void (*windowStacked)(HWND top);
    // A top-level window has finished painting: `dirty` changed.
    void (*present)(HWND top, const os2host::Surface& surface, RECTL dirty);
    int (*eventFd)();      // polled by the message loop; -1 for none
    void (*pumpEvents)();  // turns what the fd reported into PM input
    // Called when the thread has nothing to do while `hwnd` waits; returns
    // true when it caused something (input was given).
    bool (*idle)(Waiting what, HWND hwnd);
    // The display's own clipboard: put text there; get what is there
    // (false when the display has none to offer).
    void (*clipboardPut)(const std::string& text);
    bool (*clipboardGet)(std::string* text);
    // The pointer shows whether the program is busy in a sent message.
    void (*busy)(bool on);
    // WinAlarm: the display sounds its bell (a WA_* type).
    void (*alarm)(ULONG type);
};

// The back end of this process (initialised on first use).
const Backend& backend();

extern const Backend headlessBackend;

} // namespace display
