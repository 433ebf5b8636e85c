// The control program's services: files, directories, drives, the
// environment, hard-error mode, page memory, resources, modules and
// sessions. Constants are plain integer literals so that resource scripts
// can use them.
#pragma once

#include "os2def.h"
#if __has_include("os2res.h")
#include "os2res.h"
#endif

// ---- Result codes of this family (beyond os2def.h) ---------------------------
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_BAD_LENGTH 24
#define ERROR_OPEN_FAILED 110
#define ERROR_INVALID_LEVEL 124
#define ERROR_SEEK_ON_DEVICE 132
#define ERROR_BAD_EXE_FORMAT 193
#define ERROR_INVALID_ADDRESS 487
#define ERROR_SMG_INVALID_PROGRAM_TYPE 421
#define ERROR_SMG_INVALID_SESSION_ID 369
#define ERROR_SMG_INVALID_RELATED_OPT 458
#define ERROR_SMG_INVALID_DATA_LENGTH 460

// ---- Limits ---------------------------------------------------------------
#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

// ---- File attributes --------------------------------------------------------
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020
// "must have" bits of a find attribute: shifted left by 8
#define MUST_HAVE_READONLY 0x0100
#define MUST_HAVE_HIDDEN 0x0200
#define MUST_HAVE_SYSTEM 0x0400
#define MUST_HAVE_DIRECTORY 0x1000
#define MUST_HAVE_ARCHIVED 0x2000

// ---- DosOpen: action taken ----------------------------------------------------
#define FILE_EXISTED 0x0001
#define FILE_CREATED 0x0002
#define FILE_TRUNCATED 0x0003

// ---- DosOpen: open flags (what to do when the file exists / is new) ------------
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010

// ---- DosOpen: open mode -----------------------------------------------------------
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
#define OPEN_FLAGS_NOINHERIT 0x0080
#define OPEN_FLAGS_NO_LOCALITY 0x0000
#define OPEN_FLAGS_SEQUENTIAL 0x0100
#define OPEN_FLAGS_RANDOM 0x0200
#define OPEN_FLAGS_RANDOMSEQUENTIAL 0x0300
#define OPEN_FLAGS_NO_CACHE 0x1000
#define OPEN_FLAGS_FAIL_ON_ERROR 0x2000
#define OPEN_FLAGS_WRITE_THROUGH 0x4000
#define OPEN_FLAGS_DASD 0x8000

// ---- DosSetFilePtr ------------------------------------------------------------------
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// ---- DosFindFirst ---------------------------------------------------------------------
#define HDIR_SYSTEM 1
#define HDIR_CREATE (-1)

// ---- Information levels -----------------------------------------------------------------
#define FIL_STANDARD 1
#define FIL_QUERYEASIZE 2
#define FIL_QUERYFULLNAME 5
#define FSIL_ALLOC 1
#define FSIL_VOLSER 2

// ---- DosError ---------------------------------------------------------------------------
#define FERR_DISABLEHARDERR 0x0000
#define FERR_ENABLEHARDERR 0x0001
#define FERR_ENABLEEXCEPTION 0x0000
#define FERR_DISABLEEXCEPTION 0x0002

// ---- DosAllocMem --------------------------------------------------------------------------
#define PAG_READ 0x0001
#define PAG_WRITE 0x0002
#define PAG_EXECUTE 0x0004
#define PAG_GUARD 0x0008
#define PAG_COMMIT 0x0010
#define PAG_DECOMMIT 0x0020
#define OBJ_TILE 0x0040
#define PAG_DEFAULT 0x0400

// ---- DosExit -------------------------------------------------------------------------------
#define EXIT_THREAD 0
#define EXIT_PROCESS 1

// ---- DosQuerySysInfo ------------------------------------------------------------------------
#define QSV_MAX_PATH_LENGTH 1
#define QSV_BOOT_DRIVE 5
#define QSV_MS_COUNT 14
#define QSV_VERSION_MAJOR 11
#define QSV_VERSION_MINOR 12

// ---- DosCopy ---------------------------------------------------------------------------------
#define DCPY_EXISTING 0x0001
#define DCPY_APPEND 0x0002

// ---- DosStartSession: STARTDATA values ----------------------------------------------------
#define SSF_RELATED_INDEPENDENT 0
#define SSF_RELATED_CHILD 1
#define SSF_FGBG_FORE 0
#define SSF_FGBG_BACK 1
#define SSF_TRACEOPT_NONE 0
#define SSF_TRACEOPT_TRACE 1
#define SSF_TRACEOPT_TRACEALL 2
#define SSF_INHERTOPT_SHELL 0
#define SSF_INHERTOPT_PARENT 1
#define SSF_TYPE_DEFAULT 0
#define SSF_TYPE_FULLSCREEN 1
#define SSF_TYPE_WINDOWABLEVIO 2
#define SSF_TYPE_PM 3
#define SSF_TYPE_VDM 4
#define SSF_TYPE_GROUP 5
#define SSF_TYPE_DLL 6
#define SSF_TYPE_WINDOWEDVDM 7
#define SSF_CONTROL_VISIBLE 0x0000
#define SSF_CONTROL_INVISIBLE 0x0001
#define SSF_CONTROL_MAXIMIZE 0x0002
#define SSF_CONTROL_MINIMIZE 0x0004
#define SSF_CONTROL_NOAUTOCLOSE 0x0008
#define SSF_CONTROL_SETPOS 0x8000

// ---- Resource types (unless the resource header has them) -----------------------------------
#ifndef RT_POINTER
#define RT_POINTER 1
#endif
#ifndef RT_BITMAP
#define RT_BITMAP 2
#endif
#ifndef RT_MENU
#define RT_MENU 3
#endif
#ifndef RT_DIALOG
#define RT_DIALOG 4
#endif
#ifndef RT_STRING
#define RT_STRING 5
#endif

#ifndef RC_INVOKED

typedef PVOID* PPVOID;

// Dates and times of the file system: two-second resolution, years from 1980.
typedef struct _FDATE
{
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;
} FDATE, *PFDATE;

typedef struct _FTIME
{
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
} FTIME, *PFTIME;

#pragma pack(push, 1)
typedef struct _FILESTATUS3
{
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
} FILESTATUS3, *PFILESTATUS3;

typedef struct _FILEFINDBUF3
{
    ULONG oNextEntryOffset; // 0 in the last entry of a buffer
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3, *PFILEFINDBUF3;

typedef struct _FSALLOCATE
{
    ULONG idFileSystem;
    ULONG cSectorUnit;
    ULONG cUnit;
    ULONG cUnitAvail;
    USHORT cbSector;
} FSALLOCATE, *PFSALLOCATE;
#pragma pack(pop)

// Session parameters. On OS/2 the record is 60 bytes up to ObjectBuffLen
// and Length tells how much of it the caller filled; the pointer fields are
// host pointers here, so the host record is larger (sizeof) while Length
// keeps counting in OS/2's layout.
typedef struct _STARTDATA
{
    USHORT Length;
    USHORT Related;
    USHORT FgBg;
    USHORT TraceOpt;
    PSZ PgmTitle;
    PSZ PgmName;
    PBYTE PgmInputs;
    PBYTE TermQ;
    PBYTE Environment;
    USHORT InheritOpt;
    USHORT SessionType;
    PSZ IconFile;
    ULONG PgmHandle;
    USHORT PgmControl;
    USHORT InitXPos;
    USHORT InitYPos;
    USHORT InitXSize;
    USHORT InitYSize;
    USHORT Reserved;
    PSZ ObjectBuffer;
    ULONG ObjectBuffLen;
} STARTDATA, *PSTARTDATA;

#ifdef __cplusplus
static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2, "FDATE/FTIME are 16 bits");
static_assert(sizeof(FILESTATUS3) == 24, "FILESTATUS3 layout");
static_assert(sizeof(FILEFINDBUF3) == 285, "FILEFINDBUF3 layout");
static_assert(sizeof(FSALLOCATE) == 18, "FSALLOCATE layout");
static_assert(sizeof(STARTDATA) == 96, "STARTDATA host layout (60 bytes on OS/2)");
#endif

// ---- Files ------------------------------------------------------------------------
OS2API APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
                      ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);
OS2API APIRET DosClose(HFILE hFile);
OS2API APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
OS2API APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual);
OS2API APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
OS2API APIRET DosSetFileSize(HFILE hFile, ULONG cbSize);
OS2API APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
OS2API APIRET DosDelete(PCSZ pszFile);
OS2API APIRET DosMove(PCSZ pszOld, PCSZ pszNew);
OS2API APIRET DosCopy(PCSZ pszSrc, PCSZ pszDst, ULONG ulOption);

// ---- Finding files -------------------------------------------------------------
OS2API APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                           PULONG pcFileNames, ULONG ulInfoLevel);
OS2API APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
OS2API APIRET DosFindClose(HDIR hDir);
OS2API APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);

// ---- Directories and drives -----------------------------------------------------
OS2API APIRET DosCreateDir(PCSZ pszDirName, PVOID peaop2);
OS2API APIRET DosDeleteDir(PCSZ pszDir);
OS2API APIRET DosSetCurrentDir(PCSZ pszDir);
// disk 0 = the current drive, 1 = A:; the text has no drive and no leading backslash
OS2API APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
OS2API APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
OS2API APIRET DosSetDefaultDisk(ULONG disknum);
OS2API APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf);

// ---- Process, environment, errors, time --------------------------------------------
OS2API APIRET DosError(ULONG error);
OS2API APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue);
OS2API APIRET DosSleep(ULONG msec);
OS2API APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);
OS2API VOID DosExit(ULONG action, ULONG result);
// The argument string the program was started with, exactly as given
// (without the program name); never null.
OS2API PCSZ Os2QueryCommandLine(VOID);

// ---- Page memory ----------------------------------------------------------------------
OS2API APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
OS2API APIRET DosFreeMem(PVOID pb);

// ---- Resources (module 0 = the program itself) --------------------------------------------
OS2API APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb);
OS2API APIRET DosQueryResourceSize(HMODULE hmod, ULONG idt, ULONG idn, PULONG pulsize);
OS2API APIRET DosFreeResource(PVOID pb);

// ---- Modules -------------------------------------------------------------------------------
OS2API APIRET DosLoadModule(PSZ pszName, ULONG cbName, PCSZ pszModname, PHMODULE phmod);
OS2API APIRET DosFreeModule(HMODULE hmod);
OS2API APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn);
OS2API APIRET DosQueryModuleHandle(PCSZ pszModname, PHMODULE phmod);
OS2API APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);

// ---- Sessions --------------------------------------------------------------------------------
OS2API APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid);

#endif // RC_INVOKED
