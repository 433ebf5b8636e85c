/* The base system: the control program's services and their result codes. */

#ifdef INCL_BASE
#define INCL_DOS
#define INCL_SUB
#define INCL_DOSERRORS
#endif

#include <bsedos.h>
#include <bseerr.h>

