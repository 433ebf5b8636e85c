#define INCL_BASE
#define INCL_WIN
#define INCL_GPI
#include <os2.h>

#include <stdint.h>

#include "logo_window.h"

#include "launcher_state.h"
#include "logo_bitmap.h"
#include "logo_desc.h"
#include "logo_state.h"
#include "logo_text.h"
#include "strutil.h"

// Loads a window from one of the logo templates and offers it a mode; the
// window is kept when it accepted. One that refused has already closed
// itself; it is destroyed here, as nothing will reuse it. It must not stay:
// the logo's state is one per process, and a hidden window that later took
// LOGOM_DISMISS would free the shown window's bitmap or items.
static HWND TryLogo(HAB hab, ULONG dialog, LONG mode)
{
    HWND hwnd = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, LOGODLGPROC, NULLHANDLE, dialog, 0);
    if (!WinIsWindow(hab, hwnd))
        return NULLHANDLE;
    WinSendMsg(hwnd, LOGOM_SETMODE, 0, MPFROMLONG(mode));
    if (g_logo.shown)
        return hwnd;
    WinDestroyWindow(hwnd);
    return NULLHANDLE;
}

HWND CreateLogoWindow(HAB hab, const char* launcherDir)
{
    g_logo.shown = FALSE;
    // A directory too long for the copy is cut; its file paths then no
    // longer fit their buffers, so no logo file is opened under a cut name.
    StrCopyBounded(g_logo.launcherDir, LOGO_DIR_SIZE, launcherDir);

    HWND hwnd = TryLogo(hab, LOGO_FRAME_DIALOG, LOGO_MODE_TEXT);
    if (!hwnd)
        hwnd = TryLogo(hab, LOGO_FRAME_DIALOG, LOGO_MODE_BITMAP);
    if (!hwnd)
    {
        HPS hps = WinGetScreenPS(HWND_DESKTOP);
        g_logo.resourceBitmap = GpiLoadBitmap(hps, NULLHANDLE, LOGO_BITMAP_RESOURCE, 0, 0);
        WinReleasePS(hps);
        if (g_logo.resourceBitmap)
            hwnd = TryLogo(hab, LOGO_FRAME_DIALOG, LOGO_MODE_BITMAP);
    }
    if (!hwnd)
        hwnd = TryLogo(hab, LOGO_STARTUP_DIALOG, LOGO_MODE_STARTUP);
    if (!hwnd)
        return NULLHANDLE;
    WinSetActiveWindow(HWND_DESKTOP, hwnd);
    WinUpdateWindow(hwnd);
    return hwnd;
}

ULONG CenterLogoWindow(HWND hwnd)
{
    RECTL rect;
    WinQueryWindowRect(hwnd, &rect);
    LONG x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) + rect.xLeft - rect.xRight) / 2;
    LONG y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) + rect.yBottom - rect.yTop) / 2;
    WinSetWindowPos(hwnd, HWND_TOP, x, y, rect.xRight - rect.xLeft, rect.yTop - rect.yBottom,
                    SWP_MOVE | SWP_ZORDER | SWP_ACTIVATE);
    HWND ok = WinWindowFromID(hwnd, DID_OK);
    if (ok)
        WinSetFocus(HWND_DESKTOP, ok);
    return 1;
}

void SizeLogoWindow(HWND hwnd, LONG mode, PVOID content)
{
    if (mode == LOGO_MODE_TEXT)
    {
        MeasureLogoText(hwnd, (LogoItemList*)content);
        return;
    }
    if (mode != LOGO_MODE_BITMAP)
        return;
    BITMAPINFOHEADER2 header;
    header.cbFix = sizeof header;
    header.cx = header.cy = 0;
    GpiQueryBitmapInfoHeader((HBITMAP)(uintptr_t)content, &header);
    LONG width = (LONG)header.cx + 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    LONG height = (LONG)header.cy + 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    WinSetWindowPos(hwnd, HWND_TOP, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - width) / 2,
                    (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - height) / 2, width, height,
                    SWP_MOVE | SWP_SIZE);
}

void DrawLogo(HWND hwnd, HPS hps, LONG mode, HBITMAP bitmap, LogoItemList* items)
{
    if (mode == LOGO_MODE_TEXT)
        PaintLogoText(hwnd, hps, items);
    else if (mode == LOGO_MODE_BITMAP)
    {
        // Just inside the dialog border.
        POINTL at = {WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME), WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME)};
        WinDrawBitmap(hps, bitmap, 0, &at, CLR_NEUTRAL, CLR_BACKGROUND, DBM_NORMAL);
    }
}

BOOL LoadLogoBitmapFile(HBITMAP* bitmap, HAB hab)
{
    char path[LOGO_PATH_SIZE];
    *bitmap = 0;
    if (BuildLogoFilePath(path, "setup.bmp"))
        *bitmap = LoadBitmapFile(path, hab);
    if (!*bitmap && BuildLogoFilePath(path, "install.bmp"))
        *bitmap = LoadBitmapFile(path, hab);
    return *bitmap != 0;
}

// Waits on the clock until `end`; messages wait until then. A sleep that
// fails must neither shorten the time nor be made again (that would spin):
// the rest is waited out on a private event semaphore that nobody posts.
// Should that fail too, the wait ends.
static void WaitUntil(ULONG end)
{
    HEV timer = 0;
    int sleeping = 1; // DosSleep has not failed
    int haveTimer = 0;
    for (ULONG now = WinGetCurrentTime(g_launcher.hab); now < end; now = WinGetCurrentTime(g_launcher.hab))
    {
        if (sleeping)
        {
            if (DosSleep(end - now) == NO_ERROR)
                continue;
            sleeping = 0;
            if (DosCreateEventSem(0, &timer, 0, FALSE) != NO_ERROR)
                break;
            haveTimer = 1;
        }
        else if (DosWaitEventSem(timer, end - now) != ERROR_TIMEOUT)
            break;
    }
    if (haveTimer)
        DosCloseEventSem(timer);
}

ULONG WaitLogoMinimumTime(void)
{
    if (g_launcher.hwndLogo == NULLHANDLE)
        return 1;
    char text[261];
    text[0] = 0;
    WinLoadString(g_launcher.hab, NULLHANDLE, LOGO_MIN_TIME_STRING, sizeof text, text);
    ULONG wait = (ULONG)ParseDecimal(text);
    if (wait > LOGO_MAX_WAIT)
        wait = LOGO_MAX_WAIT;
    WaitUntil(g_launcher.logoStartTime + wait);
    g_launcher.logoDone = 1;
    return 1;
}

// LOGOM_SETMODE: the window shows itself in its mode, or refuses.
static MRESULT SetMode(HWND hwnd, LONG mode)
{
    g_logo.mode = mode;
    g_logo.bitmap = 0;
    g_logo.items = 0;
    BOOL refuse = FALSE;
    switch (mode)
    {
    case LOGO_MODE_STARTUP:
        CenterLogoWindow(hwnd);
        g_logo.shown = TRUE;
        WinShowWindow(hwnd, TRUE);
        break;
    case LOGO_MODE_TEXT:
        g_logo.items = ReadLogoDescription();
        if (!g_logo.items)
        {
            refuse = TRUE;
            break;
        }
        g_logo.shown = TRUE;
        SizeLogoWindow(hwnd, LOGO_MODE_TEXT, g_logo.items);
        WinShowWindow(hwnd, TRUE);
        break;
    case LOGO_MODE_BITMAP:
        if (g_logo.resourceBitmap)
            g_logo.bitmap = g_logo.resourceBitmap;
        else if (!LoadLogoBitmapFile(&g_logo.bitmap, WinQueryAnchorBlock(hwnd)))
        {
            refuse = TRUE;
            break;
        }
        g_logo.shown = TRUE;
        SizeLogoWindow(hwnd, LOGO_MODE_BITMAP, (PVOID)(uintptr_t)g_logo.bitmap);
        WinShowWindow(hwnd, TRUE);
        break;
    }
    if (!refuse)
        return (MRESULT)0;
    WinSendMsg(hwnd, WM_CLOSE, 0, 0);
    g_logo.shown = FALSE;
    return (MRESULT)1;
}

MRESULT EXPENTRY LOGODLGPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case LOGOM_SETMODE:
        return SetMode(hwnd, (LONG)LONGFROMMP(mp2));
    case WM_PAINT:
    {
        if (g_logo.mode == LOGO_MODE_STARTUP)
        {
            WinDefDlgProc(hwnd, msg, mp1, mp2); // the controls paint themselves
            return (MRESULT)0;
        }
        RECTL rect;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rect);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, 0);
        GpiErase(hps);
        DrawLogo(hwnd, hps, g_logo.mode, g_logo.bitmap, g_logo.items);
        WinEndPaint(hps);
        return (MRESULT)0;
    }
    case WM_ERASEBACKGROUND:
        return (MRESULT)TRUE;
    case WM_BUTTON1DOWN:
        WinSetActiveWindow(HWND_DESKTOP, hwnd);
        break;
    case LOGOM_DISMISS:
        WaitLogoMinimumTime();
        WinDestroyWindow(hwnd);
        break;
    case WM_DESTROY:
        if (g_logo.bitmap)
            GpiDeleteBitmap(g_logo.bitmap);
        if (g_logo.items)
            ReleaseLogoItems(g_logo.items);
        g_logo.bitmap = 0;
        g_logo.items = 0;
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
