// Small services shared by the payload programs: paths, the joined
// argument text, and starting a program and waiting for its end.
#pragma once

#include "os2def.h"

#define PROG_PATH_SIZE 264
#define PROG_TEXT_SIZE 1024

// The directory part of `path` with its trailing backslash ("A:" for
// "A:X", empty for a bare name), in a buffer of `size` bytes.
void ProgDirectoryOf(const char* path, char* out, ULONG size);

// argv[1..] joined, each argument followed by one blank. Returns 0 when
// the text did not fit (it is then cut after the last whole argument).
int ProgJoinArguments(int argc, char** argv, char* out, ULONG size);

// Starts `program` with the argument string `inputs` as an independent PM
// session titled `title`; *pid receives its process id. Returns the result
// of DosStartSession (0 or ERROR_SMG_START_IN_BACKGROUND when started).
APIRET ProgStart(const char* program, const char* inputs, const char* title, PID* pid);

// Returns once process `pid` has ended.
void ProgWaitForEnd(PID pid);

// The error box of the payload programs: modal, on the desktop.
void ProgShowError(const char* text, const char* title);
