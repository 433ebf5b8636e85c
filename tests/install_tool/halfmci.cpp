// A multimedia library that answers every command with an error but lacks
// the error-text entry point.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>


ULONG mciSendCommand(USHORT, USHORT, ULONG, PVOID, USHORT) { return MCIERR_UNSUPPORTED_FUNCTION; }
