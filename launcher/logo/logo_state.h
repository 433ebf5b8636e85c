// The logo window's own state. There is at most one logo window per
// launcher process, so its state is module-level; the description reader,
// the bitmap reader and the text rendering read it.
#pragma once

#include <os2.h>

#define LOGO_DIR_SIZE 172  // launcherDir
#define LOGO_PATH_SIZE 148 // launcherDir, backslash and a logo file name

#define LOGO_MODE_STARTUP 1
#define LOGO_MODE_TEXT 2
#define LOGO_MODE_BITMAP 3

struct LogoItemList;

typedef struct LogoWindowState
{
    LONG mode;              // 0 until LOGOM_SETMODE, then a LOGO_MODE_ value
    HBITMAP bitmap;         // shown in LOGO_MODE_BITMAP
    LogoItemList* items;    // shown in LOGO_MODE_TEXT
    BOOL shown;             // the window accepted its mode and showed itself
    HBITMAP resourceBitmap; // bitmap resource 7500, when loaded
    char launcherDir[LOGO_DIR_SIZE];
} LogoWindowState;

extern LogoWindowState g_logo;

// Builds launcherDir, a backslash and `name` into `path` (LOGO_PATH_SIZE
// bytes). Returns 0 when the result would not fit: such a file is treated
// as missing rather than opened under a cut name.
int BuildLogoFilePath(char* path, const char* name);
