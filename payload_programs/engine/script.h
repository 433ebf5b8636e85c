// The engine's installation script: steps that run the install tool, copy
// product files and keep values, as described in payload_programs/README.md.
#pragma once

#include <os2.h>

#define SCRIPT_DONE 1      // every step ran
#define SCRIPT_STOPPED 0   // a step answered CANCEL or nothing: the installation stops
#define SCRIPT_FAILED (-1) // the script or a step could not be carried out (reported)

// Runs the script at `scriptPath`; `workDir` (ending in a backslash) takes
// the install tool's input and answer files.
int RunScript(const char* scriptPath, const char* workDir);
