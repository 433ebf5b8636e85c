/*
 * Holds the shared launcher record and resets it, logo counted as done.
 */
#include <os2.h>

#include "launcher_state.h"

#include <string.h>

LauncherState g_launcher;

void LauncherStateReset(void)
{
    memset(&g_launcher, 0, sizeof g_launcher);
    g_launcher.hwndLogo = NULLHANDLE;
    g_launcher.logoDone = 1;
}
