// The X11 display back end (built when Xlib is found: QM_HAVE_X11).
#pragma once

#include "display.h"

namespace display
{
extern const Backend x11Backend;
}
