#include "progutil.h"

#include "os2dos.h"
#include "os2exec.h"
#include "os2win.h"

#include "session.h"
#include "strutil.h"

// Polling starts fast, for the short steps, and slows down for long ones.
#define WAIT_FIRST_MS 50
#define WAIT_LONGEST_MS 1000

void ProgDirectoryOf(const char* path, char* out, ULONG size)
{
    StrCopyBounded(out, size, path);
    char* cut = 0;
    for (char* p = out; *p; p++)
        if (*p == '\\' || *p == ':')
            cut = p + 1;
    if (cut)
        *cut = 0;
    else
        out[0] = 0;
}

int ProgJoinArguments(int argc, char** argv, char* out, ULONG size)
{
    out[0] = 0;
    ULONG length = 0;
    for (int i = 1; i < argc; i++)
    {
        ULONG n = StrLength(argv[i]);
        if (length + n + 1 >= size)
            return 0;
        StrAppend(out, argv[i]);
        StrAppend(out, " ");
        length += n + 1;
    }
    return 1;
}

APIRET ProgStart(const char* program, const char* inputs, const char* title, PID* pid)
{
    char name[PROG_PATH_SIZE];
    char args[PROG_TEXT_SIZE];
    char caption[PROG_PATH_SIZE];
    StrCopyBounded(name, sizeof name, program);
    StrCopyBounded(args, sizeof args, inputs);
    StrCopyBounded(caption, sizeof caption, title);
    return StartPmSession(name, args, caption, pid);
}

void ProgWaitForEnd(PID pid)
{
    ULONG wait = WAIT_FIRST_MS;
    while (DosVerifyPidTid(pid, 1) == NO_ERROR)
    {
        DosSleep(wait);
        if (wait < WAIT_LONGEST_MS)
            wait *= 2;
    }
}

void ProgShowError(const char* text, const char* title)
{
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, title, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}
