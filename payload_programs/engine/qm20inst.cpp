// QM20INST, the installation engine: takes over from the launcher (its
// logo is dismissed once the engine's own window exists) and runs the
// installation script named by -f.
#define INCL_BASE
#define INCL_WIN
#include <os2.h>

#include "progutil.h"
#include "script.h"
#include "strutil.h"

#define ENGINE_CLASS "QuillmateInstall"
#define ENGINE_TITLE "Quillmate Setup"
#define LOGOM_DISMISS 0x11F5

static MRESULT EXPENTRY EngineWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The value of option `letter` (-f, -x) in the argument vector, quotes
// removed; empty when the option is not there.
static void OptionValue(int argc, char** argv, char letter, char* out)
{
    out[0] = 0;
    for (int i = 1; i < argc; i++)
    {
        const char* a = argv[i];
        if ((a[0] == '-' || a[0] == '/') && (a[1] == letter || a[1] == (letter - 0x20)))
        {
            ULONG n = 0;
            for (const char* v = a + 2; *v;)
            {
                const char* next = ProgNextChar(v);
                if (*v == '"' || *v == '\'')
                    v = next;
                else if (n + (ULONG)(next - v) < PROG_PATH_SIZE)
                    while (v < next)
                        out[n++] = *v++;
                else
                    break;
            }
            out[n] = 0;
        }
    }
}

// The handle the engine's outcome goes to when a deleter watches it: the
// inherited pipe that the environment names. Taken before the engine
// opens anything, and kept from the tools it starts, so that the pipe ends
// when the engine ends. Returns 0 when there is none.
static int TakeOutcomeHandle(HFILE* handle)
{
    PSZ value = 0;
    ULONG type = 0;
    ULONG attributes = 0;
    if (DosScanEnv(PROG_OUTCOME_VAR, &value) != NO_ERROR)
        return 0;
    *handle = (HFILE)ParseDecimal(value);
    return DosQueryHType(*handle, &type, &attributes) == NO_ERROR &&
           (type & ~(HANDTYPE_PROTECTED | HANDTYPE_NETWORK)) == HANDTYPE_PIPE && ProgKeepHandle(*handle) == NO_ERROR;
}

int main(int argc, char** argv)
{
    HFILE outcome = 0;
    int watched = TakeOutcomeHandle(&outcome);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ProgSetAnchorBlock(hab);
    WinRegisterClass(hab, ENGINE_CLASS, EngineWndProc, 0, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_TASKLIST;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, ENGINE_CLASS, ENGINE_TITLE, 0,
                                    NULLHANDLE, 0, &client);

    // The engine has taken over: free the mouse and send the logo away. The
    // broadcast is sent, so it returns once the logo has had its time.
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinBroadcastMsg(HWND_DESKTOP, LOGOM_DISMISS, 0, 0, BMSG_SEND | BMSG_FRAMEONLY);

    char script[PROG_PATH_SIZE];
    char workDir[PROG_PATH_SIZE];
    OptionValue(argc, argv, 'f', script);
    OptionValue(argc, argv, 'x', workDir);
    if (workDir[0] == 0)
        ProgDirectoryOf(argc > 0 ? argv[0] : "", workDir, sizeof workDir);
    int result = SCRIPT_FAILED;
    if (script[0])
        result = RunScript(script, workDir);
    else
        ProgShowError("No installation script was named (option -f).", "Installation Error");

    if (frame)
        WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    // How the installation ended, for the deleter and whoever else watches.
    ULONG code = result == SCRIPT_DONE ? ENGINE_DONE : result == SCRIPT_STOPPED ? ENGINE_STOPPED : ENGINE_FAILED;
    if (watched)
    {
        ULONG written = 0;
        DosWrite(outcome, &code, sizeof code, &written);
    }
    return (int)code;
}
