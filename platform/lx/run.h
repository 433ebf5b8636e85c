// Running a placed LX program: its thread information block through FS,
// the traps it may meet, and the entry with the stack and registers OS/2
// gives a 32-bit program.
#pragma once

#include <string>

#include "lx_image.h"

namespace lx
{

// The `lx` journal event of a program the loader ends, and the end itself
// as OS/2 ends a program that trapped: the process dies of the trap's
// signal, so that whoever waits for it sees a trap.
[[noreturn]] void endAsTrap(const std::string& action, const std::string& what, int signal);

// Catches the program's traps (and calls of the 16-bit stubs) from here on.
void catchTraps(const Image& img);

// Enters the program at its entry point; never returns.
[[noreturn]] void enterProgram(const Image& img);

} // namespace lx
