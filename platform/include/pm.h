/* The Presentation Manager: window services, graphics, device contexts
   and the Workplace Shell. */

#ifdef INCL_PM
#define INCL_AVIO
#define INCL_DEV
#define INCL_ERRORS
#define INCL_GPI
#define INCL_WIN
#define INCL_SPL
#endif

#include <pmwin.h>
#include <pmgpi.h>
#include <pmdev.h>
#include <pmwp.h>

