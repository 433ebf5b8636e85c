/*
 * Both starters go through one helper that fills a zeroed STARTDATA and hands it to
 * DosStartSession; they differ only in whether the new session takes its handles and environment
 * from the shell or from the caller.
 */
#define INCL_BASE
#include <os2.h>

#include "session.h"

#include <string.h>

static APIRET StartSession(char* program, char* inputs, char* title, USHORT inherit, char* environment, PID* pid)
{
    STARTDATA data;
    // Zeroing first leaves each field not assigned below at zero, which asks DosStartSession for
    // its default.
    memset(&data, 0, sizeof data);
    data.Length = 60; // the OS/2 record up to and including ObjectBuffLen
    data.Related = SSF_RELATED_INDEPENDENT;
    data.FgBg = SSF_FGBG_FORE;
    data.TraceOpt = SSF_TRACEOPT_NONE;
    data.PgmTitle = title;
    data.PgmName = program;
    data.PgmInputs = (PBYTE)inputs;
    data.Environment = (PBYTE)environment;
    data.InheritOpt = inherit;
    data.SessionType = SSF_TYPE_PM;
    data.PgmControl = SSF_CONTROL_VISIBLE;
    ULONG session = 0;
    *pid = 0;
    return DosStartSession(&data, &session, pid);
}

APIRET StartPmSession(char* program, char* inputs, char* title, PID* pid)
{
    return StartSession(program, inputs, title, SSF_INHERTOPT_SHELL, 0, pid);
}

APIRET StartInheritingPmSession(char* program, char* inputs, char* title, char* environment, PID* pid)
{
    return StartSession(program, inputs, title, SSF_INHERTOPT_PARENT, environment, pid);
}
