// The media control interface of the multimedia system as programs see it:
// the system-information command that registers devices, its records, and
// the two entry points of the multimedia library. Programs do not link the
// library; they load it by name at run time (DosLoadModule) and resolve
// mciSendCommand and mciGetErrorString (DosQueryProcAddr) into the pointer
// types below.
#pragma once

#include "os2def.h"

// ---- Messages and flags --------------------------------------------------------
#define MCI_SYSINFO 15

#define MCI_NOTIFY 0x00000001L
#define MCI_WAIT 0x00000002L
// MCI_SYSINFO: the record's dwItem names what to do
#define MCI_SYSINFO_ITEM 0x00001000L

// MCI_SYSINFO items
#define MCI_SYSINFO_INSTALL_DRIVER 0x00000001L
#define MCI_SYSINFO_SET_EXTENSIONS 0x00000080L
#define MCI_SYSINFO_SET_ALIAS 0x00000200L

// Device types
#define MCI_DEVTYPE_VIDEOTAPE 1
#define MCI_DEVTYPE_VIDEODISC 2
#define MCI_DEVTYPE_CD_AUDIO 3
#define MCI_DEVTYPE_DAT 4
#define MCI_DEVTYPE_AUDIO_TAPE 5
#define MCI_DEVTYPE_OTHER 6
#define MCI_DEVTYPE_WAVEFORM_AUDIO 7
#define MCI_DEVTYPE_SEQUENCER 8

// Field widths of the device records, terminator included
#define MAX_DEVICE_NAME 18
#define MAX_ALIAS_NAME 18
#define MAX_VERSION_NUMBER 6
#define MAX_PRODINFO 40
#define MAX_DEVICE_DRIVER 19
#define MAX_PDD_NAME 9
#define MAX_CLASSES 10
#define MAX_EXTENSIONS 25
#define MAX_EXTENSION_NAME 4

// ---- Result codes -----------------------------------------------------------------
// 0 is success; errors start at MCIERR_BASE. mciGetErrorString has a text
// for each of these.
#define MCIERR_SUCCESS 0
#define MCIERR_BASE 5000
#define MCIERR_INVALID_DEVICE_ID 5001
#define MCIERR_UNRECOGNIZED_KEYWORD 5003
#define MCIERR_UNRECOGNIZED_COMMAND 5005
#define MCIERR_INVALID_DEVICE_NAME 5007
#define MCIERR_MISSING_PARAMETER 5011
#define MCIERR_UNSUPPORTED_FUNCTION 5012
#define MCIERR_INVALID_FLAG 5013
#define MCIERR_INVALID_BUFFER 5017
#define MCIERR_DUPLICATE_ALIAS 5021
#define MCIERR_INI_FILE 5063
#define MCIERR_OUT_OF_MEMORY 5082

#ifndef RC_INVOKED

// The records are byte-packed, as the multimedia system lays them out.
#pragma pack(push, 1)

// MCI_SYSINFO parameters. On OS/2 the record is 28 bytes; its two pointer
// fields are host pointers here, so the host record is 36 bytes.
typedef struct _MCI_SYSINFO_PARMS
{
    ULONG dwDummyCallback; // window for notifications (unused without MCI_NOTIFY)
    PSZ lpstrReturn;       // return buffer
    ULONG dwRetSize;       // its size
    ULONG dwNumber;
    USHORT wDeviceType;
    USHORT wReserved0;
    ULONG dwItem;       // with MCI_SYSINFO_ITEM: the MCI_SYSINFO_... item
    PVOID pSysInfoParm; // the item's record
} MCI_SYSINFO_PARMS, *PMCI_SYSINFO_PARMS;

// A logical device (MCI_SYSINFO_INSTALL_DRIVER): 399 bytes.
typedef struct _MCI_SYSINFO_LOGDEVICE
{
    CHAR szInstallName[MAX_DEVICE_NAME];
    USHORT usDeviceType;
    ULONG ulDeviceFlag;
    CHAR szVersionNumber[MAX_VERSION_NUMBER];
    CHAR szProductInfo[MAX_PRODINFO];
    CHAR szMCDDriver[MAX_DEVICE_DRIVER];
    CHAR szVSDDriver[MAX_DEVICE_DRIVER];
    CHAR szPDDName[MAX_PDD_NAME];
    CHAR szMCDTable[MAX_DEVICE_DRIVER];
    CHAR szVSDTable[MAX_DEVICE_DRIVER];
    USHORT usShareType;
    CHAR szResourceName[MAX_DEVICE_NAME];
    USHORT usResourceUnits;
    USHORT usResourceClasses;
    USHORT ausClassArray[MAX_CLASSES];
    USHORT ausValidClassArray[MAX_CLASSES][MAX_CLASSES];
} MCI_SYSINFO_LOGDEVICE, *PMCI_SYSINFO_LOGDEVICE;

// The file extensions of a device (MCI_SYSINFO_SET_EXTENSIONS): 120 bytes.
typedef struct _MCI_SYSINFO_EXTENSION
{
    CHAR szInstallName[MAX_DEVICE_NAME];
    USHORT usNumExtensions;
    CHAR szExtension[MAX_EXTENSIONS][MAX_EXTENSION_NAME];
} MCI_SYSINFO_EXTENSION, *PMCI_SYSINFO_EXTENSION;

// The alias of a device (MCI_SYSINFO_SET_ALIAS): 36 bytes.
typedef struct _MCI_SYSINFO_ALIAS
{
    CHAR szInstallName[MAX_DEVICE_NAME];
    CHAR szAliasName[MAX_ALIAS_NAME];
} MCI_SYSINFO_ALIAS, *PMCI_SYSINFO_ALIAS;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(MCI_SYSINFO_PARMS) == 36, "MCI_SYSINFO_PARMS host layout (28 bytes on OS/2)");
static_assert(sizeof(MCI_SYSINFO_LOGDEVICE) == 399, "MCI_SYSINFO_LOGDEVICE layout");
static_assert(sizeof(MCI_SYSINFO_EXTENSION) == 120, "MCI_SYSINFO_EXTENSION layout");
static_assert(sizeof(MCI_SYSINFO_ALIAS) == 36, "MCI_SYSINFO_ALIAS layout");
#endif

// The library's entry points, as resolved by name.
typedef ULONG (*PFNMCISENDCOMMAND)(USHORT wDeviceID, USHORT wMessage, ULONG dwParam1, PVOID dwParam2,
                                   USHORT wUserParm);
typedef ULONG (*PFNMCIGETERRORSTRING)(ULONG dwError, PSZ lpstrBuffer, USHORT wLength);

// Declared for the library itself; programs call through the pointers.
OS2API ULONG mciSendCommand(USHORT wDeviceID, USHORT wMessage, ULONG dwParam1, PVOID dwParam2,
                            USHORT wUserParm);
OS2API ULONG mciGetErrorString(ULONG dwError, PSZ lpstrBuffer, USHORT wLength);

#endif // RC_INVOKED
