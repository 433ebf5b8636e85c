// QM20DEL, the deleter: starts the installation engine from its own
// directory, passes the launcher's arguments on unchanged, and removes the
// payload files once the engine has ended.
#define INCL_BASE
#define INCL_WIN
#include <os2.h>

#include "progutil.h"
#include "strutil.h"

#define ENGINE_FILE "~INS0463.~MP"
#define ENGINE_FILE_EXE "~INS0463.EXE"
#define START_ERROR "Setup was unable to start up the installation program. Error 301."
#define START_ERROR_TITLE "Setup Initialization Error"
#define ENDED_EARLY "The installation program ended before the installation was complete. Error 302."
#define END_WAIT_MS 1000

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
    for (const char* name : s_payloadFiles)
    {
        char path[PROG_PATH_SIZE];
        StrCopyBounded(path, sizeof path, dir);
        if (StrAppendBounded(path, sizeof path, name))
            DosDelete(path);
    }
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
    AlternateProgram(raw, enginePath, program, inputs);

    PID pid = 0;
    APIRET rc = ProgStart(program, inputs, &pid);
    if (rc == NO_ERROR)
    {
        // The engine ends with 0 once it has run the script to its end (it
        // reports what stopped the script itself); one that was killed,
        // crashed or ended with a code of no installation's end has not
        // said why: say it.
        RESULTCODES ended;
        if (ProgWaitForEnd(pid, &ended) == NO_ERROR &&
            (ended.codeTerminate != TC_EXIT ||
             (ended.codeResult != ENGINE_DONE && ended.codeResult != ENGINE_STOPPED && ended.codeResult != ENGINE_FAILED)))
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
