// The start-up/logo window shown while the launcher prepares the
// installation.
#pragma once

#include "os2def.h"

// Shows the first kind of logo that works and returns its window, or
// NULLHANDLE when none could be shown. `launcherDir` ends in a backslash
// (or is empty for the current directory).
HWND CreateLogoWindow(HAB hab, const char* launcherDir);
