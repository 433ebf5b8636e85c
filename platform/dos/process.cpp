// The process: hard-error mode, environment, sleeping, system values, exit
// and the raw command line.
#include <cstdlib>
#include <cstring>

#include "dos_internal.h"

OS2API APIRET DosError(ULONG error)
{
    if (error & ~(ULONG)(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION))
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (dos::faulted("DosError", "", &rc))
        return rc;
    dos::setHardErrors((error & FERR_ENABLEHARDERR) != 0);
    return NO_ERROR;
}

OS2API APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue)
{
    if (!pszName || !ppszValue)
        return ERROR_INVALID_PARAMETER;
    long value = 0;
    if (os2host::fault("DosScanEnv", pszName, &value))
        return (APIRET)value;
    const char* v = std::getenv(pszName);
    if (!v)
        return ERROR_ENVVAR_NOT_FOUND;
    *ppszValue = v;
    return NO_ERROR;
}

OS2API APIRET DosSleep(ULONG msec)
{
    APIRET rc;
    if (dos::faulted("DosSleep", "", &rc))
        return rc;
    os2host::sleepMachineMs(msec);
    return NO_ERROR;
}

OS2API APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf)
{
    if (iStart < 1 || iLast < iStart || iLast > QSV_MS_COUNT)
        return ERROR_INVALID_PARAMETER;
    if (!pBuf || cbBuf < (iLast - iStart + 1) * sizeof(ULONG))
        return ERROR_BUFFER_OVERFLOW;
    ULONG* out = (ULONG*)pBuf;
    for (ULONG i = iStart; i <= iLast; ++i) {
        ULONG v = 0;
        switch (i) {
        case QSV_MAX_PATH_LENGTH:
            v = CCHMAXPATH;
            break;
        case QSV_BOOT_DRIVE:
            v = 3;
            break;
        case QSV_VERSION_MAJOR:
            v = 20;
            break;
        case QSV_VERSION_MINOR:
            v = 10;
            break;
        case QSV_MS_COUNT:
            v = os2host::clockMs();
            break;
        default:
            break;
        }
        out[i - iStart] = v;
    }
    return NO_ERROR;
}

OS2API VOID DosExit(ULONG action, ULONG result)
{
    // One thread per program: ending the thread ends the process.
    std::exit((int)result);
}

OS2API PCSZ Os2QueryCommandLine(VOID) { return os2host::rawCommandLine().c_str(); }
