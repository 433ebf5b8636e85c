/*
 * Defines the one state record the logo code shares and joins its launcher directory to a file
 * name, refusing a result that would be cut.
 */
#include <os2.h>

#include "logo_state.h"

#include "cmdline.h"
#include "strutil.h"

LogoWindowState g_logo;

int BuildLogoFilePath(char* path, const char* name)
{
    char dir[LOGO_DIR_SIZE + 1];
    if (!StrCopyBounded(dir, LOGO_DIR_SIZE, g_logo.launcherDir)) // room left for the backslash
        return 0;
    AppendBackslash(dir);
    if (!StrCopyBounded(path, LOGO_PATH_SIZE, dir) || !StrAppendBounded(path, LOGO_PATH_SIZE, name))
    {
        path[0] = 0;
        return 0;
    }
    return 1;
}
