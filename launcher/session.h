// Starting a program as an independent Presentation Manager session, the
// way the launcher starts the deleter and the payload programs start theirs.
#pragma once

#include <os2.h>

// DosStartSession with the STARTDATA of an independent, foreground, visible
// PM session (every other field zero). *pid receives the process id.
// Returns DosStartSession's result.
APIRET StartPmSession(char* program, char* inputs, char* title, PID* pid);
