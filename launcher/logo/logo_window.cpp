#include "logo_window.h"

// Until the logo window exists the launcher runs without one.
HWND CreateLogoWindow(HAB hab, const char* launcherDir)
{
    return NULLHANDLE;
}
