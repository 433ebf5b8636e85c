/* The graphics programming interface: presentation spaces, colours, fonts
   and text, lines and boxes, bitmaps. */
#ifndef INCL_GPIINCLUDED
#define INCL_GPIINCLUDED

#ifdef __cplusplus
extern "C" {
#endif

#ifdef INCL_GPI
#define INCL_GPIBITMAPS
#define INCL_GPICONTROL
#define INCL_GPICORRELATION
#define INCL_GPIDEFAULTS
#define INCL_GPILCIDS
#define INCL_GPILOGCOLORTABLE
#define INCL_GPIMETAFILES
#define INCL_GPIPATHS
#define INCL_GPIPOLYGON
#define INCL_GPIPRIMITIVES
#define INCL_GPIREGIONS
#define INCL_GPITRANSFORMS
#define INCL_GPISEGMENTS
#endif

#define GPI_ERROR 0
#define GPI_OK 1
/* GPI_ALTERROR is nonzero, so a plain truth test would take it for success; compare with the
   constant instead. */
#define GPI_ALTERROR (-1)

#ifndef RC_INVOKED
typedef struct _SIZEL
{
    LONG cx;
    LONG cy;
} SIZEL, *PSIZEL;
#endif

/* ---- Bitmaps --------------------------------------------------------------- */
#if defined(INCL_GPIBITMAPS) || !defined(INCL_NOCOMMON)
#define ROP_SRCCOPY 0x00CC
/* ROP_ZERO and ROP_ONE fill the target with 0 or 1 bits whatever the source holds, while
   ROP_SRCCOPY copies the source. */
#define ROP_ZERO 0x0000
#define ROP_ONE 0x00FF

/* These matter when GpiBitBlt shrinks an image: the rows and columns that go are ORed or ANDed
   into their neighbours, or dropped with BBO_IGNORE. Scaling needs a fourth point, the source's
   top right; with three points the copy keeps its size. */
#define BBO_OR 0
#define BBO_AND 1
#define BBO_IGNORE 2

#define HBM_ERROR ((HBITMAP)-1)

#ifndef RC_INVOKED
/* aptlPoints: target bottom-left, target top-right (exclusive), source
   bottom-left. */
LONG APIENTRY GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, PPOINTL aptlPoints, LONG lRop,
                        ULONG flOptions);
BOOL APIENTRY GpiDeleteBitmap(HBITMAP hbm);
/* A bitmap resource (RT_BITMAP) of a module; 0 and 0 for its natural size. */
HBITMAP APIENTRY GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight);
/* The result is the bitmap that was selected before, so a null handle means there was none and is
   not a failure; failure is HBM_ERROR. Select a null handle to release a bitmap before
   GpiDeleteBitmap, since one still selected cannot be deleted. */
HBITMAP APIENTRY GpiSetBitmap(HPS hps, HBITMAP hbm);
#endif
#endif

#if defined(INCL_GPIBITMAPS)
/* Without this flag GpiCreateBitmap does not take the pels in pbInitData, and the new bitmap
   starts with undefined contents. */
#define CBM_INIT 4

#define BCA_UNCOMP 0
#define BCA_RLE8 1
#define BCA_RLE4 2
#define BCA_HUFFMAN1D 3
#define BCA_RLE24 4

/* The usType of a bitmap, icon or pointer file and of each of its headers. */
#define BFT_ICON 0x4349
/* The tag is two characters stored low byte first: 0x4d42 lies in the file as 42 4d, "BM". */
#define BFT_BMAP 0x4d42
#define BFT_POINTER 0x5450
#define BFT_COLORICON 0x4943
#define BFT_COLORPOINTER 0x5043
#define BFT_BITMAPARRAY 0x4142

#ifndef RC_INVOKED
#pragma pack(push, 1)
typedef struct _RGB
{
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
} RGB;

typedef struct _RGB2
{
    /* Blue comes first, so on a little-endian machine these four bytes read as a LONG match the
       RGB_* constants: 00 00 FF 00 is 0x00FF0000, RGB_RED. */
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
    BYTE fcOptions;
} RGB2, *PRGB2;

/* The OS/2 1.x bitmap header and its palette of RGB triples. */
typedef struct _BITMAPINFO
{
    /* 12 here marks this older layout, whose palette entries take 3 bytes; the newer header starts
       at 16 and its entries take 4. Look at cbFix before reading cx, which is 16 bits wide here
       and 32 bits there. */
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
    RGB argbColor[1];
} BITMAPINFO, *PBITMAPINFO;

/* The header followed by its palette (2 to the power cBitCount entries
   below 24 bits per pel). */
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
    /* The palette really starts cbFix bytes into the record, so this member is in the right place
       only when cbFix is 64. The array is declared with one entry but holds as many as the depth
       needs: at 8 bits per pel, 64 + 256 * 4 = 1088 bytes in total. */
    RGB2 argbColor[1];
} BITMAPINFO2, *PBITMAPINFO2;

typedef struct _BITMAPINFOHEADER
{
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER;

typedef struct _BITMAPINFOHEADER2
{
    ULONG cbFix; /* bytes of this record that are present (16 to 64) */
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression; /* BCA_UNCOMP */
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

/* The start of a bitmap file ("BM"): offBits is where its pels begin. */
typedef struct _BITMAPFILEHEADER
{
    /* One-byte packing lets the record overlay the bytes of a file: cbSize sits at offset 2 and
       bmp at offset 14. With natural alignment two padding bytes would follow usType and shift the
       members after it. */
    USHORT usType;
    ULONG cbSize;
    SHORT xHotspot;
    SHORT yHotspot;
    ULONG offBits;
    BITMAPINFOHEADER bmp;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER;

typedef struct _BITMAPFILEHEADER2
{
    USHORT usType;
    ULONG cbSize;
    SHORT xHotspot;
    SHORT yHotspot;
    ULONG offBits;
    BITMAPINFOHEADER2 bmp2;
} BITMAPFILEHEADER2, *PBITMAPFILEHEADER2;
#pragma pack(pop)

/* pbmpNew describes the bitmap to make, and pbmiInfoTable the layout and palette of the data
   passed in. Rows are padded to 4 bytes: 10 pels at 24 bits are 240 bits, or 30 bytes, stored as
   32. */
HBITMAP APIENTRY GpiCreateBitmap(HPS hps, PBITMAPINFOHEADER2 pbmpNew, ULONG flOptions,
                                 PBYTE pbInitData, PBITMAPINFO2 pbmiInfoTable);
/* Rows of the bitmap selected into a memory PS, in the format pbmi asks for
   (1, 4, 8 or 24 bits per pel; bottom-up, rows padded to 4 bytes). */
LONG APIENTRY GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer,
                                 PBITMAPINFO2 pbmiInfoTable);
/* Set cbFix before the call, as it tells how much of the record may be filled. */
BOOL APIENTRY GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData);
/* The colour of a pel: an index of the colour table, or RGB in RGB mode. */
LONG APIENTRY GpiQueryPel(HPS hps, PPOINTL pptlPoint);
LONG APIENTRY GpiSetPel(HPS hps, PPOINTL pptlPoint);
#endif
#endif

/* ---- Presentation spaces ----------------------------------------------------- */
#if defined(INCL_GPICONTROL) || !defined(INCL_NOCOMMON)
#define PU_ARBITRARY 0x0004
/* One value of each group is ORed into GpiCreatePS's flOptions: PU_PELS | GPIT_MICRO | GPIA_ASSOC
   is 0x5008. A micro presentation space must be given its device context at creation, so
   GPIT_MICRO goes with GPIA_ASSOC and a valid hdc. */
#define PU_PELS 0x0008
#define GPIF_DEFAULT 0
#define GPIT_NORMAL 0
#define GPIT_MICRO 0x1000
#define GPIA_NOASSOC 0
#define GPIA_ASSOC 0x4000

#ifndef RC_INVOKED
BOOL APIENTRY GpiAssociate(HPS hps, HDC hdc);
HPS APIENTRY GpiCreatePS(HAB hab, HDC hdc, PSIZEL psizlSize, ULONG flOptions);
/* Destroy the presentation space before closing the device context it is associated with. */
BOOL APIENTRY GpiDestroyPS(HPS hps);
BOOL APIENTRY GpiErase(HPS hps);
/* A positive lPSid is a value from GpiSavePS; a negative one counts back, so -1 is the latest
   save. The state restored and those saved after it leave the stack. */
BOOL APIENTRY GpiRestorePS(HPS hps, LONG lPSid);
LONG APIENTRY GpiSavePS(HPS hps);
#endif
#endif

/* ---- Logical fonts --------------------------------------------------------------- */
#if defined(INCL_GPILCIDS)
#define QF_PUBLIC 1
#define QF_PRIVATE 2
/* Both results of GpiCreateLogFont are nonzero: FONT_DEFAULT means no font matched and the default
   stands in, so test for FONT_MATCH when the face matters. */
#define FONT_DEFAULT 1
#define FONT_MATCH 2
#define LCID_ALL (-1)

#ifndef RC_INVOKED
LONG APIENTRY GpiCreateLogFont(HPS hps, PSTR8 pName, LONG lLcid, PFATTRS pfatAttrs);
/* Select LCID_DEFAULT with GpiSetCharSet first, so that the font being deleted is not the current
   one. */
BOOL APIENTRY GpiDeleteSetId(HPS hps, LONG lLcid);
BOOL APIENTRY GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);
LONG APIENTRY GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, PLONG plReqFonts,
                            LONG lMetricsLength, PFONTMETRICS afmMetrics);
#endif
#endif

/* ---- Colour tables ------------------------------------------------------------------ */
#if defined(INCL_GPILOGCOLORTABLE)
#define LCOL_RESET 0x0001
#define LCOL_REALIZABLE 0x0002
#define LCOL_PURECOLOR 0x0004
#define LCOLF_DEFAULT 0
/* LCOLF_INDRGB takes pairs of index and colour, and lCount counts array elements, so 16 colours
   need 32. LCOLF_CONSECRGB takes colours alone, from index lStart up. LCOLF_RGB uses no table:
   colour values are then RGB themselves, and CLR_BLUE (1) would come out almost black. */
#define LCOLF_INDRGB 1
#define LCOLF_CONSECRGB 2
#define LCOLF_RGB 3
#define LCOLOPT_REALIZED 1
#define LCOLOPT_INDEX 2

#ifndef RC_INVOKED
BOOL APIENTRY GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart,
                                     LONG lCount, PLONG alTable);
LONG APIENTRY GpiQueryColorIndex(HPS hps, ULONG flOptions, LONG lRgbColor);
LONG APIENTRY GpiQueryRGBColor(HPS hps, ULONG flOptions, LONG lColorIndex);
#endif
#endif

/* ---- Drawing primitives ---------------------------------------------------------------- */
#if defined(INCL_GPIPRIMITIVES) || !defined(INCL_NOCOMMON)
/* Indices of the default logical colour table */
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

#define DRO_FILL 1
#define DRO_OUTLINE 2
#define DRO_OUTLINEFILL 3

#define FM_ERROR (-1)
#define FM_DEFAULT 0
#define FM_OR 1
#define FM_OVERPAINT 2
/* Drawing the same figure twice with FM_XOR brings back what was there, which suits tracking
   lines. */
#define FM_XOR 4
#define FM_LEAVEALONE 5
#define FM_AND 6

#define BM_ERROR (-1)
#define BM_DEFAULT 0
#define BM_OR 1
#define BM_OVERPAINT 2
#define BM_LEAVEALONE 5

#define LCID_ERROR (-1)
#define LCID_DEFAULT 0

#define RGB_ERROR (-255)
#define RGB_BLACK 0x00000000
#define RGB_BLUE 0x000000FF
#define RGB_GREEN 0x0000FF00
#define RGB_CYAN 0x0000FFFF
#define RGB_RED 0x00FF0000
#define RGB_PINK 0x00FF00FF
#define RGB_YELLOW 0x00FFFF00
#define RGB_WHITE 0x00FFFFFF

/* GpiQueryTextBox points */
#define TXTBOX_TOPLEFT 0
/* The points are relative to the start of the string. TXTBOX_CONCAT is where a following string
   would begin, and TXTBOX_COUNT is the array size that holds the full set. */
#define TXTBOX_BOTTOMLEFT 1
#define TXTBOX_TOPRIGHT 2
#define TXTBOX_BOTTOMRIGHT 3
#define TXTBOX_CONCAT 4
#define TXTBOX_COUNT 5

#ifndef RC_INVOKED
/* The box runs from the current position to pptlPoint, and both corners belong to it. To fit a
   RECTL, whose right and top edges lie outside, move to xLeft, yBottom and pass xRight - 1, yTop -
   1. */
LONG APIENTRY GpiBox(HPS hps, LONG lControl, PPOINTL pptlPoint, LONG lHRound, LONG lVRound);
LONG APIENTRY GpiCharString(HPS hps, LONG lCount, PCH pchString);
LONG APIENTRY GpiCharStringAt(HPS hps, PPOINTL pptlPoint, LONG lCount, PCH pchString);
LONG APIENTRY GpiLine(HPS hps, PPOINTL pptlEndPoint);
BOOL APIENTRY GpiMove(HPS hps, PPOINTL pptlPoint);
LONG APIENTRY GpiQueryColor(HPS hps);
BOOL APIENTRY GpiSetColor(HPS hps, LONG lColor);
#endif
#endif

#if defined(INCL_GPIPRIMITIVES) && !defined(RC_INVOKED)
LONG APIENTRY GpiQueryBackColor(HPS hps);
LONG APIENTRY GpiQueryBackMix(HPS hps);
LONG APIENTRY GpiQueryCharSet(HPS hps);
BOOL APIENTRY GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint);
LONG APIENTRY GpiQueryMix(HPS hps);
BOOL APIENTRY GpiQueryTextBox(HPS hps, LONG lCount1, PCH pchString, LONG lCount2,
                              PPOINTL aptlPoints);
BOOL APIENTRY GpiSetBackColor(HPS hps, LONG lColor);
BOOL APIENTRY GpiSetBackMix(HPS hps, LONG lMixMode);
BOOL APIENTRY GpiSetCharSet(HPS hps, LONG llcid);
BOOL APIENTRY GpiSetCurrentPosition(HPS hps, PPOINTL pptlPoint);
BOOL APIENTRY GpiSetMix(HPS hps, LONG lMixMode);
#endif

#ifdef __cplusplus
}
#endif

#endif /* INCL_GPIINCLUDED */
