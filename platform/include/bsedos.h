/* The control program's services: processes, files, directories and
   drives, pipes, page memory, modules, resources, the environment and
   sessions. */
#ifndef __BSEDOS_H__
#define __BSEDOS_H__

#ifdef __cplusplus
extern "C" {
#endif

#ifdef INCL_DOS
#define INCL_DOSDATETIME
#define INCL_DOSDEVICES
#define INCL_DOSEXCEPTIONS
#define INCL_DOSFILEMGR
#define INCL_DOSMEMMGR
#define INCL_DOSMISC
#define INCL_DOSMODULEMGR
#define INCL_DOSMONITORS
#define INCL_DOSMVDM
#define INCL_DOSNLS
#define INCL_DOSNMPIPES
#define INCL_DOSPROCESS
#define INCL_DOSPROFILE
#define INCL_DOSQUEUES
#define INCL_DOSRESOURCES
#define INCL_DOSSEMAPHORES
#define INCL_DOSSESMGR
#endif

#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

/* ---- Processes ----------------------------------------------------------- */
#if defined(INCL_DOSPROCESS) || !defined(INCL_NOCOMMON)
#define EXIT_THREAD 0
#define EXIT_PROCESS 1
#ifndef RC_INVOKED
VOID APIENTRY DosExit(ULONG action, ULONG result);
#endif
#endif

#ifdef INCL_DOSPROCESS
/* DosExecPgm: how the caller and the child run. */
#define EXEC_SYNC 0
#define EXEC_ASYNC 1
#define EXEC_ASYNCRESULT 2
#define EXEC_TRACE 3
#define EXEC_BACKGROUND 4
#define EXEC_LOAD 5
#define EXEC_ASYNCRESULTDB 6

/* DosWaitChild */
#define DCWA_PROCESS 0
#define DCWA_PROCESSTREE 1
#define DCWW_WAIT 0
#define DCWW_NOWAIT 1

/* How a process ended (RESULTCODES.codeTerminate). */
#define TC_EXIT 0
#define TC_HARDERROR 1
#define TC_TRAP 2
#define TC_KILLPROCESS 3
#define TC_EXCEPTION 4

#ifndef RC_INVOKED
typedef struct _RESULTCODES
{
    ULONG codeTerminate;
    ULONG codeResult;
} RESULTCODES, *PRESULTCODES;

/* The process information block: pib_pchcmd is the program name, a NUL,
   the argument string as given, and two NULs. */
typedef struct _PIB
{
    ULONG pib_ulpid;
    ULONG pib_ulppid;
    ULONG pib_hmte;
    PCHAR pib_pchcmd;
    PCHAR pib_pchenv;
    ULONG pib_flstatus;
    ULONG pib_ultype;
} PIB, *PPIB;

typedef struct _TIB2
{
    ULONG tib2_ultid;
    ULONG tib2_ulpri;
    ULONG tib2_version;
    USHORT tib2_usMCCount;
    USHORT tib2_fMCForceFlag;
} TIB2, *PTIB2;

typedef struct _TIB
{
    PVOID tib_pexchain;
    PVOID tib_pstack;
    PVOID tib_pstacklimit;
    PTIB2 tib_ptib2;
    ULONG tib_version;
    ULONG tib_ordinal;
} TIB, *PTIB;

/* pArg holds the program name, a NUL, the argument string, and two NULs. */
APIRET APIENTRY DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                           PRESULTCODES pRes, PCSZ pName);
APIRET APIENTRY DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);
APIRET APIENTRY DosSleep(ULONG msec);
APIRET APIENTRY DosWaitChild(ULONG action, ULONG option, PRESULTCODES pres, PPID ppid, PID pid);
#endif
#endif

/* ---- Files, directories and drives --------------------------------------- */
#if defined(INCL_DOSFILEMGR) || !defined(INCL_NOCOMMON)
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define HDIR_SYSTEM 1
#define HDIR_CREATE (-1)

#define DCPY_EXISTING 1
#define DCPY_APPEND 2

#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

/* A find attribute's "must have" bit (high byte) implies its "may have"
   bit (low byte). */
#define MUST_HAVE_READONLY ((FILE_READONLY << 8) | FILE_READONLY)
#define MUST_HAVE_HIDDEN ((FILE_HIDDEN << 8) | FILE_HIDDEN)
#define MUST_HAVE_SYSTEM ((FILE_SYSTEM << 8) | FILE_SYSTEM)
#define MUST_HAVE_DIRECTORY ((FILE_DIRECTORY << 8) | FILE_DIRECTORY)
#define MUST_HAVE_ARCHIVED ((FILE_ARCHIVED << 8) | FILE_ARCHIVED)

/* DosOpen: the action taken */
#define FILE_EXISTED 1
#define FILE_CREATED 2
#define FILE_TRUNCATED 3

/* DosOpen: what to do when the file exists / is new */
#define OPEN_ACTION_FAIL_IF_EXISTS 0
#define OPEN_ACTION_OPEN_IF_EXISTS 1
#define OPEN_ACTION_REPLACE_IF_EXISTS 2
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010

/* DosOpen: the open mode */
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

/* Information levels */
#define FIL_STANDARD 1
#define FIL_QUERYEASIZE 2
#define FIL_QUERYFULLNAME 5
#define FSIL_ALLOC 1
#define FSIL_VOLSER 2

/* DosQueryHType: the kind of object behind a handle */
#define HANDTYPE_FILE 0x0000
#define HANDTYPE_DEVICE 0x0001
#define HANDTYPE_PIPE 0x0002
#define HANDTYPE_PROTECTED 0x4000
#define HANDTYPE_NETWORK 0x8000

#ifndef RC_INVOKED
typedef LHANDLE HDIR, *PHDIR;

/* Dates and times of the file system: two-second resolution, years from 1980. */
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

typedef struct _FILEFINDBUF3
{
    ULONG oNextEntryOffset; /* 0 in the last entry of a buffer */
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

typedef struct _FSALLOCATE
{
    ULONG idFileSystem;
    ULONG cSectorUnit;
    ULONG cUnit;
    ULONG cUnitAvail;
    USHORT cbSector;
} FSALLOCATE, *PFSALLOCATE;

/* Extended attributes: the machine's file systems keep none, so a null
   PEAOP2 is what every caller passes. */
typedef struct _GEA2
{
    ULONG oNextEntryOffset;
    BYTE cbName;
    CHAR szName[1];
} GEA2, *PGEA2;

typedef struct _GEA2LIST
{
    ULONG cbList;
    GEA2 list[1];
} GEA2LIST, *PGEA2LIST;

typedef struct _FEA2
{
    ULONG oNextEntryOffset;
    BYTE fEA;
    BYTE cbName;
    USHORT cbValue;
    CHAR szName[1];
} FEA2, *PFEA2;

typedef struct _FEA2LIST
{
    ULONG cbList;
    FEA2 list[1];
} FEA2LIST, *PFEA2LIST;

typedef struct _EAOP2
{
    PGEA2LIST fpGEA2List;
    PFEA2LIST fpFEA2List;
    ULONG oError;
} EAOP2, *PEAOP2;

APIRET APIENTRY DosClose(HFILE hFile);
APIRET APIENTRY DosCopy(PCSZ pszSrc, PCSZ pszDst, ULONG ulOption);
APIRET APIENTRY DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2);
APIRET APIENTRY DosDelete(PCSZ pszFile);
APIRET APIENTRY DosDeleteDir(PCSZ pszDir);
APIRET APIENTRY DosFindClose(HDIR hDir);
APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf,
                             ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel);
APIRET APIENTRY DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET APIENTRY DosMove(PCSZ pszOld, PCSZ pszNew);
APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile,
                        ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);
/* disk 0 = the current drive, 1 = A:; the text has no drive and no leading backslash */
APIRET APIENTRY DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
APIRET APIENTRY DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
/* The handle's open mode word: access, sharing and the OPEN_FLAGS_* bits. */
APIRET APIENTRY DosQueryFHState(HFILE hFile, PULONG pMode);
APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
APIRET APIENTRY DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf);
APIRET APIENTRY DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr);
APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf,
                                 ULONG cbInfoBuf);
APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET APIENTRY DosSetCurrentDir(PCSZ pszDir);
APIRET APIENTRY DosSetDefaultDisk(ULONG disknum);
/* Sets the OPEN_FLAGS_* bits of the mode word (NOINHERIT, FAIL_ON_ERROR,
   WRITE_THROUGH, NO_CACHE, locality); the access, sharing and DASD bits
   must be zero. */
APIRET APIENTRY DosSetFHState(HFILE hFile, ULONG mode);
APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
APIRET APIENTRY DosSetFileSize(HFILE hFile, ULONG cbSize);
APIRET APIENTRY DosWrite(HFILE hFile, PVOID pBuffer, ULONG cbWrite, PULONG pcbActual);
#endif
#endif

/* ---- Pipes -------------------------------------------------------------------- */
#if defined(INCL_DOSQUEUES) && !defined(RC_INVOKED)
APIRET APIENTRY DosCreatePipe(PHFILE phfRead, PHFILE phfWrite, ULONG cb);
#endif

/* ---- Page memory ----------------------------------------------------------- */
#if defined(INCL_DOSMEMMGR) || !defined(INCL_NOCOMMON)
#include <bsememf.h>
#ifndef RC_INVOKED
APIRET APIENTRY DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
APIRET APIENTRY DosFreeMem(PVOID pb);
#endif
#endif

/* ---- Modules ------------------------------------------------------------------ */
#if defined(INCL_DOSMODULEMGR) && !defined(RC_INVOKED)
APIRET APIENTRY DosFreeModule(HMODULE hmod);
APIRET APIENTRY DosLoadModule(PSZ pszName, ULONG cbName, PCSZ pszModname, PHMODULE phmod);
APIRET APIENTRY DosQueryModuleHandle(PCSZ pszModname, PHMODULE phmod);
APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);
APIRET APIENTRY DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn);
#endif

/* ---- Resources (module 0 = the program itself) ------------------------------------ */
#if defined(INCL_DOSRESOURCES) || !defined(INCL_NOCOMMON)
#define RT_POINTER 1
#define RT_BITMAP 2
#define RT_MENU 3
#define RT_DIALOG 4
#define RT_STRING 5
#define RT_FONTDIR 6
#define RT_FONT 7
#define RT_ACCELTABLE 8
#define RT_RCDATA 9
#define RT_MESSAGE 10
#define RT_DLGINCLUDE 11
#define RT_VKEYTBL 12
#define RT_KEYTBL 13
#define RT_CHARTBL 14
#define RT_DISPLAYINFO 15
/* Types from 256 up belong to the program (the payload chunks use 3000). */
#endif

#if defined(INCL_DOSRESOURCES) && !defined(RC_INVOKED)
APIRET APIENTRY DosFreeResource(PVOID pb);
APIRET APIENTRY DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb);
APIRET APIENTRY DosQueryResourceSize(HMODULE hmod, ULONG idt, ULONG idn, PULONG pulsize);
#endif

/* ---- Environment, errors, system values ------------------------------------------- */
#ifdef INCL_DOSMISC
#define FERR_DISABLEHARDERR 0
#define FERR_ENABLEHARDERR 1
#define FERR_ENABLEEXCEPTION 0
#define FERR_DISABLEEXCEPTION 2

#define QSV_MAX_PATH_LENGTH 1
#define QSV_BOOT_DRIVE 5
#define QSV_VERSION_MAJOR 11
#define QSV_VERSION_MINOR 12
#define QSV_MS_COUNT 14

#ifndef RC_INVOKED
APIRET APIENTRY DosError(ULONG error);
APIRET APIENTRY DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);
APIRET APIENTRY DosScanEnv(PCSZ pszName, PSZ* ppszValue);
#endif
#endif

/* ---- Semaphores ---------------------------------------------------------------------- */
#ifdef INCL_DOSSEMAPHORES
#define DC_SEM_SHARED 1
#define DCE_POSTONE 0x0800
#define DCE_AUTORESET 0x1000
#define SEM_IMMEDIATE_RETURN 0
#define SEM_INDEFINITE_WAIT (-1)

#ifndef RC_INVOKED
APIRET APIENTRY DosCloseEventSem(HEV hev);
APIRET APIENTRY DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState);
APIRET APIENTRY DosPostEventSem(HEV hev);
APIRET APIENTRY DosWaitEventSem(HEV hev, ULONG ulTimeout);
#endif
#endif

/* ---- Sessions ------------------------------------------------------------------------ */
#ifdef INCL_DOSSESMGR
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

#ifndef RC_INVOKED
/* Length tells how much of the record the caller filled, counted in the
   32-bit layout (60 bytes up to ObjectBuffLen) on every host. */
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

APIRET APIENTRY DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid);
#endif
#endif

#ifdef __cplusplus
}
#endif

#endif /* __BSEDOS_H__ */
