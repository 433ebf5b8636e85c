/*
 * Rebuilds the two payload files in a directory and starts a program from there in its own PM
 * session. CheckLoadedEngine belongs before StartDeleter: its result has the meaning of mustWrite,
 * and on 0 it has already set the directory and program name to pass on. Chunk counts and check
 * values are string resources of the executable. The anchor block, arguments, logo window and
 * engine name choice are read from g_launcher, which must be filled first.
 */
#define INCL_BASE
#define INCL_WIN
#include <os2.h>

#include "handoff.h"

#include "cmdline.h"
#include "launcher_state.h"
#include "messages.h"
#include "payload_store.h"
#include "session.h"
#include "strutil.h"

#define MODULE_NAME_SIZE 261
#define COUNT_TEXT_SIZE 10
#define CHECK_TEXT_SIZE 10
// deleterArgs, " -cx", " -x" and workDir always fit
#define INPUTS_SIZE (LAUNCHER_ARGS_SIZE + LAUNCHER_PATH_SIZE + 16)

// Both outputs stay untouched when the result is 1, so the caller's own directory and program name
// remain in force. The query only finds a module that is already loaded; it loads nothing.
int CheckLoadedEngine(char* workDir, char* programName)
{
    HMODULE module = NULLHANDLE;
    if (DosQueryModuleHandle(ENGINE_MODULE, &module) != NO_ERROR)
        return 1;
    char path[MODULE_NAME_SIZE];
    path[0] = 0;
    // Without the loaded engine's file there is nothing to start next to
    // it: the payload is written as usual.
    if (DosQueryModuleName(module, sizeof path, path) != NO_ERROR)
        return 1;
    path[sizeof path - 1] = 0;
    DirectoryOfPath(path, workDir);
    StrCopyBounded(programName, PROGRAM_NAME_SIZE, ENGINE_FILE);
    return 0;
}

static const char* EngineFileName(void)
{
    return g_launcher.engineExe ? ENGINE_FILE_EXE : ENGINE_FILE;
}

// The check value of a group: string GROUP_CHECK_STRING(group), eight
// hexadecimal digits. 0 when it is missing or not so.
static int ReadGroupCheck(ULONG group, ULONG* value)
{
    // Room for nine characters and the NUL: a ninth digit is still counted, so a longer value is
    // refused instead of being cut to eight digits.
    char text[CHECK_TEXT_SIZE];
    text[0] = 0;
    WinLoadString(g_launcher.hab, NULLHANDLE, GROUP_CHECK_STRING(group), sizeof text, text);
    ULONG v = 0;
    int digits = 0;
    for (const char* p = text; *p; p++, digits++)
    {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (*p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        else if (*p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else
            return 0;
        v = v << 4 | (ULONG)d;
    }
    *value = v;
    return digits == 8;
}

int WritePayloadFile(const char* dir, ULONG group, const char* name)
{
    char path[LAUNCHER_PATH_SIZE];
    if (!JoinPath(path, dir, name))
        return 0;
    HFILE file = 0;
    ULONG action = 0;
    if (DosOpen(path, &file, &action, 0, FILE_NORMAL,
                OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, 0) != NO_ERROR)
        return 0;

    char countText[COUNT_TEXT_SIZE];
    countText[0] = 0;
    WinLoadString(g_launcher.hab, NULLHANDLE, group, sizeof countText, countText);
    LONG count = ParseDecimal(countText);

    // A chunk can be damaged where the decoder cannot see it: the file must
    // also have its group's check value, or it is not kept.
    ULONG expected = 0;
    int ok = ReadGroupCheck(group, &expected);
    StartAppendCheck();
    for (LONG i = 0; ok && i < count; i++)
    {
        PumpPendingMessages(g_launcher.hab);
        // Chunk numbers count up from the group: a count of 3 in group 500 takes 500, 501 and 502.
        // More than 100 engine chunks would reach the numbers of group 600.
        ok = AppendPayloadChunk(file, group + (ULONG)i);
    }
    // OS/2 does not delete an open file, so the close must come before DosDelete.
    DosClose(file);
    if (ok && AppendCheckValue() == expected)
        return 1;
    DosDelete(path);
    return 0;
}

int WritePayloadFiles(const char* dir)
{
    if (!WritePayloadFile(dir, DELETER_GROUP, DELETER_FILE))
    {
        ShowLauncherError(MSG_DELETER_WRITE, 0);
        return 0;
    }
    if (!WritePayloadFile(dir, ENGINE_GROUP, EngineFileName()))
    {
        ShowLauncherError(MSG_ENGINE_WRITE, 0);
        return 0;
    }
    return 1;
}

int StartDeleter(char* workDir, const char* programName, int mustWrite)
{
    if (mustWrite == 1 && !WritePayloadFiles(workDir))
        return 0;

    char program[LAUNCHER_PATH_SIZE + 2];
    // The path is bounded two bytes below the buffer size, which leaves room for the blank even
    // after the longest path.
    StrCopyBounded(program, LAUNCHER_PATH_SIZE, workDir);
    AppendBackslash(program);
    StrAppendBounded(program, LAUNCHER_PATH_SIZE, programName);
    StrAppendBounded(program, sizeof program, " ");

    char inputs[INPUTS_SIZE];
    StrCopyBounded(inputs, sizeof inputs, g_launcher.deleterArgs);
    StrAppendBounded(inputs, sizeof inputs, g_launcher.hwndLogo ? " -cx" : " -c");
    StrAppendBounded(inputs, sizeof inputs, " -x");
    StrAppendBounded(inputs, sizeof inputs, workDir);

    char title[] = DELETER_TITLE;
    PID pid = 0;
    APIRET rc = StartPmSession(program, inputs, title, &pid);
    // The second code means that the session runs, though not in the foreground, so it counts as
    // success.
    if (rc == NO_ERROR || rc == ERROR_SMG_START_IN_BACKGROUND)
        return 1;

    ShowLauncherError(MSG_START_FAILED, 0);
    // With any other value this call wrote no files, and those in workDir are left alone.
    if (mustWrite == 1)
    {
        char path[LAUNCHER_PATH_SIZE];
        if (JoinPath(path, workDir, DELETER_FILE))
            DosDelete(path);
        if (JoinPath(path, workDir, EngineFileName()))
            DosDelete(path);
    }
    return 0;
}
