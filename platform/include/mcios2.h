/* The media control interface: the system-information command that
   registers devices, its records, and the interface's two entry points.
   Programs usually load the multimedia library by name at run time
   (DosLoadModule) and resolve these entry points (DosQueryProcAddr). */
#ifndef MCIOS2
#define MCIOS2

#ifdef __cplusplus
extern "C" {
#endif

#define MCI_SYSINFO 15

/* Field widths of the device records, terminator included */
#define MAX_DEVICE_NAME 20
#define MAX_ALIAS_NAME 20
#define MAX_PRODINFO 40
#define MAX_EXTENSION_NAME 4
#define MAX_VERSION_NUMBER 6
#define MAX_PDD_NAME 9
#define MAX_CLASSES 10
#define MAX_EXTENSIONS 25

/* Device types */
#define MCI_DEVTYPE_VIDEOTAPE 1
#define MCI_DEVTYPE_VIDEODISC 2
#define MCI_DEVTYPE_CD_AUDIO 3
#define MCI_DEVTYPE_DAT 4
#define MCI_DEVTYPE_AUDIO_TAPE 5
#define MCI_DEVTYPE_OTHER 6
#define MCI_DEVTYPE_WAVEFORM_AUDIO 7
#define MCI_DEVTYPE_SEQUENCER 8

#define MCI_NOTIFY 0x00000001
#define MCI_WAIT 0x00000002

/* MCI_SYSINFO: with MCI_SYSINFO_ITEM the record's ulItem names what to do */
#define MCI_SYSINFO_ITEM 0x00001000
#define MCI_SYSINFO_INSTALL_DRIVER 0x00000001
#define MCI_SYSINFO_SET_EXTENSIONS 0x00000080
#define MCI_SYSINFO_SET_ALIAS 0x00000200

#ifndef RC_INVOKED
/* The records are byte-packed, as the multimedia system lays them out. */
#pragma pack(push, 1)

typedef struct _MCI_SYSINFO_PARMS
{
    HWND hwndDummyCallback; /* window for notifications (unused without MCI_NOTIFY) */
    PSZ pszReturn;          /* return buffer */
    ULONG ulRetSize;        /* its size */
    ULONG ulNumber;
    USHORT usDeviceType;
    USHORT usReserved0;
    ULONG ulItem;       /* the MCI_SYSINFO_... item */
    PVOID pSysInfoParm; /* the item's record */
} MCI_SYSINFO_PARMS, *PMCI_SYSINFO_PARMS;

/* A logical device (MCI_SYSINFO_INSTALL_DRIVER) */
typedef struct _MCI_SYSINFO_LOGDEVICE
{
    CHAR szInstallName[MAX_DEVICE_NAME];
    USHORT usDeviceType;
    ULONG ulDeviceFlag;
    CHAR szVersionNumber[MAX_VERSION_NUMBER];
    CHAR szProductInfo[MAX_PRODINFO];
    CHAR szMCDDriver[MAX_DEVICE_NAME];
    CHAR szVSDDriver[MAX_DEVICE_NAME];
    CHAR szPDDName[MAX_PDD_NAME];
    CHAR szMCDTable[MAX_DEVICE_NAME];
    CHAR szVSDTable[MAX_DEVICE_NAME];
    USHORT usShareType;
    CHAR szResourceName[MAX_DEVICE_NAME];
    USHORT usResourceUnits;
    USHORT usResourceClasses;
    USHORT ausClassArray[MAX_CLASSES];
    USHORT ausValidClassArray[MAX_CLASSES][MAX_CLASSES];
} MCI_SYSINFO_LOGDEVICE, *PMCI_SYSINFO_LOGDEVICE;

/* The file extensions of a device (MCI_SYSINFO_SET_EXTENSIONS) */
typedef struct _MCI_SYSINFO_EXTENSION
{
    CHAR szInstallName[MAX_DEVICE_NAME];
    USHORT usNumExtensions;
    CHAR szExtension[MAX_EXTENSIONS][MAX_EXTENSION_NAME];
} MCI_SYSINFO_EXTENSION, *PMCI_SYSINFO_EXTENSION;

/* The alias of a device (MCI_SYSINFO_SET_ALIAS) */
typedef struct _MCI_SYSINFO_ALIAS
{
    CHAR szInstallName[MAX_DEVICE_NAME];
    CHAR szAliasName[MAX_ALIAS_NAME];
} MCI_SYSINFO_ALIAS, *PMCI_SYSINFO_ALIAS;

#pragma pack(pop)

ULONG APIENTRY mciSendCommand(USHORT usDeviceID, USHORT usMessage, ULONG ulParam1, PVOID pParam2,
                              USHORT usUserParm);
ULONG APIENTRY mciGetErrorString(ULONG ulError, PSZ pszBuffer, USHORT usLength);
#endif

#ifdef __cplusplus
}
#endif

#endif /* MCIOS2 */
