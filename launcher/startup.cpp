// Program entry of the setup launcher QM20SET.
#define INCL_BASE
#define INCL_WIN
#include <os2.h>

#include "cmdline.h"
#include "mainwnd.h"
#include "launcher_state.h"
#include "logo_window.h"
#include "strutil.h"

#define SCRIPT_NAME "SETUP.INS"

// Every argument followed by one blank. An argument that would not fit the
// buffer is left out together with all that follow it.
static void JoinArguments(int argc, char** argv, char* joined)
{
    joined[0] = 0;
    ULONG length = 0;
    for (int i = 1; i < argc; i++)
    {
        ULONG n = StrLength(argv[i]);
        // Counts the blank along with the argument and keeps one byte for the NUL: in a 10-byte
        // buffer the joined text could reach 9 characters.
        if (length + n + 1 > LAUNCHER_ARGS_SIZE - 1)
            break;
        StrAppend(joined, argv[i]);
        StrAppend(joined, " ");
        length += n + 1;
    }
}

int main(int argc, char** argv)
{
    char joined[LAUNCHER_ARGS_SIZE];
    char launcherDir[LAUNCHER_PATH_SIZE];

    // Comes before the assignments below, so that the reset cannot undo them.
    LauncherStateReset();
    g_launcher.hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(g_launcher.hab, 0);
    g_launcher.hwndLogo = NULLHANDLE;
    // Starts as done, so a run without a logo has nothing to wait for; it is cleared only once a
    // logo window really exists.
    g_launcher.logoDone = 1;
    g_launcher.errorShown = 0;
    WinRegisterClass(g_launcher.hab, SETUP_CLASS, SETUPWNDPROC, 0, 0);

    DirectoryOfPath(argc > 0 ? argv[0] : "", g_launcher.scriptPath);
    AppendBackslash(g_launcher.scriptPath);
    // Copied before the script name is appended, because the logo window needs the bare directory.
    StrCopy(launcherDir, g_launcher.scriptPath);
    StrAppendBounded(g_launcher.scriptPath, sizeof g_launcher.scriptPath, SCRIPT_NAME);

    JoinArguments(argc, argv, joined);

    if (ParseCommandLine(joined) && !g_launcher.errorShown)
    {
        if (!g_launcher.noLogo)
        {
            g_launcher.hwndLogo = CreateLogoWindow(g_launcher.hab, launcherDir);
            if (g_launcher.hwndLogo != NULLHANDLE)
                g_launcher.logoDone = 0;
        }
        g_launcher.logoStartTime = WinGetCurrentTime(g_launcher.hab);

        ULONG flags = FCF_TASKLIST;
        HWND client = NULLHANDLE;
        HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, SETUP_CLASS, 0, 0, NULLHANDLE, 0,
                                        &client);
        if (frame != NULLHANDLE)
        {
            // The frame is shown but covers a single pixel at the lower left corner, the origin of
            // PM coordinates.
            WinSetWindowPos(frame, HWND_TOP, 0, 0, 1, 1, SWP_SIZE | SWP_MOVE | SWP_SHOW);
            QMSG qmsg;
            // WinGetMsg returns false on WM_QUIT, which ends the loop and lets the frame be
            // destroyed while the queue still exists.
            while (WinGetMsg(g_launcher.hab, &qmsg, NULLHANDLE, 0, 0))
                WinDispatchMsg(g_launcher.hab, &qmsg);
            WinDestroyWindow(frame);
        }
    }

    WinDestroyMsgQueue(hmq);
    WinTerminate(g_launcher.hab);
    return 0;
}
