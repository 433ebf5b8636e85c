// Workplace Shell services for programs: object classes and objects on the
// desktop of the machine.
#pragma once

#include "os2def.h"

// WinCreateObject: what to do when an object with the setup string's
// OBJECTID already exists
#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2

#ifndef RC_INVOKED
// Registers a class whose code lives in a class library (module name along
// the machine's libpath, or a path). TRUE when the library was found; it is
// not loaded.
OS2API BOOL WinRegisterObjectClass(PCSZ pszClassName, PCSZ pszModName);
// Creates an object of a registered class in a folder: a standard folder
// ("<WP_DESKTOP>", ...), a folder's object id, or a folder path on the
// machine. The handle, or 0 on failure.
OS2API HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation,
                               ULONG ulFlags);
#endif // RC_INVOKED
