// The graphics services: presentation spaces, colours, fonts and text,
// bitmaps, memory device contexts, pointers, and the drawing calls of the
// window system that take a presentation space. Constants are plain integer
// literals so that resource scripts can use them.
#pragma once

#include "os2def.h"

// ---- Results ------------------------------------------------------------------
#define GPI_ERROR 0
#define GPI_OK 1
#define GPI_ALTERROR (-1)
#define DEV_ERROR 0
#define DEV_OK 1
#define HBM_ERROR 0xFFFFFFFF

// ---- Device contexts ---------------------------------------------------------
#define OD_QUEUED 2
#define OD_DIRECT 5
#define OD_INFO 6
#define OD_METAFILE 7
#define OD_MEMORY 8

// ---- GpiCreatePS options ------------------------------------------------------
#define PU_ARBITRARY 0x0004
#define PU_PELS 0x0008
#define GPIF_DEFAULT 0x0000
#define GPIT_NORMAL 0x0000
#define GPIT_MICRO 0x1000
#define GPIA_NOASSOC 0x0000
#define GPIA_ASSOC 0x4000

// ---- Colours: indices of the default logical colour table -------------------
#define CLR_ERROR (-255)
#define CLR_FALSE (-5)
#define CLR_TRUE (-4)
#define CLR_DEFAULT (-3)
#define CLR_WHITE (-2)
#define CLR_BLACK (-1)
#define CLR_BACKGROUND 0
#define CLR_BLUE 1
#define CLR_RED 2
#define CLR_PINK 3
#define CLR_GREEN 4
#define CLR_CYAN 5
#define CLR_YELLOW 6
#define CLR_NEUTRAL 7
#define CLR_DARKGRAY 8
#define CLR_DARKBLUE 9
#define CLR_DARKRED 10
#define CLR_DARKPINK 11
#define CLR_DARKGREEN 12
#define CLR_DARKCYAN 13
#define CLR_BROWN 14
#define CLR_PALEGRAY 15

#define RGB_ERROR (-255)
#define RGB_BLACK 0x00000000
#define RGB_BLUE 0x000000FF
#define RGB_GREEN 0x0000FF00
#define RGB_CYAN 0x0000FFFF
#define RGB_RED 0x00FF0000
#define RGB_PINK 0x00FF00FF
#define RGB_YELLOW 0x00FFFF00
#define RGB_WHITE 0x00FFFFFF

// GpiCreateLogColorTable
#define LCOL_RESET 0x0001
#define LCOL_REALIZABLE 0x0002
#define LCOL_PURECOLOR 0x0004
#define LCOLF_DEFAULT 0
#define LCOLF_INDRGB 1
#define LCOLF_CONSECRGB 2
#define LCOLF_RGB 3
// GpiQueryColorIndex / GpiQueryRGBColor
#define LCOLOPT_REALIZED 0x0001
#define LCOLOPT_INDEX 0x0002

// ---- Mixes ---------------------------------------------------------------------
#define FM_ERROR (-1)
#define FM_DEFAULT 0
#define FM_OR 1
#define FM_OVERPAINT 2
#define FM_XOR 4
#define FM_LEAVEALONE 5
#define FM_AND 6
#define BM_ERROR (-1)
#define BM_DEFAULT 0
#define BM_OR 1
#define BM_OVERPAINT 2
#define BM_LEAVEALONE 5

// ---- Lines and boxes -------------------------------------------------------------
#define DRO_FILL 1
#define DRO_OUTLINE 2
#define DRO_OUTLINEFILL 3

// ---- Fonts ---------------------------------------------------------------------
#define FACESIZE 32
#define QF_PUBLIC 0x0001
#define QF_PRIVATE 0x0002
#define LCID_ERROR (-1)
#define LCID_DEFAULT 0
#define LCID_ALL (-1)
#define FONT_DEFAULT 1
#define FONT_MATCH 2

#define FATTR_SEL_ITALIC 0x0001
#define FATTR_SEL_UNDERSCORE 0x0002
#define FATTR_SEL_OUTLINE 0x0008
#define FATTR_SEL_STRIKEOUT 0x0010
#define FATTR_SEL_BOLD 0x0020
#define FATTR_TYPE_KERNING 0x0004
#define FATTR_TYPE_MBCS 0x0008
#define FATTR_TYPE_DBCS 0x0010
#define FATTR_TYPE_ANTIALIASED 0x0020
#define FATTR_FONTUSE_NOMIX 0x0002
#define FATTR_FONTUSE_OUTLINE 0x0004
#define FATTR_FONTUSE_TRANSFORMABLE 0x0008

// FONTMETRICS fsType / fsDefn / fsSelection
#define FM_TYPE_FIXED 0x0001
#define FM_TYPE_LICENSED 0x0002
#define FM_TYPE_KERNING 0x0004
#define FM_TYPE_DBCS 0x0010
#define FM_TYPE_MBCS 0x0018
#define FM_DEFN_OUTLINE 0x0001
#define FM_DEFN_IFI 0x0002
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_OUTLINE 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020

// GpiQueryTextBox points
#define TXTBOX_TOPLEFT 0
#define TXTBOX_BOTTOMLEFT 1
#define TXTBOX_TOPRIGHT 2
#define TXTBOX_BOTTOMRIGHT 3
#define TXTBOX_CONCAT 4
#define TXTBOX_COUNT 5

// ---- Bitmaps -------------------------------------------------------------------
#define CBM_INIT 0x0004
#define BCA_UNCOMP 0
#define BCA_HUFFMAN1D 3
#define BCA_RLE4 4
#define BCA_RLE8 5
#define BCA_RLE24 6
#define ROP_SRCCOPY 0x00CC
#define ROP_ZERO 0x0000
#define ROP_ONE 0x00FF
#define BBO_OR 0
#define BBO_AND 1
#define BBO_IGNORE 2

// WinDrawBitmap
#define DBM_NORMAL 0x0000
#define DBM_INVERT 0x0001
#define DBM_HALFTONE 0x0002
#define DBM_STRETCH 0x0004
#define DBM_IMAGEATTRS 0x0008

// WinDrawPointer
#define DP_NORMAL 0x0000
#define DP_HALFTONED 0x0001
#define DP_INVERTED 0x0002
#define DP_MINI 0x0004

// System pointers and icons (WinQuerySysPointer)
#ifndef SPTR_ARROW
#define SPTR_ARROW 1
#define SPTR_TEXT 2
#define SPTR_WAIT 3
#define SPTR_APPICON 9
#define SPTR_ICONINFORMATION 10
#define SPTR_ICONQUESTION 11
#define SPTR_ICONERROR 12
#define SPTR_ICONWARNING 13
#endif

// WinDrawBorder
#define DB_PATCOPY 0x0000
#define DB_PATINVERT 0x0001
#define DB_DESTINVERT 0x0002
#define DB_AREAMIXMODE 0x0003
#define DB_ROP 0x0007
#define DB_INTERIOR 0x0008
#define DB_AREAATTRS 0x0010
#define DB_STANDARD 0x0100
#define DB_DLGBORDER 0x0200
#define DB_RAISED 0x0400
#define DB_DEPRESSED 0x0800

// WinDrawText (also static-text styles in dialog templates). The window
// system's header may define them too; the values are the same.
#ifndef DT_LEFT
#define DT_LEFT 0x0000
#define DT_QUERYEXTENT 0x0002
#define DT_UNDERSCORE 0x0010
#define DT_STRIKEOUT 0x0020
#define DT_TEXTATTRS 0x0040
#define DT_EXTERNALLEADING 0x0080
#define DT_CENTER 0x0100
#define DT_RIGHT 0x0200
#define DT_TOP 0x0000
#define DT_VCENTER 0x0400
#define DT_BOTTOM 0x0800
#define DT_HALFTONE 0x1000
#define DT_MNEMONIC 0x2000
#define DT_WORDBREAK 0x4000
#define DT_ERASERECT 0x8000
#endif

#ifndef RC_INVOKED

typedef LONG COLOR;
typedef LONG FIXED;
typedef LHANDLE HMF;
typedef CHAR STR8[8];
typedef STR8* PSTR8;
typedef const char* PCH;

// ---- Font records ----------------------------------------------------------------
typedef struct _FATTRS
{
    USHORT usRecordLength; // 56
    USHORT fsSelection;    // FATTR_SEL_*
    LONG lMatch;           // a FONTMETRICS lMatch picks that exact font; 0 = by the fields
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage; // 0 = the process code page
    LONG lMaxBaselineExt;
    LONG lAveCharWidth;
    USHORT fsType;    // FATTR_TYPE_*
    USHORT fsFontUse; // FATTR_FONTUSE_*
} FATTRS, *PFATTRS;

typedef struct _PANOSE
{
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
    BYTE fbPassedISO;
    BYTE fbFailedISO;
} PANOSE;

typedef struct _FONTMETRICS
{
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt; // lMaxAscender + lMaxDescender: the pel height of the font
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    SHORT sNominalPointSize; // decipoints
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch; // identifies this font for FATTRS.lMatch
    LONG FamilyNameAtom;
    LONG FaceNameAtom;
    PANOSE panose;
} FONTMETRICS, *PFONTMETRICS;

// ---- Bitmap records -----------------------------------------------------------------
typedef struct _RGB2
{
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
    BYTE fcOptions;
} RGB2, *PRGB2;

typedef struct _RGB
{
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
} RGB, *PRGB;

typedef struct _BITMAPINFOHEADER2
{
    ULONG cbFix; // bytes of this record that are present (16 to 64)
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression; // BCA_UNCOMP
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
} BITMAPINFOHEADER2, *PBITMAPINFOHEADER2;

// The header followed by its palette (2 to the power cBitCount entries
// below 24 bits per pel).
typedef struct _BITMAPINFO2
{
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
    RGB2 argbColor[1];
} BITMAPINFO2, *PBITMAPINFO2;

// ---- Device-context data ------------------------------------------------------------
typedef PSZ* PDEVOPENDATA;
typedef struct _DEVOPENSTRUC
{
    PSZ pszLogAddress;
    PSZ pszDriverName;
    PVOID pdriv;
    PSZ pszDataType;
    PSZ pszComment;
    PSZ pszQueueProcName;
    PSZ pszQueueProcParams;
    PSZ pszSpoolerParams;
    PSZ pszNetworkParams;
} DEVOPENSTRUC, *PDEVOPENSTRUC;

#ifdef __cplusplus
static_assert(sizeof(FATTRS) == 56, "FATTRS layout");
static_assert(sizeof(FONTMETRICS) == 228, "FONTMETRICS layout");
static_assert(offsetof(FONTMETRICS, lMaxBaselineExt) == 112, "FONTMETRICS layout");
static_assert(offsetof(FONTMETRICS, lMatch) == 204, "FONTMETRICS layout");
static_assert(sizeof(BITMAPINFOHEADER2) == 64, "BITMAPINFOHEADER2 layout");
static_assert(offsetof(BITMAPINFO2, argbColor) == 64, "BITMAPINFO2 layout");
static_assert(sizeof(RGB2) == 4 && sizeof(RGB) == 3, "RGB2/RGB layout");
#endif

OS2_BEGIN_DECLS

// ---- Device contexts and presentation spaces ---------------------------------------
// Only OD_MEMORY is supported: a memory device context ("*" as the token).
OS2API HDC DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, PDEVOPENDATA pdopData,
                     HDC hdcComp);
OS2API HMF DevCloseDC(HDC hdc);
OS2API HPS GpiCreatePS(HAB hab, HDC hdc, PSIZEL psizlSize, ULONG flOptions);
OS2API BOOL GpiAssociate(HPS hps, HDC hdc);
OS2API BOOL GpiDestroyPS(HPS hps);
OS2API LONG GpiSavePS(HPS hps);
OS2API BOOL GpiRestorePS(HPS hps, LONG lPSid);
OS2API BOOL GpiErase(HPS hps);

// ---- Colours and mixes -------------------------------------------------------------------
OS2API BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart,
                                   LONG lCount, const LONG* alTable);
OS2API LONG GpiQueryColorIndex(HPS hps, ULONG flOptions, LONG lRgbColor);
OS2API LONG GpiQueryRGBColor(HPS hps, ULONG flOptions, LONG lColorIndex);
OS2API BOOL GpiSetColor(HPS hps, LONG lColor);
OS2API LONG GpiQueryColor(HPS hps);
OS2API BOOL GpiSetBackColor(HPS hps, LONG lColor);
OS2API LONG GpiQueryBackColor(HPS hps);
OS2API BOOL GpiSetMix(HPS hps, LONG lMixMode);
OS2API LONG GpiQueryMix(HPS hps);
OS2API BOOL GpiSetBackMix(HPS hps, LONG lMixMode);
OS2API LONG GpiQueryBackMix(HPS hps);

// ---- Lines, boxes, pels ----------------------------------------------------------------
OS2API BOOL GpiMove(HPS hps, const POINTL* pptlPoint);
OS2API BOOL GpiSetCurrentPosition(HPS hps, const POINTL* pptlPoint);
OS2API BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint);
OS2API LONG GpiLine(HPS hps, const POINTL* pptlEndPoint);
OS2API LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptlPoint, LONG lHRound, LONG lVRound);
OS2API LONG GpiSetPel(HPS hps, const POINTL* pptlPoint);
// The colour of a pel: an index of the colour table, or RGB in RGB mode.
OS2API LONG GpiQueryPel(HPS hps, const POINTL* pptlPoint);

// ---- Fonts and text ---------------------------------------------------------------------
OS2API LONG GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, PLONG plReqFonts,
                          LONG lMetricsLength, PFONTMETRICS afmMetrics);
OS2API LONG GpiCreateLogFont(HPS hps, const STR8* pName, LONG lLcid, const FATTRS* pfatAttrs);
OS2API BOOL GpiSetCharSet(HPS hps, LONG llcid);
OS2API LONG GpiQueryCharSet(HPS hps);
OS2API BOOL GpiDeleteSetId(HPS hps, LONG lLcid);
OS2API BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);
OS2API BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCH pchString, LONG lCount2,
                            PPOINTL aptlPoints);
OS2API LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, PCH pchString);
OS2API LONG GpiCharString(HPS hps, LONG lCount, PCH pchString);

// ---- Bitmaps ---------------------------------------------------------------------------
OS2API HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* pbmpNew, ULONG flOptions,
                               const BYTE* pbInitData, const BITMAPINFO2* pbmiInfoTable);
OS2API BOOL GpiDeleteBitmap(HBITMAP hbm);
OS2API HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm);
OS2API BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData);
// Rows of the bitmap selected into a memory PS, in the format pbmi asks for
// (1, 4, 8 or 24 bits per pel; bottom-up, rows padded to 4 bytes).
OS2API LONG GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer,
                               PBITMAPINFO2 pbmiInfoTable);
// A bitmap resource (RT_BITMAP) of a module; 0 and 0 for its natural size.
OS2API HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight);
// Copies pels: aptlPoints = target bottom-left, target top-right (exclusive),
// source bottom-left. ROP_SRCCOPY only.
OS2API LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, const POINTL* aptlPoints,
                      LONG lRop, ULONG flOptions);

// ---- Drawing calls of the window system --------------------------------------------------
OS2API BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor);
// Returns the number of characters drawn (DT_WORDBREAK: those that fitted).
OS2API LONG WinDrawText(HPS hps, LONG cchText, PCCH lpchText, PRECTL prcl, LONG clrFore,
                        LONG clrBack, ULONG flCmd);
OS2API BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const POINTL* pptlDst,
                          LONG clrFore, LONG clrBack, ULONG fl);
OS2API BOOL WinDrawBorder(HPS hps, const RECTL* prclWnd, LONG cx, LONG cy, LONG clrFore,
                          LONG clrBack, ULONG flCmd);

// ---- Pointers and icons -----------------------------------------------------------------
OS2API HPOINTER WinLoadPointer(HWND hwndDeskTop, HMODULE hmod, ULONG idres);
OS2API BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs);
OS2API BOOL WinDestroyPointer(HPOINTER hptr);
// The system's own icons (SPTR_ICON*), drawn by the layer; fLoad TRUE gives
// a copy that the caller destroys.
OS2API HPOINTER WinQuerySysPointer(HWND hwndDeskTop, LONG iptr, BOOL fLoad);

OS2_END_DECLS

#endif // RC_INVOKED
