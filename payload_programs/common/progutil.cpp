/*
 * Wraps the path, argument, process and handle calls that the payload programs share. The path
 * functions step through ProgNextChar, which depends on the anchor block kept here, so
 * ProgSetAnchorBlock has to run first. ProgStart and ProgWaitForEnd form a pair joined by the
 * process id.
 */
#define INCL_BASE
#define INCL_WIN
#include <os2.h>

#include "progutil.h"

#include "strutil.h"

static HAB s_hab;

void ProgSetAnchorBlock(HAB hab) { s_hab = hab; }

const char* ProgNextChar(const char* p) { return StrNextChar(s_hab, p); }

int ProgEndsInSeparator(const char* path)
{
    const char* last = 0;
    // Walks from the start because the last byte alone does not tell whether it is the second half
    // of a double-byte character.
    for (const char* p = path; *p; p = ProgNextChar(p))
        last = p;
    return last && ProgNextChar(last) == last + 1 && (*last == '\\' || *last == ':');
}

void ProgDirectoryOf(const char* path, char* out, ULONG size)
{
    StrCopyBounded(out, size, path);
    char* cut = 0;
    for (char* p = out; *p; p = (char*)ProgNextChar(p))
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

APIRET ProgStart(const char* program, const char* inputs, PID* pid)
{
    char name[PROG_PATH_SIZE];
    // The program's name, a NUL, its argument string and two NULs.
    char args[PROG_PATH_SIZE + PROG_TEXT_SIZE + 2];
    char failed[PROG_PATH_SIZE];
    RESULTCODES result;
    StrCopyBounded(name, sizeof name, program);
    StrCopy(args, name);
    // DosExecPgm expects name, NUL, arguments, two NULs: for "A.EXE" and "X Y" the arguments start
    // at 6 and the extra NUL lands at 10.
    ULONG at = StrLength(args) + 1;
    StrCopyBounded(args + at, PROG_TEXT_SIZE, inputs);
    at += StrLength(args + at) + 1;
    args[at] = 0;
    *pid = 0;
    APIRET rc = DosExecPgm(failed, sizeof failed, EXEC_ASYNCRESULT, args, 0, &result, name);
    // For an asynchronous start, codeTerminate carries the child's process id, not a termination
    // code.
    if (rc == NO_ERROR)
        *pid = (PID)result.codeTerminate;
    return rc;
}

APIRET ProgWaitForEnd(PID pid, RESULTCODES* result)
{
    PID ended = 0;
    // DCWA_PROCESS waits for this process alone, not for its descendants.
    return DosWaitChild(DCWA_PROCESS, DCWW_WAIT, result, &ended, pid);
}

APIRET ProgKeepHandle(HFILE handle)
{
    // The flags DosSetFHState takes: every OPEN_FLAGS_* bit but DASD, and the
    // reserved bit 3 as it was; the access and sharing bits must be zero.
    const ULONG settable = 0x7F88;
    ULONG state = 0;
    APIRET rc = DosQueryFHState(handle, &state);
    if (rc == NO_ERROR)
        rc = DosSetFHState(handle, (state & settable) | OPEN_FLAGS_NOINHERIT);
    return rc;
}

void ProgShowError(const char* text, const char* title)
{
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, title, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}
