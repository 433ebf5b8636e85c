/* The install tool's options record and its routines, as the one module
   instopts provides them. */
#pragma once

#include "os2.h"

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

ULONG InstallDeviceDriver(MCI_SYSINFO_PARMS* pSysInfo, MCI_SYSINFO_PARMS* pSysInfoExt,
                          MCI_SYSINFO_PARMS* pSysInfoAlias, PSZ dllname);
VOID ErrorInstallingDeviceDriver(ULONG rc, MCI_SYSINFO_PARMS* pSysInfo, PCSZ title, HMODULE hModule);

ULONG CreateNewObjects(PSZ szsetup, PSZ dll_name, PSZ object_folder_name);
