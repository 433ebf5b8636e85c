// The whole OS/2 API as the host layer's own libraries see it. The entry
// points that the public headers declare are exported from whichever of the
// layer's shared libraries defines them; everything else stays hidden.
#pragma once

#ifndef INCL_BASE
#define INCL_BASE
#endif
#ifndef INCL_PM
#define INCL_PM
#endif
#ifndef INCL_WINWORKPLACE
#define INCL_WINWORKPLACE
#endif
#ifndef INCL_OS2MM
#define INCL_OS2MM
#endif

#pragma GCC visibility push(default)
#include <os2.h>
#include <os2me.h>
#pragma GCC visibility pop
