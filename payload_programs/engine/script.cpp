#define INCL_BASE
#define INCL_WIN
#include <os2.h>

#include <stdio.h>
#include <stdlib.h>

#include "script.h"

#include "progutil.h"
#include "strutil.h"

#define LINE_SIZE 512
#define MAX_VARS 40
#define VAR_NAME_SIZE 32
#define MAX_WORDS 16
#define MAX_INPUT_LINES 16
#define TOOL_NAME "TXOS2INS.EXE"
#define STEP_INPUT "~INS0263.~MP"
#define STEP_ANSWER "~INS0264.~MP"
#define ERROR_TITLE "Installation Error"

typedef struct ScriptVar
{
    char name[VAR_NAME_SIZE];
    char value[PROG_PATH_SIZE];
} ScriptVar;

typedef struct Step
{
    char words[MAX_WORDS][PROG_PATH_SIZE]; // the statement's words, values put in
    int count;
    char lines[MAX_INPUT_LINES][LINE_SIZE]; // RUN: the tool's input lines
    int lineCount;
} Step;

static ScriptVar s_vars[MAX_VARS];
static int s_varCount;
static FILE* s_script;
static int s_lineNumber;
static char s_scriptName[PROG_PATH_SIZE];

static void Report(const char* what, const char* detail)
{
    char text[LINE_SIZE + PROG_PATH_SIZE];
    StrCopyBounded(text, sizeof text, what);
    if (detail)
    {
        StrAppendBounded(text, sizeof text, "\n    ");
        StrAppendBounded(text, sizeof text, detail);
    }
    ProgShowError(text, ERROR_TITLE);
}

static void ReportLine(const char* what)
{
    char where[PROG_PATH_SIZE + 16];
    char number[16];
    StrCopyBounded(where, sizeof where, s_scriptName);
    StrAppendBounded(where, sizeof where, " line ");
    StrAppendBounded(where, sizeof where, itoa(s_lineNumber, number, 10));
    Report(what, where);
}

static ScriptVar* FindVar(const char* name, ULONG length)
{
    for (int i = 0; i < s_varCount; i++)
        if (StrLength(s_vars[i].name) == length)
        {
            ULONG k = 0;
            while (k < length && (s_vars[i].name[k] & ~0x20) == (name[k] & ~0x20))
                k++;
            if (k == length)
                return &s_vars[i];
        }
    return 0;
}

static int SetVar(const char* name, const char* value)
{
    ScriptVar* v = FindVar(name, StrLength(name));
    if (!v)
    {
        if (s_varCount == MAX_VARS || StrLength(name) >= VAR_NAME_SIZE)
            return 0;
        v = &s_vars[s_varCount++];
        StrCopy(v->name, name);
    }
    return StrCopyBounded(v->value, sizeof v->value, value);
}

// Puts variable values in place of %NAME%; %% is a percent sign. An
// unknown name is an error, and so is a result that does not fit `size`
// (reported with `tooLong`). Returns 0 (reported) on failure.
static int Substitute(const char* in, char* out, ULONG size, const char* tooLong)
{
    ULONG n = 0;
    out[0] = 0;
    for (const char* p = in; *p;)
    {
        const char* piece = p;
        ULONG length = (ULONG)(ProgNextChar(p) - p);
        if (*p == '%')
        {
            const char* end = p + 1;
            while (*end && *end != '%')
                end = ProgNextChar(end);
            if (*end != '%')
            {
                ReportLine("Unclosed % in the installation script:");
                return 0;
            }
            if (end == p + 1)
                piece = "%";
            else
            {
                ScriptVar* v = FindVar(p + 1, (ULONG)(end - p - 1));
                if (!v)
                {
                    ReportLine("Unknown value named in the installation script:");
                    return 0;
                }
                piece = v->value;
            }
            length = StrLength(piece);
            p = end + 1;
        }
        else
            p += length;
        if (n + length >= size)
        {
            ReportLine(tooLong);
            return 0;
        }
        for (ULONG i = 0; i < length; i++)
            out[n++] = piece[i];
        out[n] = 0;
    }
    return 1;
}

// Splits a line into words: blanks separate, double quotes group (and are
// dropped); a quote left open is an error, since where the word ends is
// then a guess. Values are put in afterwards, into each word: a value is
// always one word, whatever blanks it holds. Returns the word count, or -1.
static int SplitWords(const char* line, Step* step)
{
    char word[LINE_SIZE];
    step->count = 0;
    const char* p = line;
    for (;;)
    {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        if (step->count == MAX_WORDS)
        {
            ReportLine("Too many words on a line of the installation script:");
            return -1;
        }
        ULONG n = 0;
        int quoted = 0;
        while (*p && (quoted || (*p != ' ' && *p != '\t')))
        {
            const char* next = ProgNextChar(p);
            if (*p == '"')
                quoted = !quoted;
            else
                while (p < next)
                    word[n++] = *p++; // the line fits LINE_SIZE, so does a word of it
            p = next;
        }
        if (quoted)
        {
            ReportLine("Unclosed quote in the installation script:");
            return -1;
        }
        word[n] = 0;
        if (!Substitute(word, step->words[step->count++], PROG_PATH_SIZE,
                        "Word too long in the installation script:"))
            return -1;
    }
    return step->count;
}

// Reads one whole line of `f` without its line end into `line` (LINE_SIZE
// bytes): 1, 0 at the end of the file, -1 for a line longer than
// LINE_SIZE - 1 characters (none of it is taken, and its rest is not read
// as a line of its own).
static int ReadWholeLine(FILE* f, char* line)
{
    char text[LINE_SIZE + 1];
    if (!fgets(text, sizeof text, f))
        return 0;
    ULONG n = StrLength(text);
    int ended = n > 0 && text[n - 1] == '\n';
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r'))
        text[--n] = 0;
    if (!ended && n >= LINE_SIZE)
        return -1;
    StrCopy(line, text);
    return 1;
}

// Reads one line of the script; 0 at its end, -1 (reported) for a line that
// does not fit.
static int ReadLine(char* line)
{
    int got = ReadWholeLine(s_script, line);
    if (got == 0)
        return 0;
    s_lineNumber++;
    if (got < 0)
        ReportLine("Line too long in the installation script:");
    return got;
}

static int IsBlankOrComment(const char* line)
{
    while (*line == ' ' || *line == '\t')
        line++;
    return *line == 0 || *line == '#' || *line == ';';
}

// "WHEN name HAS bits" at words[at..]: 1 when the step runs, 0 when it is
// skipped, -1 on a malformed condition. *next receives the word after it.
static int Condition(Step* step, int at, int* next)
{
    *next = at;
    if (at >= step->count || StrCompareNoCase(step->words[at], "WHEN") != 0)
        return 1;
    if (at + 4 > step->count || StrCompareNoCase(step->words[at + 2], "HAS") != 0)
    {
        ReportLine("Expected WHEN name HAS bits in the installation script:");
        return -1;
    }
    ScriptVar* v = FindVar(step->words[at + 1], StrLength(step->words[at + 1]));
    if (!v)
    {
        ReportLine("Unknown value named in the installation script:");
        return -1;
    }
    *next = at + 4;
    return ((ULONG)ParseDecimal(v->value) & (ULONG)ParseDecimal(step->words[at + 3])) != 0;
}

static int WriteInputFile(const char* path, Step* step)
{
    FILE* f = fopen(path, "w");
    if (!f)
    {
        Report("Unable to create the step's input file:", path);
        return 0;
    }
    int ok = 1;
    for (int i = 0; i < step->lineCount; i++)
        if (fprintf(f, "%s\n", step->lines[i]) < 0)
            ok = 0;
    if (fclose(f) != 0)
        ok = 0;
    if (!ok)
    {
        Report("Unable to write the step's input file:", path);
        DosDelete(path);
    }
    return ok;
}

// Appends a blank and an argument to an argument string, in quotes when it
// holds a blank, so that the program started gets it as one argument.
static void AppendArgument(char* args, ULONG size, const char* arg)
{
    int blank = 0;
    for (const char* p = arg; *p; p++)
        blank = blank || *p == ' ' || *p == '\t';
    StrAppendBounded(args, size, blank ? " \"" : " ");
    StrAppendBounded(args, size, arg);
    if (blank)
        StrAppendBounded(args, size, "\"");
}

// RUN command [WHEN ...] [KEEP name...]: the lines up to END are the input
// file. Returns SCRIPT_DONE to go on, SCRIPT_STOPPED or SCRIPT_FAILED.
static int RunStep(Step* step, const char* scriptDir, const char* workDir)
{
    char command[PROG_PATH_SIZE];
    if (step->count < 2)
    {
        ReportLine("RUN needs a command word in the installation script:");
        return SCRIPT_FAILED;
    }
    StrCopy(command, step->words[1]);
    int next = 0;
    int runs = Condition(step, 2, &next);
    if (runs < 0)
        return SCRIPT_FAILED;
    char keep[MAX_WORDS][VAR_NAME_SIZE];
    int keepCount = 0;
    if (next < step->count)
    {
        if (StrCompareNoCase(step->words[next], "KEEP") != 0)
        {
            ReportLine("Unexpected word after RUN in the installation script:");
            return SCRIPT_FAILED;
        }
        for (int i = next + 1; i < step->count; i++)
            if (!StrCopyBounded(keep[keepCount++], VAR_NAME_SIZE, step->words[i]))
            {
                ReportLine("Name too long in the installation script:");
                return SCRIPT_FAILED;
            }
    }

    // the input lines, values put in
    char line[LINE_SIZE];
    step->lineCount = 0;
    for (;;)
    {
        int got = ReadLine(line);
        if (got < 0)
            return SCRIPT_FAILED;
        if (got == 0)
        {
            ReportLine("RUN without END in the installation script:");
            return SCRIPT_FAILED;
        }
        const char* t = line;
        while (*t == ' ' || *t == '\t')
            t++;
        if (StrCompareNoCase(t, "END") == 0)
            break;
        if (!runs)
            continue;
        if (step->lineCount == MAX_INPUT_LINES)
        {
            ReportLine("Too many input lines in a step of the installation script:");
            return SCRIPT_FAILED;
        }
        if (!Substitute(t, step->lines[step->lineCount++], LINE_SIZE, "Line too long in the installation script:"))
            return SCRIPT_FAILED;
    }
    if (!runs)
        return SCRIPT_DONE;

    char input[PROG_PATH_SIZE], answer[PROG_PATH_SIZE], tool[PROG_PATH_SIZE];
    StrCopyBounded(input, sizeof input, workDir);
    StrAppendBounded(input, sizeof input, STEP_INPUT);
    StrCopyBounded(answer, sizeof answer, workDir);
    StrAppendBounded(answer, sizeof answer, STEP_ANSWER);
    StrCopyBounded(tool, sizeof tool, scriptDir);
    StrAppendBounded(tool, sizeof tool, TOOL_NAME);
    DosDelete(answer);
    if (!WriteInputFile(input, step))
        return SCRIPT_FAILED;

    char args[PROG_TEXT_SIZE];
    StrCopyBounded(args, sizeof args, command);
    AppendArgument(args, sizeof args, input);
    AppendArgument(args, sizeof args, answer);
    PID pid = 0;
    APIRET rc = ProgStart(tool, args, &pid);
    if (rc != NO_ERROR)
    {
        DosDelete(input);
        Report("Unable to start the install tool:", tool);
        return SCRIPT_FAILED;
    }
    RESULTCODES ended;
    ProgWaitForEnd(pid, &ended);
    DosDelete(input); // the tool deletes it; a tool that died early may not have

    FILE* f = fopen(answer, "r");
    if (!f)
        return SCRIPT_STOPPED; // the tool has shown why, or the user left
    int result = SCRIPT_STOPPED;
    if (ReadWholeLine(f, line) > 0 && StrCompare(line, "OK") == 0)
    {
        result = SCRIPT_DONE;
        for (int i = 0; i < keepCount; i++)
        {
            int got = ReadWholeLine(f, line);
            if (got == 0)
                line[0] = 0;
            if (got < 0 || StrLength(line) >= PROG_PATH_SIZE)
            {
                char where[PROG_PATH_SIZE + 16];
                char number[16];
                StrCopyBounded(where, sizeof where, answer);
                StrAppendBounded(where, sizeof where, " line ");
                StrAppendBounded(where, sizeof where, itoa(i + 2, number, 10));
                Report("A value answered by the install tool is too long:", where);
                result = SCRIPT_FAILED;
                break;
            }
            if (!SetVar(keep[i], line))
            {
                Report("Too many values kept by the installation script:", keep[i]);
                result = SCRIPT_FAILED;
                break;
            }
        }
    }
    fclose(f);
    DosDelete(answer);
    return result;
}

// The system's copy puts the new file in place only once it is whole, so a
// copy that fails leaves whatever the target was, the user's file included.
static int CopyFile(const char* from, const char* to)
{
    HFILE in = 0;
    ULONG action = 0;
    if (DosOpen(from, &in, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY, 0) != NO_ERROR)
    {
        Report("Unable to open a product file:", from);
        return 0;
    }
    DosClose(in);
    APIRET rc = DosCopy(from, to, DCPY_EXISTING);
    if (rc == NO_ERROR)
        return 1;
    if (rc == ERROR_DISK_FULL || rc == ERROR_READ_FAULT || rc == ERROR_WRITE_FAULT)
        Report("Unable to copy a product file:", to);
    else
        Report("Unable to create a product file:", to);
    return 0;
}

// dir, a backslash where it has none, and name.
static int JoinPath(char* out, const char* dir, const char* name)
{
    StrCopyBounded(out, PROG_PATH_SIZE, dir);
    if (out[0] && !ProgEndsInSeparator(out))
        StrAppendBounded(out, PROG_PATH_SIZE, "\\");
    return StrAppendBounded(out, PROG_PATH_SIZE, name);
}

// The first word of a trailing WHEN condition, or the word count.
static int ConditionStart(Step* step, int from)
{
    for (int i = from; i < step->count; i++)
        if (StrCompareNoCase(step->words[i], "WHEN") == 0)
            return i;
    return step->count;
}

// COPY from-dir to-dir name... [WHEN ...]
static int CopyStep(Step* step)
{
    int names = ConditionStart(step, 3);
    if (names < 4)
    {
        ReportLine("COPY needs a source folder, a target folder and file names in the installation script:");
        return SCRIPT_FAILED;
    }
    int next = 0;
    int runs = Condition(step, names, &next);
    if (runs < 0)
        return SCRIPT_FAILED;
    if (next != step->count)
    {
        ReportLine("Unexpected word after COPY in the installation script:");
        return SCRIPT_FAILED;
    }
    for (int i = 3; runs && i < names; i++)
    {
        char from[PROG_PATH_SIZE], to[PROG_PATH_SIZE];
        if (!JoinPath(from, step->words[1], step->words[i]) || !JoinPath(to, step->words[2], step->words[i]))
        {
            ReportLine("Path too long in the installation script:");
            return SCRIPT_FAILED;
        }
        if (!CopyFile(from, to))
            return SCRIPT_FAILED;
    }
    return SCRIPT_DONE;
}

// MKDIR folder [WHEN ...]: a folder that is there already is fine.
static int MakeDirStep(Step* step)
{
    int next = 0;
    if (step->count < 2)
    {
        ReportLine("MKDIR needs a folder in the installation script:");
        return SCRIPT_FAILED;
    }
    int runs = Condition(step, 2, &next);
    if (runs < 0)
        return SCRIPT_FAILED;
    if (next != step->count)
    {
        ReportLine("Unexpected word after MKDIR in the installation script:");
        return SCRIPT_FAILED;
    }
    if (!runs)
        return SCRIPT_DONE;
    FILESTATUS3 status;
    if (DosCreateDir(step->words[1], 0) == NO_ERROR ||
        (DosQueryPathInfo(step->words[1], FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
         (status.attrFile & FILE_DIRECTORY)))
        return SCRIPT_DONE;
    Report("Unable to create a folder:", step->words[1]);
    return SCRIPT_FAILED;
}

int RunScript(const char* scriptPath, const char* workDir)
{
    static Step step;
    char line[LINE_SIZE];
    char scriptDir[PROG_PATH_SIZE];

    s_varCount = 0;
    s_lineNumber = 0;
    StrCopyBounded(s_scriptName, sizeof s_scriptName, scriptPath);
    ProgDirectoryOf(scriptPath, scriptDir, sizeof scriptDir);
    SetVar("SCRIPTDIR", scriptDir);
    SetVar("WORKDIR", workDir);

    s_script = fopen(scriptPath, "r");
    if (!s_script)
    {
        Report("Unable to open the installation script:", scriptPath);
        return SCRIPT_FAILED;
    }
    int result = SCRIPT_DONE;
    int got;
    while (result == SCRIPT_DONE && (got = ReadLine(line)) != 0)
    {
        if (got < 0)
        {
            result = SCRIPT_FAILED;
            break;
        }
        if (IsBlankOrComment(line))
            continue;
        if (SplitWords(line, &step) < 0)
        {
            result = SCRIPT_FAILED;
            break;
        }
        const char* verb = step.words[0];
        if (StrCompareNoCase(verb, "RUN") == 0)
            result = RunStep(&step, scriptDir, workDir);
        else if (StrCompareNoCase(verb, "COPY") == 0)
            result = CopyStep(&step);
        else if (StrCompareNoCase(verb, "MKDIR") == 0)
            result = MakeDirStep(&step);
        else if (StrCompareNoCase(verb, "SET") == 0 && step.count == 3)
        {
            if (!SetVar(step.words[1], step.words[2]))
            {
                ReportLine("Too many values set by the installation script:");
                result = SCRIPT_FAILED;
            }
        }
        else
        {
            ReportLine("Unknown statement in the installation script:");
            result = SCRIPT_FAILED;
        }
    }
    fclose(s_script);
    s_script = 0;
    return result;
}
