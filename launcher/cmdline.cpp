#define INCL_BASE
#define INCL_WIN
#include <os2.h>

#include "cmdline.h"

#include "launcher_state.h"
#include "messages.h"
#include "strutil.h"

#define SCRIPT_FALLBACK "INSTALL.INS"

// Set by ExtractOptionValue when a value did not fit its buffer. A cut
// script path is never looked up: it could name another file.
static int s_valueCut;

const char* NextChar(const char* p) { return StrNextChar(g_launcher.hab, p); }

// Appends the whole character [p, next) to the NUL-terminated `dest` of
// LAUNCHER_PATH_SIZE bytes; returns 0 (dest unchanged) when it does not fit.
static int AppendChar(char* dest, const char* p, const char* next)
{
    ULONG n = StrLength(dest);
    ULONG len = (ULONG)(next - p);
    if (n + len + 1 > LAUNCHER_PATH_SIZE)
        return 0;
    for (ULONG i = 0; i < len; i++)
        dest[n + i] = p[i];
    dest[n + len] = 0;
    return 1;
}

const char* ExtractOptionValue(char* dest, const char* src)
{
    const char* start = src;
    char terminator = ' ';
    int quoted = 0;
    if (*src == '"' || *src == '\'')
    {
        terminator = *src;
        quoted = 1;
        src = NextChar(src);
        dest[0] = 0;
    }

    const char* p = src;
    int started = quoted;
    while (*p && *p != terminator)
    {
        const char* next = NextChar(p);
        if (!started)
        {
            dest[0] = 0; // an unquoted value replaces dest only when it has a character
            started = 1;
        }
        if (!AppendChar(dest, p, next))
            s_valueCut = 1;
        p = next;
    }

    if (quoted)
    {
        if (*p == terminator)
            return NextChar(p);
        ShowLauncherError(MSG_INCOMPLETE_QUOTE, start);
    }
    return p;
}

static int FindFile(const char* path)
{
    HDIR hdir = HDIR_SYSTEM;
    FILEFINDBUF3 found;
    ULONG count = 1;
    return DosFindFirst(path, &hdir, FILE_ARCHIVED, &found, sizeof found, &count, FIL_STANDARD) ==
           NO_ERROR;
}

int FindScriptFile(const char* path)
{
    if (FindFile(path))
        return 1;
    if (g_launcher.scriptGiven)
        return 0;
    char other[LAUNCHER_PATH_SIZE];
    DirectoryOfPath(path, other);
    AppendBackslash(other);
    if (!StrAppendBounded(other, sizeof other, SCRIPT_FALLBACK))
        return 0;
    return FindFile(other);
}

int ParseCommandLine(const char* text)
{
    char scratch[LAUNCHER_PATH_SIZE];
    int wordStart = 1;
    int scriptCut = 0;

    g_launcher.scriptGiven = 0;
    g_launcher.noLogo = 0;
    g_launcher.engineExe = 0;
    StrCopyBounded(g_launcher.deleterArgs, sizeof g_launcher.deleterArgs, text);

    // Without -f, " -f" and the default script path follow the passed-on
    // text; where they do not fit, its last arguments give way. The text is
    // cut only at a blank between arguments (never inside a quoted option
    // value). -e is then that of the text passed on: the deleter sees only
    // that text and looks for the engine under the name it gives. -s
    // concerns the launcher alone and stays the user's.
    ULONG need = 3 + StrLength(g_launcher.scriptPath);
    ULONG keep = 0; // the longest run of whole arguments that leaves room
    LONG engineExeKept = 0;

    const char* p = text;
    while (*p)
    {
        if ((*p == '-' || *p == '/') && wordStart)
        {
            p = NextChar(p);
            wordStart = 0;
            char c = *p;
            if (c == 'F' || c == 'f')
            {
                g_launcher.scriptGiven = 1;
                s_valueCut = 0;
                p = ExtractOptionValue(g_launcher.scriptPath, NextChar(p));
                scriptCut |= s_valueCut;
            }
            else if (c == ' ')
            {
                wordStart = 1;
            }
            else if (c == 'S' || c == 's')
            {
                g_launcher.noLogo = 1;
                p = NextChar(p);
            }
            else if (c == 'E' || c == 'e')
            {
                g_launcher.engineExe = 1;
                scratch[0] = 0;
                p = ExtractOptionValue(scratch, NextChar(p));
            }
            // anything else is read again as ordinary text
            continue;
        }
        wordStart = *p == ' ';
        p = NextChar(p);
        ULONG end = (ULONG)(p - text);
        if (wordStart && end + need <= LAUNCHER_ARGS_SIZE - 1)
        {
            keep = end;
            engineExeKept = g_launcher.engineExe;
        }
    }

    if (!g_launcher.scriptGiven)
    {
        char* args = g_launcher.deleterArgs;
        if (StrLength(args) + need > LAUNCHER_ARGS_SIZE - 1)
        {
            args[keep] = 0;
            g_launcher.engineExe = engineExeKept;
        }
        StrAppendBounded(args, LAUNCHER_ARGS_SIZE, " -f");
        StrAppendBounded(args, LAUNCHER_ARGS_SIZE, g_launcher.scriptPath);
    }

    if (!scriptCut && FindScriptFile(g_launcher.scriptPath))
        return 1;
    ShowLauncherError(MSG_SCRIPT_NOT_FOUND, g_launcher.scriptPath);
    return 0;
}

void DirectoryOfPath(const char* path, char* out)
{
    // A cut path could name another directory: one that does not fit is
    // taken as having none.
    if (!StrCopyBounded(out, LAUNCHER_PATH_SIZE, path))
    {
        out[0] = 0;
        return;
    }
    char* lastBackslash = 0;
    char* lastColon = 0;
    int follows = 0;
    for (char* p = out; *p; p = (char*)NextChar(p))
    {
        if (*p == '\\')
        {
            lastBackslash = p;
            follows = 0;
        }
        else if (*p == ':')
        {
            lastColon = p;
        }
        else if (lastBackslash)
        {
            follows = 1;
        }
    }
    if (!lastBackslash && !lastColon)
        out[0] = 0;
    else if (lastBackslash)
    {
        if (follows)
            lastBackslash[1] = 0;
    }
    else
        lastColon[1] = 0;
}

void AppendBackslash(char* path)
{
    const char* last = 0;
    const char* p = path;
    for (; *p; p = NextChar(p))
        last = p;
    if (!last || *last == '\\')
        return;
    ULONG n = (ULONG)(p - path);
    if (n + 2 > LAUNCHER_PATH_SIZE)
        return; // no room: the caller's next append is cut and fails its look-up
    path[n] = '\\';
    path[n + 1] = 0;
}

int JoinPath(char* out, const char* dir, const char* name)
{
    StrCopyBounded(out, LAUNCHER_PATH_SIZE, dir);
    AppendBackslash(out);
    return StrAppendBounded(out, LAUNCHER_PATH_SIZE, name);
}
