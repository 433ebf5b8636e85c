// The whole OS/2 API of the host layer for programs and resource scripts.
// Each family's header may also be included on its own.
#pragma once

#include "os2def.h"
#if __has_include("os2dos.h")
#include "os2dos.h"
#endif
#if __has_include("os2win.h")
#include "os2win.h"
#endif
#if __has_include("os2gpi.h")
#include "os2gpi.h"
#endif
#if __has_include("os2wp.h")
#include "os2wp.h"
#endif
#if __has_include("os2mci.h")
#include "os2mci.h"
#endif
#if __has_include("os2crt.h")
#include "os2crt.h"
#endif
#include "os2res.h"
