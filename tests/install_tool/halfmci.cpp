// A multimedia library that answers every command with an error but lacks
// the error-text entry point.
#include "os2mci.h"

OS2API ULONG mciSendCommand(USHORT, USHORT, ULONG, PVOID, USHORT) { return MCIERR_UNSUPPORTED_FUNCTION; }
