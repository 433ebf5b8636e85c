// QM20DEL, the deleter: starts the installation engine from its own
// directory, passes the launcher's arguments on unchanged, and removes the
// payload files once the engine has ended.
#define INCL_BASE
#define INCL_WIN
#include <os2.h>
#include <stdlib.h>

#include "progutil.h"
#include "session.h"
#include "strutil.h"

#define ENGINE_FILE "~INS0463.~MP"
#define ENGINE_FILE_EXE "~INS0463.EXE"
#define START_ERROR "Setup was unable to start up the installation program. Error 301."
#define START_ERROR_TITLE "Setup Initialization Error"
#define ENDED_EARLY "The installation program ended before the installation was complete. Error 302."
#define END_WAIT_MS 1000
#define OUTCOME_PIPE_SIZE 64

static const char* const s_payloadFiles[] = {"~INS0463.~MP", "~INS0463.EXE", "~INS0363.~MP",
                                             "~INS0163.~MP"};

// The engine option: a "-e" or "-E" (or "/e") at the start of an argument.
// Returns its position in `text`, or null.
static const char* FindEngineOption(const char* text)
{
    int wordStart = 1;
    for (const char* p = text; *p; p = ProgNextChar(p))
    {
        if (wordStart && (*p == '-' || *p == '/') && (p[1] == 'e' || p[1] == 'E'))
            return p;
        wordStart = *p == ' ';
    }
    return 0;
}

// With -e"PROGRAM" on the raw command line, PROGRAM is started in place of
// the engine and gets the engine's path, a blank, the text before the
// option, a blank and the text after the closing quote. Returns 0 when the
// command line has no such option.
static int AlternateProgram(const char* raw, const char* enginePath, char* program, char* inputs)
{
    const char* option = FindEngineOption(raw);
    if (!option || option[2] != '"')
        return 0;
    const char* name = option + 3;
    const char* close = name;
    while (*close && *close != '"')
        close = ProgNextChar(close);
    if (*close != '"')
        return 0;
    ULONG length = (ULONG)(close - name);
    if (length >= PROG_PATH_SIZE)
        length = PROG_PATH_SIZE - 1;
    for (ULONG i = 0; i < length; i++)
        program[i] = name[i];
    program[length] = 0;

    char before[PROG_TEXT_SIZE];
    ULONG head = (ULONG)(option - raw);
    if (head >= sizeof before)
        head = sizeof before - 1;
    for (ULONG i = 0; i < head; i++)
        before[i] = raw[i];
    before[head] = 0;

    StrCopyBounded(inputs, PROG_TEXT_SIZE, enginePath);
    StrAppendBounded(inputs, PROG_TEXT_SIZE, " ");
    StrAppendBounded(inputs, PROG_TEXT_SIZE, before);
    StrAppendBounded(inputs, PROG_TEXT_SIZE, " ");
    StrAppendBounded(inputs, PROG_TEXT_SIZE, close + 1);
    return 1;
}

static void DeletePayload(const char* dir)
{
    for (ULONG i = 0; i < sizeof s_payloadFiles / sizeof s_payloadFiles[0]; i++)
    {
        char path[PROG_PATH_SIZE];
        StrCopyBounded(path, sizeof path, dir);
        if (StrAppendBounded(path, sizeof path, s_payloadFiles[i]))
            DosDelete(path);
    }
}

// The deleter's own environment with PROG_OUTCOME_VAR naming `handle`, as
// an environment block in memory of its own (DosFreeMem). An entry of that
// name that the deleter had itself is left out.
static APIRET EnvironmentNaming(HFILE handle, char** block)
{
    char entry[sizeof PROG_OUTCOME_VAR + 16];
    char number[16];
    StrCopy(entry, PROG_OUTCOME_VAR "=");
    StrAppend(entry, itoa((int)handle, number, 10));

    PPIB pib = 0;
    DosGetInfoBlocks(0, &pib);
    const char* own = pib->pib_pchenv;
    ULONG size = 0;
    while (own && own[size])
        size += StrLength(own + size) + 1;
    APIRET rc = DosAllocMem((PPVOID)block, size + StrLength(entry) + 2, PAG_COMMIT | PAG_READ | PAG_WRITE);
    if (rc != NO_ERROR)
        return rc;
    char* out = *block;
    ULONG nameLength = StrLength(PROG_OUTCOME_VAR "=");
    for (ULONG at = 0; at < size; at += StrLength(own + at) + 1)
    {
        const char* e = own + at;
        ULONG n = 0;
        while (n < nameLength && e[n] == entry[n])
            n++;
        if (n == nameLength)
            continue;
        StrCopy(out, e);
        out += StrLength(e) + 1;
    }
    StrCopy(out, entry);
    out[StrLength(entry) + 1] = 0;
    return NO_ERROR;
}

// Starts `program` in an independent PM session titled with its path. It
// inherits the write end of a pipe, which its environment names; the
// deleter keeps only the read end, in *watch, so that reading it comes to
// an end once the program and whatever it handed the write end to have
// ended. Returns the first failure, or NO_ERROR.
static APIRET StartWatched(char* program, char* inputs, HFILE* watch)
{
    HFILE readEnd = 0;
    HFILE writeEnd = 0;
    APIRET rc = DosCreatePipe(&readEnd, &writeEnd, OUTCOME_PIPE_SIZE);
    if (rc != NO_ERROR)
        return rc;
    char* environment = 0;
    rc = ProgKeepHandle(readEnd);
    if (rc == NO_ERROR)
        rc = EnvironmentNaming(writeEnd, &environment);
    if (rc == NO_ERROR)
    {
        PID pid = 0;
        rc = StartInheritingPmSession(program, inputs, program, environment, &pid);
        if (rc == ERROR_SMG_START_IN_BACKGROUND)
            rc = NO_ERROR; // started, though not in the foreground
        DosFreeMem(environment);
    }
    DosClose(writeEnd);
    if (rc == NO_ERROR)
        *watch = readEnd;
    else
        DosClose(readEnd);
    return rc;
}

// Reads the pipe to its end. Returns 1 when the engine told its outcome on
// the way, 0 when it ended without a word (killed, trapped).
static int WaitForEnd(HFILE watch)
{
    ULONG outcome = 0;
    ULONG told = 0;
    char buffer[64];
    ULONG got = 0;
    while (DosRead(watch, buffer, sizeof buffer, &got) == NO_ERROR && got > 0)
        for (ULONG i = 0; i < got && told < sizeof outcome; i++)
            ((char*)&outcome)[told++] = buffer[i];
    DosClose(watch);
    return told == sizeof outcome &&
           (outcome == ENGINE_DONE || outcome == ENGINE_STOPPED || outcome == ENGINE_FAILED);
}

int main(int argc, char** argv)
{
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ProgSetAnchorBlock(hab);

    char dir[PROG_PATH_SIZE];
    char args[PROG_TEXT_SIZE];
    char program[PROG_PATH_SIZE];
    char inputs[PROG_TEXT_SIZE];
    ProgDirectoryOf(argc > 0 ? argv[0] : "", dir, sizeof dir);
    ProgJoinArguments(argc, argv, args, sizeof args);

    const char* option = FindEngineOption(args);
    StrCopyBounded(program, sizeof program, dir);
    StrAppendBounded(program, sizeof program, option ? ENGINE_FILE_EXE : ENGINE_FILE);
    StrCopyBounded(inputs, sizeof inputs, args);

    // The raw command line: the program name, a NUL, the argument string.
    PPIB pib = 0;
    DosGetInfoBlocks(0, &pib);
    const char* raw = pib->pib_pchcmd + StrLength(pib->pib_pchcmd) + 1;
    char enginePath[PROG_PATH_SIZE];
    StrCopy(enginePath, program);
    int alternate = AlternateProgram(raw, enginePath, program, inputs);

    HFILE watch = 0;
    if (StartWatched(program, inputs, &watch) == NO_ERROR)
    {
        // The engine tells how the installation ended (it has reported what
        // stopped it itself); one that ended without telling was killed or
        // crashed: say so. Another program named with -e tells nothing: its
        // end is all there is to wait for.
        if (!WaitForEnd(watch) && !alternate)
            ProgShowError(ENDED_EARLY, START_ERROR_TITLE);
    }
    else
        ProgShowError(START_ERROR, START_ERROR_TITLE);

    DosSleep(END_WAIT_MS);
    DeletePayload(dir);

    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
