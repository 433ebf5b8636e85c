/* Loads the multimedia library at run time, as the install tool does, and
   calls a function it looked up by name. */
#define INCL_DOS
#define INCL_DOSERRORS
#include <os2.h>

#include "put.h"

typedef ULONG APIENTRY ERRORTEXT(ULONG ulError, PSZ pszBuffer, USHORT usLength);

ULONG _System entry(ULONG hmod, ULONG reserved, char *env, char *cmd)
{
    char failed[32], text[128];
    HMODULE mdm;
    PFN fn;
    ULONG n, rc;
    if (DosLoadModule(failed, sizeof failed, "MDM", &mdm) != NO_ERROR)
        return 1;
    if (DosQueryProcAddr(mdm, 0, "mciGetErrorString", &fn) != NO_ERROR)
        return 2;
    rc = ((ERRORTEXT *)fn)(5005, text, sizeof text);
    DosWrite(1, text, length(text), &n);
    DosFreeModule(mdm);
    return rc;
}
