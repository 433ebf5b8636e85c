// The start-up/logo window shown while the launcher prepares the
// installation: a text logo, a bitmap file, a bitmap resource or the
// start-up dialog, whichever works first.
#pragma once

#include <os2.h>

#define LOGOM_SETMODE 0x103B // WM_USER + 59; mp2: the LOGO_MODE_
#define LOGOM_DISMISS 0x11F5 // WM_USER + 501; from the engine, as a sent broadcast

#define LOGO_STARTUP_DIALOG 7500
#define LOGO_FRAME_DIALOG 7501
#define LOGO_BITMAP_RESOURCE 7500
#define LOGO_MIN_TIME_STRING 401
#define LOGO_MAX_WAIT 30000

// Shows the first kind of logo that works and returns its window, or
// NULLHANDLE when none could be shown. `launcherDir` ends in a backslash
// (or is empty for the current directory).
HWND CreateLogoWindow(HAB hab, const char* launcherDir);

// The dialog procedure of every window loaded from dialogs 7500 and 7501,
// exported from the program by name (qm20set.def).
extern "C" MRESULT EXPENTRY LOGODLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

ULONG CenterLogoWindow(HWND hwnd);
// `content` is the bitmap handle in LOGO_MODE_BITMAP and the item list in
// LOGO_MODE_TEXT.
void SizeLogoWindow(HWND hwnd, LONG mode, PVOID content);
void DrawLogo(HWND hwnd, HPS hps, LONG mode, HBITMAP bitmap, struct LogoItemList* items);
BOOL LoadLogoBitmapFile(HBITMAP* bitmap, HAB hab);
ULONG WaitLogoMinimumTime(void);
