// Calls the multimedia and desktop stand-ins as a program would and prints
// each result, one line per command given on the command line:
//   install NAME | ext NAME E... | alias NAME ALIAS | badname | noparm |
//   flags HEX | message N | error CODE LEN
//   register CLASS MODULE | create CLASS TITLE SETUP LOCATION FLAGS |
//   hold FILE MODE: FILE opened (open mode MODE, hex) until C:\RELEASE
//   exists; C:\HELD is made once it is open | list PATTERN: "list NAME"
//   for each file and folder DosFindFirst finds
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The multimedia entry points are looked up at run time, not linked, so these signatures have to
// match what the module exports; the compiler cannot check them.
typedef ULONG(APIENTRY* PFNMCISENDCOMMAND)(USHORT, USHORT, ULONG, PVOID, USHORT);
typedef ULONG(APIENTRY* PFNMCIGETERRORSTRING)(ULONG, PSZ, USHORT);

static PFNMCISENDCOMMAND pfnSend;
static PFNMCIGETERRORSTRING pfnError;

// Wraps a record in the system information block that the message expects. The item number tells
// the receiver which record type rec points to, so the two have to agree. The flags are a
// parameter so that the "flags" command can send unusual ones.
static ULONG Send(ULONG flags, ULONG item, PVOID rec)
{
    MCI_SYSINFO_PARMS p;
    memset(&p, 0, sizeof p);
    p.ulItem = item;
    p.pSysInfoParm = rec;
    return pfnSend(0, MCI_SYSINFO, flags, &p, 0);
}

int main(int argc, char* argv[])
{
    CHAR szFail[100] = "";
    HMODULE hmod;
    // Both pointers are needed before any command runs, even for commands that use neither, such
    // as "list". A failure ends the program with status 1.
    if (DosLoadModule(szFail, sizeof szFail, "MDM", &hmod) != NO_ERROR ||
        DosQueryProcAddr(hmod, 0, "mciSendCommand", (PFN*)&pfnSend) != NO_ERROR ||
        DosQueryProcAddr(hmod, 0, "mciGetErrorString", (PFN*)&pfnError) != NO_ERROR) {
        printf("load failed %s\n", szFail);
        return 1;
    }
    // Each branch moves i past its own arguments. The argument counts are part of the conditions,
    // so a command with too few arguments falls through to "bad command" and status 2, after the
    // results of earlier commands were printed.
    for (int i = 1; i < argc; i++) {
        const char* cmd = argv[i];
        ULONG rc = 0;
        if (!strcmp(cmd, "list") && i + 1 < argc) {
            HDIR h = HDIR_CREATE;
            FILEFINDBUF3 found;
            ULONG count = 1;
            // The count is both input and output, so it is set back to 1 before each further call;
            // the buffer has room for one entry. The loop ends on the first code other than
            // NO_ERROR, and the common printf then shows that code as a last "list" line.
            for (rc = DosFindFirst(argv[++i], &h, FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY | FILE_ARCHIVED,
                                   &found, sizeof found, &count, FIL_STANDARD);
                 rc == NO_ERROR; count = 1, rc = DosFindNext(h, &found, sizeof found, &count))
                printf("list %s\n", found.achName);
            DosFindClose(h);
        } else if (!strcmp(cmd, "hold") && i + 2 < argc) {
            HFILE h = 0, mark = 0;
            ULONG action = 0;
            const char* file = argv[++i];
            // The file has to exist already, as nothing is created here. Its name is taken in a
            // statement of its own so that it is read before the mode.
            rc = DosOpen(file, &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                         strtoul(argv[++i], 0, 16), 0);
            if (rc == NO_ERROR) {
                // Made only after the open succeeded, so whoever waits for this file knows that
                // the other one is really held.
                DosOpen("C:\\HELD", &mark, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                        OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY, 0);
                DosClose(mark);
                FILESTATUS3 fs;
                // A nonzero result means that C:\RELEASE is not there yet. The wait is bounded at
                // 300000 sleeps of 10 ms, so a forgotten release cannot keep the process forever.
                for (long waited = 0; waited < 300000 && DosQueryPathInfo("C:\\RELEASE", FIL_STANDARD, &fs, sizeof fs);
                     waited++)
                    DosSleep(10);
                DosClose(h);
            }
        } else if (!strcmp(cmd, "install") && i + 1 < argc) {
            MCI_SYSINFO_LOGDEVICE d;
            memset(&d, 0, sizeof d);
            strncpy(d.szInstallName, argv[++i], sizeof d.szInstallName - 1);
            strcpy(d.szProductInfo, "Probe device");
            d.usDeviceType = MCI_DEVTYPE_OTHER;
            rc = Send(MCI_SYSINFO_ITEM, MCI_SYSINFO_INSTALL_DRIVER, &d);
        } else if (!strcmp(cmd, "ext") && i + 2 < argc) {
            MCI_SYSINFO_EXTENSION e;
            memset(&e, 0, sizeof e);
            strncpy(e.szInstallName, argv[++i], sizeof e.szInstallName - 1);
            // Arguments count as extensions while they begin with a dot and have at most four
            // characters. The dot is dropped, so ".wav" is stored as "wav". The first argument
            // that does not fit is read as the next command.
            while (i + 1 < argc && strlen(argv[i + 1]) <= 4 && argv[i + 1][0] == '.')
                strcpy(e.szExtension[e.usNumExtensions++], argv[++i] + 1);
            rc = Send(MCI_SYSINFO_ITEM, MCI_SYSINFO_SET_EXTENSIONS, &e);
        } else if (!strcmp(cmd, "alias") && i + 2 < argc) {
            MCI_SYSINFO_ALIAS a;
            memset(&a, 0, sizeof a);
            strncpy(a.szInstallName, argv[i + 1], sizeof a.szInstallName - 1);
            strncpy(a.szAliasName, argv[i + 2], sizeof a.szAliasName - 1);
            i += 2;
            rc = Send(MCI_SYSINFO_ITEM, MCI_SYSINFO_SET_ALIAS, &a);
        } else if (!strcmp(cmd, "badname")) {
            MCI_SYSINFO_ALIAS a;
            memset(&a, 'X', sizeof a); // no terminator anywhere
            rc = Send(MCI_SYSINFO_ITEM, MCI_SYSINFO_SET_ALIAS, &a);
        } else if (!strcmp(cmd, "noparm")) {
            rc = Send(MCI_SYSINFO_ITEM, MCI_SYSINFO_SET_ALIAS, NULL);
        } else if (!strcmp(cmd, "flags") && i + 1 < argc) {
            MCI_SYSINFO_ALIAS a;
            memset(&a, 0, sizeof a);
            // The record is valid but empty, so the flags are the only unusual part of the call.
            rc = Send((ULONG)strtoul(argv[++i], NULL, 16), MCI_SYSINFO_SET_ALIAS, &a);
        } else if (!strcmp(cmd, "message") && i + 1 < argc) {
            // Goes around Send because the message number itself varies; no parameter block is
            // passed.
            rc = pfnSend(0, (USHORT)atoi(argv[++i]), MCI_SYSINFO_ITEM, NULL, 0);
        } else if (!strcmp(cmd, "error") && i + 2 < argc) {
            CHAR sz[300];
            // The filler leaves no terminator in the buffer. With length 0 the call may write
            // nothing, so the printf below shows an empty string instead of reading the buffer.
            memset(sz, '#', sizeof sz);
            ULONG code = (ULONG)atoi(argv[i + 1]);
            USHORT len = (USHORT)atoi(argv[i + 2]);
            i += 2;
            rc = pfnError(code, sz, len);
            printf("error %lu [%s]\n", (unsigned long)rc, len ? sz : "");
            // This branch has printed its own line with the text, so the common result line is
            // skipped.
            continue;
        } else if (!strcmp(cmd, "register") && i + 2 < argc) {
            // For this command and "create", 0 means failure, unlike the return codes of the other
            // commands.
            rc = WinRegisterObjectClass(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (!strcmp(cmd, "create") && i + 5 < argc) {
            rc = WinCreateObject(argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4], (ULONG)atoi(argv[i + 5]));
            i += 5;
        } else {
            printf("bad command %s\n", cmd);
            return 2;
        }
        printf("%s %lu\n", cmd, (unsigned long)rc);
    }
    return 0;
}
