// The launcher's almost invisible main window: its WM_CREATE does the whole
// hand-off, and its timer ends the launcher once the logo has gone.
#pragma once

#include <os2.h>

#define SETUP_CLASS "QuillmateSetup"
#define SETUP_TIMER_ID 3000
#define SETUP_TIMER_PERIOD 15000
#define SETUP_TICK_LIMIT 11 // closes at the latest at the 12th tick

// Exported from the program by name (qm20set.def).
extern "C" MRESULT EXPENTRY SETUPWNDPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
