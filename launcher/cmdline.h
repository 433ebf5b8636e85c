// The launcher's command line: option scan, the script file check, and the
// path operations that every part of the launcher uses.
//
// Buffers: dest of ExtractOptionValue and out of DirectoryOfPath hold
// LAUNCHER_PATH_SIZE bytes; AppendBackslash works in such a buffer too.
#pragma once

#include <os2.h>

// Scans the joined command line into the launcher state (noLogo,
// scriptGiven, engineExe, scriptPath, deleterArgs) and checks that the
// script file exists. Returns nonzero when it does; 0 after Error 107.
int ParseCommandLine(const char* text);

// Copies the option value at `src` into `dest` and returns the position
// right after it. Quoted values ("..." or '...') are stored without their
// quotes; an unclosed quote is reported as Error 110.
const char* ExtractOptionValue(char* dest, const char* src);

// Nonzero when the script file is there: under `path`, or, when the path
// did not come from the command line, as INSTALL.INS in the same directory.
int FindScriptFile(const char* path);

// The directory part of `path`, with its trailing backslash (or the drive
// and colon of "A:X"); empty when the path names no directory.
void DirectoryOfPath(const char* path, char* out);

// Appends a backslash where the text does not end in one; an empty text
// stays empty (the current directory).
void AppendBackslash(char* path);

// dir, a backslash where needed, and name, in a LAUNCHER_PATH_SIZE buffer.
// 0 when it does not fit.
int JoinPath(char* out, const char* dir, const char* name);

// The character after the one at `p`, whole (both bytes of a double-byte
// character), in the queue's code page; never steps past the terminating NUL.
const char* NextChar(const char* p);
