// The launcher's one global record. It lives as long as the process and is
// shared by start-up, the command-line scan, the temporary directory, the
// hand-off, the messages and the logo window.
#pragma once

#include <os2.h>

#define LAUNCHER_PATH_SIZE 264  // scriptPath, workDir, launcher directory
#define LAUNCHER_ARGS_SIZE 300  // deleterArgs and the joined command line

typedef struct LauncherState
{
    HAB hab;               // anchor block for every PM call that needs one
    HWND hwndLogo;         // start-up/logo window; never cleared once set
    LONG logoDone;         // 1: the logo no longer holds the launcher open
    ULONG logoStartTime;   // start of the logo's minimum display time (ms)
    LONG errorShown;       // an error has been reported: do not go on
    LONG noLogo;           // -s: no start-up/logo window
    LONG scriptGiven;      // -f: the script path came from the command line
    LONG engineExe;        // -e: the engine file is written as ~INS0463.EXE
    char scriptPath[LAUNCHER_PATH_SIZE];
    char deleterArgs[LAUNCHER_ARGS_SIZE]; // head of the started program's arguments
    char workDir[LAUNCHER_PATH_SIZE];     // receives the payload; ends in a backslash
    LONG timerTicks;       // timer messages received
    ULONG handoffTime;     // when the hand-off ended and the timer started (ms)
} LauncherState;

extern LauncherState g_launcher;

// Puts the record into its initial state (the program entry does this once;
// unit tests do it before each case).
void LauncherStateReset(void);
