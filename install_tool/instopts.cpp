/* TXOS2INS: the product-specific steps of the Tarix installation. The
   installation script runs the tool once per step with a command word, an
   input file it has just written and the name of an answer file it reads
   back: "OK" (with values) or "CANCEL". Errors are shown in message boxes;
   no answer file after a run means the step failed or the user left. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "instopts.h"


/* ---- Records and constants ---------------------------------------------- */

#define CCH_ADAPTER_NAME 256
#define CCH_MESSAGE 1024

/* Every box of the tool: one OK button, the error icon, movable. */
#define TOOL_BOX_STYLE (MB_OK | MB_ERROR | MB_MOVEABLE)

/* Product bits, one per check box 2000 + bit. */
#define NUM_PRODUCT_BITS 5

/* Dialog template 1 and its controls. */
#define IDD_OPTIONS 1
#define IDB_BEGIN_INSTALL 1
#define IDB_CANCEL 2
#define IDB_EXIT_INSTALL 1000
// First of the five check boxes, 2000 to 2004; OptionsDlgProc adds the bit number to it, so the
// ids must stay consecutive. This box alone also switches the adapter label and list on and off.
#define IDC_RUNTIME 2000
#define IDE_SOURCE 3000
#define IDE_TARGET 3001
#define IDT_ADAPTER 4000
#define IDL_ADAPTER 5000

typedef VOID (*PFNCOMMAND)(PSZ pszInput, PSZ pszOutput);

typedef struct _CommandEntry
{
    PCSZ pszWord;
    PFNCOMMAND pfnHandler;
    ULONG ulInputLines; /* how many lines the handler reads */
} CommandEntry;

/* Tested in this order. */
static const CommandEntry aCommands[] = {
    {"GetOptions", GetOptions, 5},
    {"InstallTamDD", InstallTamDD, 1},
    {"InstallFaxDD", InstallFaxDD, 1},
    {"CreateObjects", CreateObjects, 3},
    {"DeleteOldObjects", DeleteOldObjects, 1},
};

/* The block the running options dialog edits. */
static OptionsBlock* pOptions;

/* The anchor block of the tool's thread, which steps through texts. */
static HAB hab;

/* ---- Multimedia device records -------------------------------------------- */

static CHAR returnbuff[128];
static SYSINFO_PARMS mci_sys_info_install_rec;
static SYSINFO_PARMS mci_sys_info_ext_rec;
static SYSINFO_PARMS mci_sys_info_alias_rec;

/* Logical devices: name, type, flag, version, product, MCD driver, VSD
   driver, PDD, MCD table, VSD table, share type, resource name, resource
   units and classes, class arrays. */
static const MCI_SYSINFO_LOGDEVICE FaxMciInstallDrv = {
    "Vozurado", MCI_DEVTYPE_OTHER, 1, "0.1.0", "Orvex Tarix FAX support", "FAX", "", "", "FAX", "", 1,
    "Vozurado", 1, 1, {1}, {{1}}};
static const MCI_SYSINFO_LOGDEVICE TamsMciInstallDrv = {
    "Vidororu", MCI_DEVTYPE_OTHER, 1, "0.1.0", "Orvex Tarix Telephone Answering System", "TPS", "", "", "TPS", "",
    1, "Vidororu", 1, 1, {1}, {{1}}};
/* The line message device shares the answering system's MCD table. */
static const MCI_SYSINFO_LOGDEVICE TamiMciInstallDrv = {
    "Redidadu", MCI_DEVTYPE_OTHER, 1, "0.1.0", "Orvex Tarix Telephone Line Message", "TPL", "", "", "TPS", "",
    1, "Redidadu", 1, 1, {1}, {{1}}};

// The first field repeats the install name of the device record above; MMPM/2 attaches extensions
// and aliases by that name, so a renamed device has to be changed in its extension and alias
// records too.
static const MCI_SYSINFO_EXTENSION FaxMciInstallExt = {"Vozurado", 1, {"TIF"}};
static const MCI_SYSINFO_EXTENSION TamsMciInstallExt = {"Vidororu", 1, {"VOI"}};

static const MCI_SYSINFO_ALIAS FaxMciInstallAlias = {"Vozurado", "Vozurado"};
static const MCI_SYSINFO_ALIAS TamsMciInstallAlias = {"Vidororu", "Vidororu"};
static const MCI_SYSINFO_ALIAS TamiMciInstallAlias = {"Redidadu", "Redidadu"};

/* ---- Desktop objects --------------------------------------------------------- */

static const CHAR modemclass[] = "txmWPS";

/* ---- Errors and lines ---------------------------------------------------------- */

/* The fatal error box: the step is over and the installation will stop. */
VOID InstallError(PCSZ pszFormat, ...)
{
    static const CHAR szAppend[] = "\n\nPress OK to cancel the installation.";
    CHAR szMessage[CCH_MESSAGE];
    va_list args;

    /* A file name from the command line can be of any length: cut the
       message, never the closing sentence. */
    va_start(args, pszFormat);
    // The appended sentence is 38 characters, so the message gets 1024 - 38 = 986 bytes with its
    // terminator: at most 985 characters. strcat then ends at 1023 characters plus the terminator
    // and exactly fills the buffer.
    vsnprintf(szMessage, sizeof szMessage - (sizeof szAppend - 1), pszFormat, args);
    va_end(args);
    strcat(szMessage, szAppend);
    WinMessageBox(HWND_DESKTOP, NULLHANDLE, szMessage, "Installation Error", 0, TOOL_BOX_STYLE);
}

// Takes off one newline at most. A last line without one, or a line that filled its fgets buffer,
// stays as it is, and an empty text is not indexed at -1.
VOID StripNewLine(PSZ szTextLine)
{
    size_t cch = strlen(szTextLine);
    if (cch > 0 && szTextLine[cch - 1] == '\n')
        szTextLine[cch - 1] = '\0';
}

/* Common frame, input side: reads the handler's lines, each into its own
   buffer with fgets limits, closes the file and strips the newlines. FALSE
   after a message when the file cannot be opened or ends too soon. */
ULONG ReadOptionsFile(PSZ pszInput, PSZ apszLines[], const int acbLines[], ULONG ulLines)
{
    FILE* pFile;
    ULONG i;

    pFile = fopen(pszInput, "rt");
    if (pFile == NULL) {
        InstallError("Unable to open options file:\n    %s", pszInput);
        return FALSE;
    }
    for (i = 0; i < ulLines; i++) {
        if (fgets(apszLines[i], acbLines[i], pFile) == NULL) {
            InstallError("Invalid contents in options file: \n    %s", pszInput);
            fclose(pFile);
            return FALSE;
        }
    }
    fclose(pFile);
    for (i = 0; i < ulLines; i++)
        StripNewLine(apszLines[i]);
    return TRUE;
}

/* Common frame, answer side: the whole answer in one formatted write. A
   write that fails, also when the stream only finds out on closing, leaves
   no answer file. */
static VOID WriteOptionsFile(PSZ pszOutput, PCSZ pszFormat, ...)
{
    FILE* pFile;
    va_list args;
    int rc;

    pFile = fopen(pszOutput, "w+t");
    if (pFile == NULL) {
        InstallError("Unable to create options file:\n    %s", pszOutput);
        return;
    }
    va_start(args, pszFormat);
    rc = vfprintf(pFile, pszFormat, args);
    va_end(args);
    if (fclose(pFile) != 0)
        rc = -1;
    if (rc < 0) {
        InstallError("Unable to write to options file: \n    %s", pszOutput);
        DosDelete(pszOutput);
    }
}

static VOID ShowToolBox(HWND hwndOwner, PCSZ pszText, PCSZ pszTitle)
{
    WinMessageBox(HWND_DESKTOP, hwndOwner, pszText, pszTitle, 0, TOOL_BOX_STYLE);
}

/* ---- Options input and answer ------------------------------------------------ */

ULONG ParseAdapterList(PSZ pszAdapters, OptionsBlock* pOptions)
{
    // One name at a time is gathered here, 255 characters and a terminator; a leading star counts
    // towards that limit. "A;*B;C" gives the names A, B and C with default 1.
    CHAR szName[CCH_ADAPTER_NAME];
    PSZ pszText = pszAdapters;
    UINT uNames = 0;
    UINT uDefault = 0;

    // Ends on the terminator, not on a separator: "A;" gives one name and an empty text none,
    // while "A;;B" gives three with an empty one in the middle.
    while (*pszText != '\0') {
        UINT cch = 0;
        PSZ pszName;
        PSZ pszCopy;

        while (*pszText != '\0' && *pszText != ';') {
            if (cch == CCH_ADAPTER_NAME - 1) {
                InstallError("Adapter name in options input file is too long.");
                return FALSE;
            }
            szName[cch++] = *pszText++;
        }
        szName[cch] = '\0';
        if (*pszText == ';')
            pszText++;

        /* The record holds 50 names: later names, marked or not, are
           left out. */
        if (uNames == MAX_ADAPTERS)
            continue;
        pszName = szName;
        // The star is left out of the stored name. With several marked names the last one among
        // the first 50 wins; with none the default stays 0.
        if (*pszName == '*') {
            uDefault = uNames;
            pszName++;
        }
        pszCopy = (PSZ)malloc(strlen(pszName) + 1);
        if (pszCopy == NULL) {
            InstallError("Memory allocation failed.");
            return FALSE;
        }
        strcpy(pszCopy, pszName);
        pOptions->apszAdapters[uNames++] = pszCopy;
    }
    pOptions->uNumAdapterNames = uNames;
    pOptions->uSelectedAdapter = uDefault;
    return TRUE;
}

// Runs the options step: reads five lines into the block, lets the user edit it in the modal
// dialog, and writes the answer from the same block. The paths arrive there already normalised,
// since the dialog closes with IDB_BEGIN_INSTALL only after ValidateOptions returned TRUE.
VOID GetOptions(PSZ pszInput, PSZ pszOutput)
{
    /* Module storage: the adapter name copies it points to stay reachable
       until the process ends. */
    static OptionsBlock Options;
    CHAR szAdapters[256];
    CHAR szSelProducts[20];
    CHAR szEnabledProducts[20];
    PSZ apszLines[5];
    static const int acbLines[5] = {256, 256, 256, 20, 20};
    ULONG ulResult;

    memset(&Options, 0, sizeof Options);
    apszLines[0] = Options.szSource;
    apszLines[1] = Options.szTarget;
    apszLines[2] = szAdapters;
    apszLines[3] = szSelProducts;
    apszLines[4] = szEnabledProducts;

    // An answer left from an earlier step goes first, so that an early return below is seen by the
    // script as no answer.
    DosDelete(pszOutput);
    if (!ReadOptionsFile(pszInput, apszLines, acbLines, 5))
        return;
    Options.ulSelProducts = (ULONG)atoi(szSelProducts);
    Options.ulEnabledProducts = (ULONG)atoi(szEnabledProducts);
    if (!ParseAdapterList(szAdapters, &Options))
        return;

    ulResult = WinDlgBox(HWND_DESKTOP, NULLHANDLE, OptionsDlgProc, NULLHANDLE, IDD_OPTIONS, &Options);
    switch (ulResult) {
    case IDB_BEGIN_INSTALL: {
        CHAR szProducts[16];
        CHAR szIndex[16];
        UINT uIndex = Options.uNumAdapterNames > 0 ? Options.uSelectedAdapter : 0;
        PCSZ pszAdapter =
            uIndex < Options.uNumAdapterNames ? Options.apszAdapters[uIndex] : "none";
        itoa((int)Options.ulSelProducts, szProducts, 10);
        itoa((int)uIndex, szIndex, 10);
        // Six lines in a fixed order: for source A:\, target C:\TARIX, products 5 and the second
        // adapter B it reads OK, A:\, C:\TARIX, 5, B, 1.
        WriteOptionsFile(pszOutput, "OK\n%s\n%s\n%s\n%s\n%s\n", Options.szSource, Options.szTarget, szProducts,
                         pszAdapter, szIndex);
        break;
    }
    case IDB_CANCEL:
        WriteOptionsFile(pszOutput, "CANCEL\n");
        break;
    case IDB_EXIT_INSTALL:
        /* The user leaves the installation: no answer at all. */
        break;
    case DID_ERROR:
        InstallError("Unable to display options dialog.");
        break;
    default:
        break;
    }
}

/* ---- Options dialog ------------------------------------------------------------ */

VOID SetAdapterTypeState(HWND hwnd)
{
    ULONG ulChecked = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDC_RUNTIME, BM_QUERYCHECK, MPVOID, MPVOID));
    BOOL fEnable = ulChecked ? TRUE : FALSE;
    WinEnableWindow(WinWindowFromID(hwnd, IDT_ADAPTER), fEnable);
    WinEnableWindow(WinWindowFromID(hwnd, IDL_ADAPTER), fEnable);
}

/* ---- Paths, character by character ------------------------------------------- */

/* The character after the one at psz: both bytes of a double-byte
   character, whose second byte may be a backslash's, go together. Never
   past the terminator. */
static PSZ NextChar(PSZ psz)
{
    PSZ pszNext;

    if (*psz == '\0')
        return psz;
    pszNext = (PSZ)WinNextChar(hab, 0, 0, psz);
    // Takes a single byte when WinNextChar gives nothing usable or when a lead byte stands right
    // before the terminator, so a scan still moves on and cannot step over the end of a text cut
    // inside a character.
    if (pszNext == NULL || pszNext <= psz || (pszNext > psz + 1 && psz[1] == '\0'))
        return psz + 1;
    return pszNext;
}

/* The first character ch of psz, or NULL. */
static PSZ FindChar(PSZ psz, CHAR ch)
{
    for (; *psz != '\0'; psz = NextChar(psz))
        if (*psz == ch)
            return psz;
    return NULL;
}

VOID CenterDialogBox(HWND hwnd)
{
    LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    RECTL rcl;

    // The rectangle is in the window's own coordinates with its origin at 0, so xRight and yTop
    // are width and height: a 400 by 300 dialog on a 640 by 480 screen goes to 120, 90.
    WinQueryWindowRect(hwnd, &rcl);
    WinSetWindowPos(hwnd, NULLHANDLE, (cxScreen - rcl.xRight) / 2, (cyScreen - rcl.yTop) / 2, 0, 0, SWP_MOVE);
}

VOID AdjustDirSpec(PSZ pszDirSpec, PULONG pulFlags)
{
    PSZ pszStart = pszDirSpec;
    PSZ pszEnd;
    PSZ pszLast;
    PSZ psz;
    size_t cch;
    size_t ichLast;
    BOOL fSingleFirst;

    while (*pszStart == ' ')
        pszStart++;
    if (*pszStart == '\0') {
        *pulFlags = DIR_EMPTY;
        return;
    }
    *pulFlags = 0;
    /* The end of the last character that is not a blank, and where that
       character begins. */
    pszEnd = pszStart;
    pszLast = pszStart;
    // Runs forward because a double-byte character cannot be recognised from its end. After the
    // loop trailing blanks lie beyond pszEnd and inner ones before it.
    for (psz = pszStart; *psz != '\0'; psz = NextChar(psz))
        if (*psz != ' ') {
            pszLast = psz;
            pszEnd = NextChar(psz);
        }
    cch = (size_t)(pszEnd - pszStart);
    ichLast = (size_t)(pszLast - pszStart);
    memmove(pszDirSpec, pszStart, cch);
    pszDirSpec[cch] = '\0';
    // True when the first character is a single byte; otherwise index 1 is the second half of a
    // character and may not be taken for the colon of a drive.
    fSingleFirst = NextChar(pszDirSpec) == pszDirSpec + 1;

    if (cch == 1 && pszDirSpec[0] == '\\')
        *pulFlags = DIR_CURRENT_ROOT | DIR_ROOT;
    else if (cch == 2 && fSingleFirst && pszDirSpec[1] == ':')
        *pulFlags = DIR_DRIVE_ONLY;
    else if (cch == 3 && fSingleFirst && pszDirSpec[1] == ':' && pszDirSpec[2] == '\\')
        *pulFlags = DIR_ROOT;
    else {
        // ichLast is where the last character begins, so a double-byte character whose second byte
        // has the backslash's value is left whole. Only one backslash goes: "A\\" becomes "A\".
        if (pszDirSpec[ichLast] == '\\')
            pszDirSpec[ichLast] = '\0';
        *pulFlags = DIR_PATH;
    }
}

/* Walks down the target, creating each missing component. The process's
   current drive and directory end up at the target, or where it stopped. */
ULONG CreateADirIfNotExists(PSZ pszTarget)
{
    CHAR szWork[CCH_DIRSPEC];
    PSZ pszRest = szWork;

    strncpy(szWork, pszTarget, sizeof szWork - 1);
    szWork[sizeof szWork - 1] = '\0';

    if (FindChar(pszRest, ':') != NULL) {
        PSZ pszColon;
        CHAR chDrive;

        while (*pszRest == ':')
            pszRest++;
        chDrive = *pszRest;
        if (chDrive >= 'a' && chDrive <= 'z')
            chDrive = (CHAR)(chDrive - 'a' + 'A');
        /* Only a letter names a drive. */
        if (chDrive < 'A' || chDrive > 'Z')
            return FALSE;
        // Drives are numbered from 1 for A: 'C' is 67, less 64 gives 3.
        if (DosSetDefaultDisk((ULONG)(chDrive - 64)) != NO_ERROR)
            return FALSE;
        pszColon = FindChar(pszRest, ':');
        /* Nothing after the drive (X: alone): its current directory is
           the target. */
        pszRest = pszColon != NULL ? pszColon + 1 : pszRest + strlen(pszRest);
    }

    // A leading backslash starts the walk at the drive's root; without one it starts at the
    // drive's current directory, so "D:X" and "D:\X" may be different places.
    if (*pszRest == '\\') {
        if (DosSetCurrentDir("\\") != NO_ERROR)
            return FALSE;
        pszRest++;
    }

    while (*pszRest != '\0') {
        PSZ pszComponent;
        CHAR chSaved;

        while (*pszRest == '\\')
            pszRest++;
        if (*pszRest == '\0')
            break;
        pszComponent = pszRest;
        while (*pszRest != '\0' && *pszRest != '\\')
            pszRest = NextChar(pszRest);
        chSaved = *pszRest;
        *pszRest = '\0';
        // Entering is tried first, so an existing directory is used as it is; only one that cannot
        // be entered is created and then entered. Each step is relative to the one before: for
        // "C:\A\B" the root, A, then B. Directories already made stay when a later one fails.
        if (DosSetCurrentDir(pszComponent) != NO_ERROR) {
            if (DosCreateDir(pszComponent, NULL) != NO_ERROR)
                return FALSE;
            if (DosSetCurrentDir(pszComponent) != NO_ERROR)
                return FALSE;
        }
        *pszRest = chSaved;
    }
    return TRUE;
}

/* Creates the target and puts the current drive and directory back. */
ULONG CreatedDirIfNotExists(PSZ pszTarget)
{
    ULONG ulDrive;
    ULONG ulLogical;
    CHAR szCurrentDir[CCH_DIRSPEC];
    // One byte longer than the query buffer for the leading backslash, which DosQueryCurrentDir
    // leaves out of its result.
    CHAR szRestoreDir[CCH_DIRSPEC + 1];
    ULONG cbCurrentDir = sizeof szCurrentDir;

    if (DosQueryCurrentDisk(&ulDrive, &ulLogical) != NO_ERROR)
        return FALSE;
    if (DosQueryCurrentDir(0, (PBYTE)szCurrentDir, &cbCurrentDir) != NO_ERROR)
        return FALSE;
    if (!CreateADirIfNotExists(pszTarget))
        return FALSE;
    // The drive comes first: the directory text has no drive letter, so DosSetCurrentDir applies
    // it to whichever drive is current.
    if (DosSetDefaultDisk(ulDrive) != NO_ERROR)
        return FALSE;
    szRestoreDir[0] = '\\';
    strcpy(szRestoreDir + 1, szCurrentDir);
    if (DosSetCurrentDir(szRestoreDir) != NO_ERROR)
        return FALSE;
    return TRUE;
}

// Checks the block after the dialog has been read into it, from products to source to target, and
// stops with a message at the first problem. The paths are normalised in place, so the block can
// change even when the result is FALSE. The parameter hides the module variable of the same name;
// OptionsDlgProc passes that very block.
ULONG ValidateOptions(HWND hwnd, OptionsBlock* pOptions)
{
    ULONG ulFlags;

    if (pOptions->ulSelProducts == 0) {
        ShowToolBox(hwnd,
                    "You have not selected any products.  To continue with the installation, you must select at "
                    "least one product.",
                    "Product Selection");
        return FALSE;
    }
    AdjustDirSpec(pOptions->szSource, &ulFlags);
    if (ulFlags == DIR_EMPTY) {
        ShowToolBox(hwnd,
                    "You have not entered a valid source directory.  To continue with the installation, you must "
                    "enter a valid source directory.",
                    "Source Directory");
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_SOURCE));
        return FALSE;
    }
    AdjustDirSpec(pOptions->szTarget, &ulFlags);
    if (ulFlags == DIR_EMPTY) {
        ShowToolBox(hwnd,
                    "You have not entered a valid target directory.  To continue with the installation, you must "
                    "enter a valid target directory.",
                    "Target Directory");
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_TARGET));
        return FALSE;
    }
    // The one check that changes the disk, and it runs only when the others have passed: the
    // target is really created here, before the script gets its answer, so an unusable path is
    // found while the user can still correct it.
    if (!CreatedDirIfNotExists(pOptions->szTarget)) {
        ShowToolBox(hwnd,
                    "Target directory could not be created. To continue with the installation, you must enter a "
                    "valid target directory.",
                    "Target Directory");
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_TARGET));
        return FALSE;
    }
    return TRUE;
}

// Moves the block to the controls on WM_INITDLG and back when the installation is started; in
// between the controls hold the user's state. The value passed to WinDismissDlg is what GetOptions
// gets from WinDlgBox and turns into an answer.
MRESULT EXPENTRY OptionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    ULONG ulBit;
    UINT uName;

    switch (msg) {
    case WM_INITDLG:
        // Kept in the module variable since the later messages do not carry it, which allows one
        // options dialog at a time.
        pOptions = (OptionsBlock*)PVOIDFROMMP(mp2);
        WinSetDlgItemText(hwnd, IDE_SOURCE, pOptions->szSource);
        WinSetDlgItemText(hwnd, IDE_TARGET, pOptions->szTarget);
        for (ulBit = 0; ulBit < NUM_PRODUCT_BITS; ulBit++)
            WinSendDlgItemMsg(hwnd, IDC_RUNTIME + ulBit, BM_SETCHECK,
                              MPFROMSHORT((pOptions->ulSelProducts >> ulBit) & 1), MPVOID);
        WinSendDlgItemMsg(hwnd, IDL_ADAPTER, LM_DELETEALL, MPVOID, MPVOID);
        for (uName = 0; uName < pOptions->uNumAdapterNames; uName++)
            WinSendDlgItemMsg(hwnd, IDL_ADAPTER, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                              MPFROMP(pOptions->apszAdapters[uName]));
        WinSendDlgItemMsg(hwnd, IDL_ADAPTER, LM_SELECTITEM, MPFROMSHORT(pOptions->uSelectedAdapter),
                          MPFROMSHORT(TRUE));
        SetAdapterTypeState(hwnd);
        // ulEnabledProducts uses the same bit numbering but only sets whether a box can be
        // changed; a disabled box can still be checked and then counts in the answer.
        for (ulBit = 0; ulBit < NUM_PRODUCT_BITS; ulBit++)
            WinEnableWindow(WinWindowFromID(hwnd, IDC_RUNTIME + ulBit),
                            (pOptions->ulEnabledProducts >> ulBit) & 1 ? TRUE : FALSE);
        CenterDialogBox(hwnd);
        return (MRESULT)FALSE;

    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case IDB_BEGIN_INSTALL: {
            SHORT sSelection;
            WinQueryDlgItemText(hwnd, IDE_SOURCE, sizeof pOptions->szSource, pOptions->szSource);
            WinQueryDlgItemText(hwnd, IDE_TARGET, sizeof pOptions->szTarget, pOptions->szTarget);
            sSelection = (SHORT)SHORT1FROMMR(
                WinSendDlgItemMsg(hwnd, IDL_ADAPTER, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
            // LIT_NONE is negative; without this test the cast to USHORT would turn it into an
            // index far beyond the list.
            pOptions->uSelectedAdapter = sSelection == LIT_NONE ? 0 : (UINT)(USHORT)sSelection;
            // Built anew from the boxes: with 2000 and 2002 checked it ends as 1 | 4 = 5. Clearing
            // it first drops the bits the block had before.
            pOptions->ulSelProducts = 0;
            for (ulBit = 0; ulBit < NUM_PRODUCT_BITS; ulBit++)
                pOptions->ulSelProducts |=
                    (ULONG)(SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDC_RUNTIME + ulBit, BM_QUERYCHECK, MPVOID, MPVOID)) &
                            1)
                    << ulBit;
            // After a refusal the dialog stays open, and the next press reads the controls again.
            // Returning 0 without WinDefDlgProc matters here, as the default handling of
            // WM_COMMAND would dismiss the dialog.
            if (ValidateOptions(hwnd, pOptions))
                WinDismissDlg(hwnd, IDB_BEGIN_INSTALL);
            return (MRESULT)0;
        }
        case IDB_CANCEL:
            WinDismissDlg(hwnd, IDB_CANCEL);
            return (MRESULT)0;
        case IDB_EXIT_INSTALL:
            WinDismissDlg(hwnd, IDB_EXIT_INSTALL);
            return (MRESULT)0;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        }

    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == IDC_RUNTIME && SHORT2FROMMP(mp1) == BN_CLICKED)
            SetAdapterTypeState(hwnd);
        return (MRESULT)0;

    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

/* ---- Multimedia devices ---------------------------------------------------------- */

static VOID SetSysInfoRecord(SYSINFO_PARMS* pRec, ULONG ulItem, const VOID* pItemRecord)
{
    pRec->lpstrReturn = returnbuff;
    pRec->dwRetSize = sizeof returnbuff;
    pRec->dwItem = ulItem;
    pRec->pSysInfoParm = (PVOID)pItemRecord;
}

// Looks the error text up in the library already loaded, so hModule must be the handle
// InstallDeviceDriver got. pSysInfo must be an install record, since its parameter is read as a
// logical device to name it in the message.
VOID ErrorInstallingDeviceDriver(ULONG rc, SYSINFO_PARMS* pSysInfo, PCSZ title, HMODULE hModule)
{
    PFNMCIGETERRORSTRING pfnGetErrorString;
    CHAR szError[256];
    CHAR szText[CCH_MESSAGE];
    const MCI_SYSINFO_LOGDEVICE* pDevice = (const MCI_SYSINFO_LOGDEVICE*)pSysInfo->pSysInfoParm;

    if (DosQueryProcAddr(hModule, 0, "mciGetErrorString", (PFN*)&pfnGetErrorString) != NO_ERROR) {
        ShowToolBox(HWND_DESKTOP, "", "DosQueryProcAddress failed");
        return;
    }
    szError[0] = '\0';
    pfnGetErrorString(rc, szError, sizeof szError);
    szError[sizeof szError - 1] = '\0';
    // The precision limits the read to the size of the fixed name field, which then needs no
    // terminator of its own.
    snprintf(szText, sizeof szText, "%s %.*s %s \n %s\n", "Installation of device driver",
             (int)sizeof pDevice->szInstallName, pDevice->szInstallName,
             "was incomplete. The file MMPM2.INI was not updated correctly. This was caused by the following "
             "error : ",
             szError);
    ShowToolBox(HWND_DESKTOP, szText, title);
}

// Sends up to three commands to the multimedia library: install the device, set its file
// extensions, set its alias. The device goes first, since the other two refer to it by name. The
// first failure shows a box and gives FALSE; commands already carried out are not undone.
// pSysInfoExt may be NULL for a device without extensions.
ULONG InstallDeviceDriver(SYSINFO_PARMS* pSysInfo, SYSINFO_PARMS* pSysInfoExt,
                          SYSINFO_PARMS* pSysInfoAlias, PSZ dllname)
{
    CHAR szFailName[100];
    HMODULE hModule;
    APIRET rc;
    PFNMCISENDCOMMAND pfnSendCommand;
    ULONG rcMci;

    // DosLoadModule puts the name of the module that stopped the load here, which may be one that
    // dllname depends on. It is emptied first in case nothing is written.
    szFailName[0] = '\0';
    rc = DosLoadModule(szFailName, sizeof szFailName, dllname, &hModule);
    if (rc != NO_ERROR) {
        CHAR szText[160];
        CHAR szTitle[384];
        szFailName[sizeof szFailName - 1] = '\0';
        snprintf(szText, sizeof szText, "%sError number = %d", szFailName, (int)rc);
        snprintf(szTitle, sizeof szTitle, "Couldn't load %s - Please ensure that MMPM/2 has been installed.",
                 dllname);
        ShowToolBox(HWND_DESKTOP, szText, szTitle);
        return FALSE;
    }
    if (DosQueryProcAddr(hModule, 0, "mciSendCommand", (PFN*)&pfnSendCommand) != NO_ERROR) {
        ShowToolBox(HWND_DESKTOP, "", "DosQueryProcAddress failed");
        return FALSE;
    }

    rcMci = pfnSendCommand(0, MCI_SYSINFO, MCI_SYSINFO_ITEM, pSysInfo, 0);
    if (rcMci != 0) {
        ErrorInstallingDeviceDriver(rcMci, pSysInfo, "Device Driver Installation Failed.", hModule);
        return FALSE;
    }
    if (pSysInfoExt != NULL) {
        rcMci = pfnSendCommand(0, MCI_SYSINFO, MCI_SYSINFO_ITEM, pSysInfoExt, 0);
        if (rcMci != 0) {
            // The install record is passed and not the one that failed: the error box reads the
            // device's name from it.
            ErrorInstallingDeviceDriver(rcMci, pSysInfo, "Setting File Extensions Failed.", hModule);
            return FALSE;
        }
    }
    rcMci = pfnSendCommand(0, MCI_SYSINFO, MCI_SYSINFO_ITEM, pSysInfoAlias, 0);
    if (rcMci != 0) {
        ErrorInstallingDeviceDriver(rcMci, pSysInfo, "Setting Driver Alias Failed.", hModule);
        return FALSE;
    }
    return TRUE;
}

/* Both device commands read one line: the multimedia library's name. */
static ULONG ReadLibraryName(PSZ pszInput, PSZ pszOutput, PSZ dllname)
{
    PSZ apszLines[1];
    static const int acbLines[1] = {256};

    apszLines[0] = dllname;
    DosDelete(pszOutput);
    return ReadOptionsFile(pszInput, apszLines, acbLines, 1);
}

VOID InstallFaxDD(PSZ pszInput, PSZ pszOutput)
{
    CHAR dllname[256];
    ULONG ulInstalled;

    if (!ReadLibraryName(pszInput, pszOutput, dllname))
        return;
    SetSysInfoRecord(&mci_sys_info_install_rec, MCI_SYSINFO_INSTALL_DRIVER, &FaxMciInstallDrv);
    SetSysInfoRecord(&mci_sys_info_ext_rec, MCI_SYSINFO_SET_EXTENSIONS, &FaxMciInstallExt);
    SetSysInfoRecord(&mci_sys_info_alias_rec, MCI_SYSINFO_SET_ALIAS, &FaxMciInstallAlias);
    ulInstalled =
        InstallDeviceDriver(&mci_sys_info_install_rec, &mci_sys_info_ext_rec, &mci_sys_info_alias_rec, dllname);
    WriteOptionsFile(pszOutput, ulInstalled ? "OK\n" : "CANCEL\n");
}

// Registers two devices, the answering system and then the line message device, and answers OK
// only when both succeeded; the second is not tried after a failure of the first.
VOID InstallTamDD(PSZ pszInput, PSZ pszOutput)
{
    CHAR dllname[256];
    ULONG ulInstalled;

    if (!ReadLibraryName(pszInput, pszOutput, dllname))
        return;
    SetSysInfoRecord(&mci_sys_info_install_rec, MCI_SYSINFO_INSTALL_DRIVER, &TamsMciInstallDrv);
    SetSysInfoRecord(&mci_sys_info_ext_rec, MCI_SYSINFO_SET_EXTENSIONS, &TamsMciInstallExt);
    SetSysInfoRecord(&mci_sys_info_alias_rec, MCI_SYSINFO_SET_ALIAS, &TamsMciInstallAlias);
    ulInstalled =
        InstallDeviceDriver(&mci_sys_info_install_rec, &mci_sys_info_ext_rec, &mci_sys_info_alias_rec, dllname);
    if (!ulInstalled) {
        WriteOptionsFile(pszOutput, "CANCEL\n");
        return;
    }
    /* The line message device has no file extensions. */
    SetSysInfoRecord(&mci_sys_info_install_rec, MCI_SYSINFO_INSTALL_DRIVER, &TamiMciInstallDrv);
    SetSysInfoRecord(&mci_sys_info_alias_rec, MCI_SYSINFO_SET_ALIAS, &TamiMciInstallAlias);
    // NULL is needed because mci_sys_info_ext_rec still points to the first device's extensions.
    ulInstalled = InstallDeviceDriver(&mci_sys_info_install_rec, NULL, &mci_sys_info_alias_rec, dllname);
    WriteOptionsFile(pszOutput, ulInstalled ? "OK\n" : "CANCEL\n");
}

/* ---- Desktop objects -------------------------------------------------------------- */

ULONG CreateNewObjects(PSZ szsetup, PSZ dll_name, PSZ object_folder_name)
{
    // The Workplace Shell must know the class, and the library that implements it, before an
    // object of that class can be created.
    if (!WinRegisterObjectClass(modemclass, dll_name)) {
        ShowToolBox(HWND_DESKTOP, "Object could not be registered !!", "Info");
        return FALSE;
    }
    // CO_REPLACEIFEXISTS lets the step run again over an earlier installation: an existing object
    // is replaced instead of making the call fail.
    if (WinCreateObject(modemclass, "Tarix Modem", szsetup, object_folder_name, CO_REPLACEIFEXISTS) == NULLHANDLE) {
        ShowToolBox(HWND_DESKTOP, "WinCreateObject failed", "Info");
        return FALSE;
    }
    return TRUE;
}

// The three lines are the object's setup string, the class library and the folder, in that order.
// A failure shows two boxes, the cause from CreateNewObjects and then a general one, and answers
// CANCEL.
VOID CreateObjects(PSZ pszInput, PSZ pszOutput)
{
    CHAR szsetup[255];
    CHAR dll_name[255];
    CHAR object_folder_name[255];
    PSZ apszLines[3];
    static const int acbLines[3] = {255, 255, 255};
    ULONG ulCreated;

    apszLines[0] = szsetup;
    apszLines[1] = dll_name;
    apszLines[2] = object_folder_name;
    DosDelete(pszOutput);
    if (!ReadOptionsFile(pszInput, apszLines, acbLines, 3))
        return;
    ulCreated = CreateNewObjects(szsetup, dll_name, object_folder_name);
    if (!ulCreated)
        ShowToolBox(HWND_DESKTOP, "CreateNewObjects failed", "Info");
    WriteOptionsFile(pszOutput, ulCreated ? "OK\n" : "CANCEL\n");
}

/* Old objects are left alone: the step only answers. */
VOID DeleteOldObjects(PSZ pszInput, PSZ pszOutput)
{
    CHAR object_folder_name[255];
    PSZ apszLines[1];
    static const int acbLines[1] = {255};

    apszLines[0] = object_folder_name;
    DosDelete(pszOutput);
    // The folder name is not used, but its line must be there: without it the script gets no
    // answer.
    if (!ReadOptionsFile(pszInput, apszLines, acbLines, 1))
        return;
    WriteOptionsFile(pszOutput, "OK\n");
}

/* ---- Process entry ----------------------------------------------------------------- */

/* Whole-word comparison, folding a to z to upper case on both sides. */
static ULONG IsCommandWord(PCSZ pszArg, PCSZ pszWord)
{
    // Both texts advance together, so a prefix does not match: "Get" ends while the word still has
    // an O. "getoptions" does match GetOptions.
    for (;; pszArg++, pszWord++) {
        CHAR chArg = *pszArg >= 'a' && *pszArg <= 'z' ? (CHAR)(*pszArg - 'a' + 'A') : *pszArg;
        CHAR chWord = *pszWord >= 'a' && *pszWord <= 'z' ? (CHAR)(*pszWord - 'a' + 'A') : *pszWord;
        if (chArg != chWord)
            return FALSE;
        if (chArg == '\0')
            return TRUE;
    }
}

int main(int argc, char* argv[])
{
    HMQ hmq;
    ULONG i;

    hab = WinInitialize(0);
    if (hab != NULLHANDLE) {
        // The queue comes before the argument checks because the message boxes that report a wrong
        // call need one.
        hmq = WinCreateMsgQueue(hab, 0);
        if (hmq != NULLHANDLE) {
            if (argc < 2) {
                InstallError("Invalid number of arguments were passed to TXOS2INS.EXE.");
            } else {
                for (i = 0; i < sizeof aCommands / sizeof aCommands[0]; i++)
                    if (IsCommandWord(argv[1], aCommands[i].pszWord))
                        break;
                if (i == sizeof aCommands / sizeof aCommands[0])
                    InstallError("Invalid command was passed to TXOS2INS.EXE.");
                else if (argc < 4)
                    InstallError("Need to specify input and output file.");
                else
                    aCommands[i].pfnHandler(argv[2], argv[3]);
            }
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        }
    }
    /* The script's input file goes on every path that named one. */
    if (argc >= 3)
        DosDelete(argv[2]);
    // The exit code is the same for success and failure: the script judges the step by its answer
    // file.
    return 0;
}
