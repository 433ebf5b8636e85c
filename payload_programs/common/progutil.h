// Small services shared by the payload programs: paths, the joined
// argument text, starting a program and waiting for its end, and the pipe
// through which the engine tells the deleter its outcome. Paths are taken
// apart and put together by whole characters, so the second byte of a
// double-byte character is never taken for a backslash.
#pragma once

#include <os2.h>

#define PROG_PATH_SIZE 264
#define PROG_TEXT_SIZE 1024

// The engine's exit codes: how the installation ended. Neither 1 (what a
// crash under a sanitizer, or a C runtime's failure, gives) nor 2 (what the
// machine gives a program it refuses) is among them.
#define ENGINE_DONE 0    // every step of the script ran
#define ENGINE_STOPPED 3 // a step answered CANCEL or nothing, after its own message if any
#define ENGINE_FAILED 4  // the script or a step could not be carried out (reported)

// The anchor block that character stepping uses: each program sets it
// once PM is set up.
void ProgSetAnchorBlock(HAB hab);
// The character after the one at `p`, whole; never past the terminator.
const char* ProgNextChar(const char* p);
// Whether `path` ends in a backslash or a colon of its own (not the second
// byte of a double-byte character); false for an empty text.
int ProgEndsInSeparator(const char* path);

// The engine tells the deleter how the installation ended through a pipe
// that the deleter made: the engine inherits the pipe's write end, whose
// handle the environment variable PROG_OUTCOME_VAR names in decimal, and
// writes its exit code there (one ULONG) before it ends. The deleter reads
// to the end of the pipe, which comes once every holder of the write end
// has ended, however it ended.
#define PROG_OUTCOME_VAR "QM20INST_OUTCOME"

// Marks `handle` OPEN_FLAGS_NOINHERIT, its other flags as they are, so that
// the programs this one starts do not hold it. Returns the result of
// DosQueryFHState or DosSetFHState.
APIRET ProgKeepHandle(HFILE handle);

// The directory part of `path` with its trailing backslash ("A:" for
// "A:X", empty for a bare name), in a buffer of `size` bytes.
void ProgDirectoryOf(const char* path, char* out, ULONG size);

// argv[1..] joined, each argument followed by one blank. Returns 0 when
// the text did not fit (it is then cut after the last whole argument).
int ProgJoinArguments(int argc, char** argv, char* out, ULONG size);

// Starts `program` with the argument string `inputs` as a child process
// whose end ProgWaitForEnd waits for; *pid receives its process id. Returns
// the result of DosExecPgm.
APIRET ProgStart(const char* program, const char* inputs, PID* pid);

// Returns once the child process `pid` has ended, with how it ended in
// *result (DosWaitChild's result codes and its own).
APIRET ProgWaitForEnd(PID pid, RESULTCODES* result);

// The error box of the payload programs: modal, on the desktop.
void ProgShowError(const char* text, const char* title);
