/* Device contexts. The machine has memory device contexts only: OD_MEMORY
   with the token "*". */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#if defined(INCL_DEV) || !defined(INCL_NOCOMMON)
#define DEV_ERROR 0
#define DEV_OK 1

/* lType picks the kind of device context. For OD_METAFILE, DevCloseDC hands back the recorded
   metafile, which is why its result is an HMF and not a BOOL. */
#define OD_QUEUED 2
#define OD_DIRECT 5
#define OD_INFO 6
#define OD_METAFILE 7
#define OD_MEMORY 8

#ifndef RC_INVOKED
typedef struct _DRIVDATA
{
    LONG cb;
    LONG lVersion;
    CHAR szDeviceName[32];
    CHAR abGeneralData[1];
} DRIVDATA, *PDRIVDATA;

typedef struct _DEVOPENSTRUC
{
    /* DevOpenDC's lCount says how many leading members are supplied, so their order is fixed: 4
       covers pszLogAddress to pszDataType. */
    PSZ pszLogAddress;
    PSZ pszDriverName;
    PDRIVDATA pdriv;
    PSZ pszDataType;
    PSZ pszComment;
    PSZ pszQueueProcName;
    PSZ pszQueueProcParams;
    PSZ pszSpoolerParams;
    PSZ pszNetworkParams;
} DEVOPENSTRUC, *PDEVOPENSTRUC;

HMF APIENTRY DevCloseDC(HDC hdc);
HDC APIENTRY DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, PDEVOPENDATA pdopData,
                       HDC hdcComp);
#endif
#endif

#ifdef __cplusplus
}
#endif

