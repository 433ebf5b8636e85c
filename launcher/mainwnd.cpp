/*
 * Does the launcher's hand-off while the main window is being created, then lets a timer decide
 * when to close it. WM_CREATE finds a temporary directory, records it as the work directory,
 * checks the engine, starts the deleter and starts the timer, in that order, as each step uses the
 * result of the one before or must not run if it failed.
 */
#define INCL_BASE
#define INCL_WIN
#include <os2.h>

#include "mainwnd.h"

#include "cmdline.h"
#include "handoff.h"
#include "launcher_state.h"
#include "strutil.h"
#include "tempdir.h"

// Keeps the logo, not the new main window, in front.
static void ActivateLogo(void)
{
    if (WinIsWindow(g_launcher.hab, g_launcher.hwndLogo))
        WinSetActiveWindow(HWND_DESKTOP, g_launcher.hwndLogo);
}

static MRESULT HandOff(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    char temp[LAUNCHER_PATH_SIZE];
    char programName[PROGRAM_NAME_SIZE];

    ActivateLogo();
    if (!FindTempDirectory(TEMP_REQUIRED_FREE, temp))
    {
        WinSendMsg(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    StrCopyBounded(g_launcher.workDir, sizeof g_launcher.workDir, temp);
    StrCopy(programName, DELETER_FILE);
    // Done before the two calls below, which both receive the directory with its backslash.
    AppendBackslash(g_launcher.workDir);

    int mustWrite = CheckLoadedEngine(g_launcher.workDir, programName);
    if (!StartDeleter(g_launcher.workDir, programName, mustWrite))
    {
        WinSendMsg(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    ActivateLogo();
    g_launcher.handoffTime = WinGetCurrentTime(g_launcher.hab);
    if (!WinStartTimer(g_launcher.hab, hwnd, SETUP_TIMER_ID, SETUP_TIMER_PERIOD))
        WinSendMsg(hwnd, WM_CLOSE, 0, 0);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY SETUPWNDPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        return HandOff(hwnd, msg, mp1, mp2);
    case WM_TIMER:
        // Counts towards the limit that applies while a logo is still not done: the 12th tick
        // exceeds 11, about 12 x 15 = 180 seconds after the timer started.
        g_launcher.timerTicks++;
        if (g_launcher.hwndLogo == NULLHANDLE || g_launcher.logoDone ||
            g_launcher.timerTicks > SETUP_TICK_LIMIT)
            WinSendMsg(hwnd, WM_CLOSE, 0, 0);
        if (WinGetCurrentTime(g_launcher.hab) > g_launcher.handoffTime)
            WinSetCapture(HWND_DESKTOP, NULLHANDLE);
        break;
    case WM_PAINT: {
        RECTL rect;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rect);
        WinEndPaint(hps);
        break;
    }
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
