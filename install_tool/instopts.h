/* The install tool's options record and its routines, as the one module
   instopts provides them. */
#pragma once

#define INCL_BASE
#define INCL_WIN
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>
#include <stddef.h>

#define MAX_ADAPTERS 50
#define CCH_DIRSPEC 256

/* What AdjustDirSpec finds in a directory text. */
#define DIR_EMPTY 0x01
#define DIR_DRIVE_ONLY 0x02
#define DIR_CURRENT_ROOT 0x04
#define DIR_ROOT 0x08
#define DIR_PATH 0x10

/* The choice GetOptions asks for: filled from the options input file,
   edited by the options dialog, written to the answer file. Product bits
   0 to 4 stand for check boxes 2000 to 2004. */
typedef struct _OptionsBlock
{
    CHAR szSource[CCH_DIRSPEC];
    CHAR szTarget[CCH_DIRSPEC];
    ULONG ulSelProducts;
    ULONG ulEnabledProducts;
    PSZ apszAdapters[MAX_ADAPTERS]; /* heap copies kept until the process ends */
    UINT uNumAdapterNames;
    UINT uSelectedAdapter; /* 0-based */
} OptionsBlock;

/* The multimedia system's MCI_SYSINFO parameter record under the field
   names of its early documentation, which this module uses: the same
   layout, so that it is passed as mciSendCommand's parameter block. */
#pragma pack(push, 1)
typedef struct _SYSINFO_PARMS
{
    ULONG dwDummyCallback;
    PSZ lpstrReturn;
    ULONG dwRetSize;
    ULONG dwNumber;
    USHORT wDeviceType;
    USHORT wReserved0;
    ULONG dwItem;
    PVOID pSysInfoParm;
} SYSINFO_PARMS;
#pragma pack(pop)

static_assert(sizeof(SYSINFO_PARMS) == sizeof(MCI_SYSINFO_PARMS), "SYSINFO_PARMS is MCI_SYSINFO_PARMS");
static_assert(offsetof(SYSINFO_PARMS, dwDummyCallback) == offsetof(MCI_SYSINFO_PARMS, hwndDummyCallback) &&
                  offsetof(SYSINFO_PARMS, lpstrReturn) == offsetof(MCI_SYSINFO_PARMS, pszReturn) &&
                  offsetof(SYSINFO_PARMS, dwRetSize) == offsetof(MCI_SYSINFO_PARMS, ulRetSize) &&
                  offsetof(SYSINFO_PARMS, dwNumber) == offsetof(MCI_SYSINFO_PARMS, ulNumber) &&
                  offsetof(SYSINFO_PARMS, wDeviceType) == offsetof(MCI_SYSINFO_PARMS, usDeviceType) &&
                  offsetof(SYSINFO_PARMS, wReserved0) == offsetof(MCI_SYSINFO_PARMS, usReserved0) &&
                  offsetof(SYSINFO_PARMS, dwItem) == offsetof(MCI_SYSINFO_PARMS, ulItem) &&
                  offsetof(SYSINFO_PARMS, pSysInfoParm) == offsetof(MCI_SYSINFO_PARMS, pSysInfoParm),
              "SYSINFO_PARMS fields lie where MCI_SYSINFO_PARMS has them");

/* The two entry points resolved by name in the multimedia library. */
typedef ULONG(APIENTRY* PFNMCISENDCOMMAND)(USHORT usDeviceID, USHORT usMessage, ULONG ulParam1, PVOID pParam2,
                                           USHORT usUserParm);
typedef ULONG(APIENTRY* PFNMCIGETERRORSTRING)(ULONG ulError, PSZ pszBuffer, USHORT usLength);

/* Command handlers: input file, answer file. */
VOID GetOptions(PSZ pszInput, PSZ pszOutput);
VOID InstallTamDD(PSZ pszInput, PSZ pszOutput);
VOID InstallFaxDD(PSZ pszInput, PSZ pszOutput);
VOID CreateObjects(PSZ pszInput, PSZ pszOutput);
VOID DeleteOldObjects(PSZ pszInput, PSZ pszOutput);

VOID InstallError(PCSZ pszFormat, ...);
VOID StripNewLine(PSZ szTextLine);
/* The input side of every command: ulLines lines, line i into apszLines[i]
   of acbLines[i] bytes, newlines stripped. FALSE after the message. */
ULONG ReadOptionsFile(PSZ pszInput, PSZ apszLines[], const int acbLines[], ULONG ulLines);

ULONG ParseAdapterList(PSZ pszAdapters, OptionsBlock* pOptions);
MRESULT EXPENTRY OptionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
VOID SetAdapterTypeState(HWND hwnd);
VOID CenterDialogBox(HWND hwnd);
ULONG ValidateOptions(HWND hwnd, OptionsBlock* pOptions);
VOID AdjustDirSpec(PSZ pszDirSpec, PULONG pulFlags);
ULONG CreatedDirIfNotExists(PSZ pszTarget);
ULONG CreateADirIfNotExists(PSZ pszTarget);

ULONG InstallDeviceDriver(SYSINFO_PARMS* pSysInfo, SYSINFO_PARMS* pSysInfoExt, SYSINFO_PARMS* pSysInfoAlias,
                          PSZ dllname);
VOID ErrorInstallingDeviceDriver(ULONG rc, SYSINFO_PARMS* pSysInfo, PCSZ title, HMODULE hModule);

ULONG CreateNewObjects(PSZ szsetup, PSZ dll_name, PSZ object_folder_name);
