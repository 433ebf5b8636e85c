// Starting a program as an independent Presentation Manager session, the
// way the launcher starts the deleter and the deleter starts the engine.
#pragma once

#include <os2.h>

// DosStartSession with the STARTDATA of an independent, foreground, visible
// PM session (every other field zero). *pid receives the process id.
// Returns DosStartSession's result.
APIRET StartPmSession(char* program, char* inputs, char* title, PID* pid);

// The same session, which inherits the starter's open handles (those not
// marked OPEN_FLAGS_NOINHERIT) and gets `environment`, an OS/2 environment
// block: the NUL-terminated "NAME=value" strings and one NUL more.
APIRET StartInheritingPmSession(char* program, char* inputs, char* title, char* environment, PID* pid);
