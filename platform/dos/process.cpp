// The process: hard-error mode, environment, sleeping, system values, exit
// and the raw command line.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "dos_internal.h"

APIRET DosError(ULONG error)
{
    if (error & ~(ULONG)(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION))
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (dos::faulted("DosError", "", &rc))
        return rc;
    dos::setHardErrors((error & FERR_ENABLEHARDERR) != 0);
    return NO_ERROR;
}

APIRET DosScanEnv(PCSZ pszName, PSZ* ppszValue)
{
    if (!pszName || !ppszValue)
        return ERROR_INVALID_PARAMETER;
    long value = 0;
    if (os2host::fault("DosScanEnv", pszName, &value))
        return (APIRET)value;
    const char* v = std::getenv(pszName);
    if (!v)
        return ERROR_ENVVAR_NOT_FOUND;
    *ppszValue = const_cast<char*>(v);
    return NO_ERROR;
}

APIRET DosSleep(ULONG msec)
{
    APIRET rc;
    if (dos::faulted("DosSleep", "", &rc))
        return rc;
    // Said before it begins, so that whoever follows the journal knows what
    // the program waits for while it waits.
    if (msec > 0 && os2host::journalOn())
        os2host::journal("sleep", os2host::JsonFields().add("msec", (int64_t)msec));
    os2host::sleepMachineMs(msec);
    return NO_ERROR;
}

APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf)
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

VOID DosExit(ULONG action, ULONG result)
{
    // One thread per program: ending the thread ends the process.
    std::exit((int)result);
}

// The process and thread information blocks: one thread, and the command
// line as OS/2 keeps it (program name, NUL, argument string, two NULs).
APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib)
{
    static TIB2 tib2;
    static TIB tib;
    static PIB pib;
    static std::string command, environment;
    if (pppib) {
        if (command.empty()) {
            command = os2host::programPathOs2();
            command.push_back('\0');
            command += os2host::rawCommandLine();
            command.append(2, '\0');
            for (char** e = environ; e && *e; ++e) {
                environment += *e;
                environment.push_back('\0');
            }
            environment.push_back('\0');
        }
        pib.pib_ulpid = (ULONG)getpid();
        pib.pib_ulppid = (ULONG)getppid();
        pib.pib_hmte = NULLHANDLE; // module handle 0 is the program itself
        pib.pib_pchcmd = command.data();
        pib.pib_pchenv = environment.data();
        pib.pib_flstatus = 0;
        pib.pib_ultype = 3; // a Presentation Manager program
        *pppib = &pib;
    }
    if (pptib) {
        tib2.tib2_ultid = 1;
        tib2.tib2_ulpri = 0x0200; // regular class, level 0
        tib.tib_ptib2 = &tib2;
        tib.tib_ordinal = 1;
        *pptib = &tib;
    }
    return NO_ERROR;
}
