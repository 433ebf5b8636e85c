// The records that cross the OS/2 API: the size and every field's offset
// as a 32-bit OS/2 program sees them. The toolkit checks compile this file
// three ways: against the toolkit's headers for i386, against the host
// layer's headers for i386 (both must give the OS/2 numbers), and with the
// build's compiler for the 64-bit host against the host layer's headers.
//
// The rule on the 64-bit host: a record keeps its OS/2 fields, in their
// order, and the toolkit's packing (#pragma pack where the toolkit has one:
// the bitmap records and the MMPM/2 records are byte-packed); a field that
// holds a pointer (PVOID, PSZ, PFN, MPARAM, every other pointer) widens to
// the host's 8 bytes; every other field keeps its OS/2 size (LONG, ULONG
// and the handles stay 4 bytes); and each field is aligned naturally up
// to the packing. So a pointer of an unpacked record starts on a multiple
// of 8, which may pad before it and at the end of the record, while the
// pointers of a byte-packed record follow on without a gap.
//
// LAYOUT(os2, host) is the OS/2 value on a 32-bit target and the host's
// value on the 64-bit host; a plain number holds for both (the record has
// no pointer before that field).
//
// A block is left out where the headers compiled lack the record
// (QM_LACKS_<record>, set by the checker); the check reports which.

#include "whole_api.h"

#include <stddef.h>

#define LAYOUT(os2, host) (sizeof(void*) == 4 ? (os2) : (host))

// Instantiating Is<got, want, line> fails with both numbers in the message;
// the line makes each check its own instantiation, so each one reports.
template <size_t got, size_t want, int line> struct Is
{
    static_assert(got == want, "differs from the OS/2 layout");
};
#define SIZE_IS(rec, value) static_assert(sizeof(Is<sizeof(rec), (value), __LINE__>) > 0, #rec)
#define FIELD_AT(rec, field, value)                                                                \
    static_assert(sizeof(Is<offsetof(rec, field), (value), __LINE__>) > 0, #rec "." #field)

// Bit-fields have no offset: a designated initializer checks their order
// (it must follow the declaration), and the largest value that each one
// keeps checks its width; with the size, that fixes every bit.
constexpr size_t widthOf(unsigned kept)
{
    size_t bits = 0;
    for (; kept; kept >>= 1)
        ++bits;
    return bits;
}
#define WIDTH_IS(rec, field, bits)                                                                 \
    constexpr unsigned kept_##rec##_##field(unsigned all)                                          \
    {                                                                                              \
        rec r{};                                                                                   \
        r.field = all;                                                                             \
        return r.field;                                                                            \
    }                                                                                              \
    static_assert(sizeof(Is<widthOf(kept_##rec##_##field(~0u)), (bits), __LINE__>) > 0,            \
                  #rec "." #field)
#define ORDER_IS(rec, ...)                                                                         \
    [[maybe_unused]] constexpr rec order_##rec                                                     \
    {                                                                                              \
        __VA_ARGS__                                                                                \
    }
#ifdef __clang__
#pragma clang diagnostic error "-Wreorder-init-list"
#endif

// ---- Base records

#ifndef QM_LACKS_POINTL
SIZE_IS(POINTL, 8);
FIELD_AT(POINTL, x, 0);
FIELD_AT(POINTL, y, 4);
#endif

#ifndef QM_LACKS_RECTL
SIZE_IS(RECTL, 16);
FIELD_AT(RECTL, xLeft, 0);
FIELD_AT(RECTL, yBottom, 4);
FIELD_AT(RECTL, xRight, 8);
FIELD_AT(RECTL, yTop, 12);
#endif

#ifndef QM_LACKS_SIZEL
SIZE_IS(SIZEL, 8);
FIELD_AT(SIZEL, cx, 0);
FIELD_AT(SIZEL, cy, 4);
#endif

// ---- Control program

#ifndef QM_LACKS_FDATE
SIZE_IS(FDATE, 2);
WIDTH_IS(FDATE, day, 5);
WIDTH_IS(FDATE, month, 4);
WIDTH_IS(FDATE, year, 7);
ORDER_IS(FDATE, .day = 1, .month = 1, .year = 1);
#endif

#ifndef QM_LACKS_FTIME
SIZE_IS(FTIME, 2);
WIDTH_IS(FTIME, twosecs, 5);
WIDTH_IS(FTIME, minutes, 6);
WIDTH_IS(FTIME, hours, 5);
ORDER_IS(FTIME, .twosecs = 1, .minutes = 1, .hours = 1);
#endif

#ifndef QM_LACKS_FILESTATUS3
SIZE_IS(FILESTATUS3, 24);
FIELD_AT(FILESTATUS3, fdateCreation, 0);
FIELD_AT(FILESTATUS3, ftimeCreation, 2);
FIELD_AT(FILESTATUS3, fdateLastAccess, 4);
FIELD_AT(FILESTATUS3, ftimeLastAccess, 6);
FIELD_AT(FILESTATUS3, fdateLastWrite, 8);
FIELD_AT(FILESTATUS3, ftimeLastWrite, 10);
FIELD_AT(FILESTATUS3, cbFile, 12);
FIELD_AT(FILESTATUS3, cbFileAlloc, 16);
FIELD_AT(FILESTATUS3, attrFile, 20);
#endif

// Not packed: the end pads to a multiple of 4 (285 bytes of fields).
#ifndef QM_LACKS_FILEFINDBUF3
SIZE_IS(FILEFINDBUF3, 288);
FIELD_AT(FILEFINDBUF3, oNextEntryOffset, 0);
FIELD_AT(FILEFINDBUF3, fdateCreation, 4);
FIELD_AT(FILEFINDBUF3, ftimeCreation, 6);
FIELD_AT(FILEFINDBUF3, fdateLastAccess, 8);
FIELD_AT(FILEFINDBUF3, ftimeLastAccess, 10);
FIELD_AT(FILEFINDBUF3, fdateLastWrite, 12);
FIELD_AT(FILEFINDBUF3, ftimeLastWrite, 14);
FIELD_AT(FILEFINDBUF3, cbFile, 16);
FIELD_AT(FILEFINDBUF3, cbFileAlloc, 20);
FIELD_AT(FILEFINDBUF3, attrFile, 24);
FIELD_AT(FILEFINDBUF3, cchName, 28);
FIELD_AT(FILEFINDBUF3, achName, 29);
#endif

// Not packed: the end pads to a multiple of 4 (18 bytes of fields).
#ifndef QM_LACKS_FSALLOCATE
SIZE_IS(FSALLOCATE, 20);
FIELD_AT(FSALLOCATE, idFileSystem, 0);
FIELD_AT(FSALLOCATE, cSectorUnit, 4);
FIELD_AT(FSALLOCATE, cUnit, 8);
FIELD_AT(FSALLOCATE, cUnitAvail, 12);
FIELD_AT(FSALLOCATE, cbSector, 16);
#endif

// Extended attributes (DosOpen, DosCreateDir): only EAOP2 holds pointers.
#ifndef QM_LACKS_GEA2
SIZE_IS(GEA2, 8);
FIELD_AT(GEA2, oNextEntryOffset, 0);
FIELD_AT(GEA2, cbName, 4);
FIELD_AT(GEA2, szName, 5);
#endif

#ifndef QM_LACKS_GEA2LIST
SIZE_IS(GEA2LIST, 12);
FIELD_AT(GEA2LIST, cbList, 0);
FIELD_AT(GEA2LIST, list, 4);
#endif

#ifndef QM_LACKS_FEA2
SIZE_IS(FEA2, 12);
FIELD_AT(FEA2, oNextEntryOffset, 0);
FIELD_AT(FEA2, fEA, 4);
FIELD_AT(FEA2, cbName, 5);
FIELD_AT(FEA2, cbValue, 6);
FIELD_AT(FEA2, szName, 8);
#endif

#ifndef QM_LACKS_FEA2LIST
SIZE_IS(FEA2LIST, 16);
FIELD_AT(FEA2LIST, cbList, 0);
FIELD_AT(FEA2LIST, list, 4);
#endif

#ifndef QM_LACKS_EAOP2
SIZE_IS(EAOP2, LAYOUT(12, 24));
FIELD_AT(EAOP2, fpGEA2List, 0);
FIELD_AT(EAOP2, fpFEA2List, LAYOUT(4, 8));
FIELD_AT(EAOP2, oError, LAYOUT(8, 16));
#endif

// Host: IconFile pads from 52 to 56, the end from 92 to 96.
#ifndef QM_LACKS_STARTDATA
SIZE_IS(STARTDATA, LAYOUT(60, 96));
FIELD_AT(STARTDATA, Length, 0);
FIELD_AT(STARTDATA, Related, 2);
FIELD_AT(STARTDATA, FgBg, 4);
FIELD_AT(STARTDATA, TraceOpt, 6);
FIELD_AT(STARTDATA, PgmTitle, 8);
FIELD_AT(STARTDATA, PgmName, LAYOUT(12, 16));
FIELD_AT(STARTDATA, PgmInputs, LAYOUT(16, 24));
FIELD_AT(STARTDATA, TermQ, LAYOUT(20, 32));
FIELD_AT(STARTDATA, Environment, LAYOUT(24, 40));
FIELD_AT(STARTDATA, InheritOpt, LAYOUT(28, 48));
FIELD_AT(STARTDATA, SessionType, LAYOUT(30, 50));
FIELD_AT(STARTDATA, IconFile, LAYOUT(32, 56));
FIELD_AT(STARTDATA, PgmHandle, LAYOUT(36, 64));
FIELD_AT(STARTDATA, PgmControl, LAYOUT(40, 68));
FIELD_AT(STARTDATA, InitXPos, LAYOUT(42, 70));
FIELD_AT(STARTDATA, InitYPos, LAYOUT(44, 72));
FIELD_AT(STARTDATA, InitXSize, LAYOUT(46, 74));
FIELD_AT(STARTDATA, InitYSize, LAYOUT(48, 76));
FIELD_AT(STARTDATA, Reserved, LAYOUT(50, 78));
FIELD_AT(STARTDATA, ObjectBuffer, LAYOUT(52, 80));
FIELD_AT(STARTDATA, ObjectBuffLen, LAYOUT(56, 88));
#endif

#ifndef QM_LACKS_RESULTCODES
SIZE_IS(RESULTCODES, 8);
FIELD_AT(RESULTCODES, codeTerminate, 0);
FIELD_AT(RESULTCODES, codeResult, 4);
#endif

// Host: pib_pchcmd pads from 12 to 16.
#ifndef QM_LACKS_PIB
SIZE_IS(PIB, LAYOUT(28, 40));
FIELD_AT(PIB, pib_ulpid, 0);
FIELD_AT(PIB, pib_ulppid, 4);
FIELD_AT(PIB, pib_hmte, 8);
FIELD_AT(PIB, pib_pchcmd, LAYOUT(12, 16));
FIELD_AT(PIB, pib_pchenv, LAYOUT(16, 24));
FIELD_AT(PIB, pib_flstatus, LAYOUT(20, 32));
FIELD_AT(PIB, pib_ultype, LAYOUT(24, 36));
#endif

// Host: four pointers first, then the end pads from 36 to 40.
#ifndef QM_LACKS_TIB
SIZE_IS(TIB, LAYOUT(24, 40));
FIELD_AT(TIB, tib_pexchain, 0);
FIELD_AT(TIB, tib_pstack, LAYOUT(4, 8));
FIELD_AT(TIB, tib_pstacklimit, LAYOUT(8, 16));
FIELD_AT(TIB, tib_ptib2, LAYOUT(12, 24));
FIELD_AT(TIB, tib_version, LAYOUT(16, 32));
FIELD_AT(TIB, tib_ordinal, LAYOUT(20, 36));
#endif

#ifndef QM_LACKS_TIB2
SIZE_IS(TIB2, 16);
FIELD_AT(TIB2, tib2_ultid, 0);
FIELD_AT(TIB2, tib2_ulpri, 4);
FIELD_AT(TIB2, tib2_version, 8);
FIELD_AT(TIB2, tib2_usMCCount, 12);
FIELD_AT(TIB2, tib2_fMCForceFlag, 14);
#endif

// ---- Window manager

// Host: mp1 is at 8 either way; the end pads from 36 to 40.
#ifndef QM_LACKS_QMSG
SIZE_IS(QMSG, LAYOUT(32, 40));
FIELD_AT(QMSG, hwnd, 0);
FIELD_AT(QMSG, msg, 4);
FIELD_AT(QMSG, mp1, 8);
FIELD_AT(QMSG, mp2, LAYOUT(12, 16));
FIELD_AT(QMSG, time, LAYOUT(16, 24));
FIELD_AT(QMSG, ptl, LAYOUT(20, 28));
FIELD_AT(QMSG, reserved, LAYOUT(28, 36));
#endif

// Host: pszText pads from 44 to 48, the end from 68 to 72.
#ifndef QM_LACKS_CREATESTRUCT
SIZE_IS(CREATESTRUCT, LAYOUT(52, 72));
FIELD_AT(CREATESTRUCT, pPresParams, 0);
FIELD_AT(CREATESTRUCT, pCtlData, LAYOUT(4, 8));
FIELD_AT(CREATESTRUCT, id, LAYOUT(8, 16));
FIELD_AT(CREATESTRUCT, hwndInsertBehind, LAYOUT(12, 20));
FIELD_AT(CREATESTRUCT, hwndOwner, LAYOUT(16, 24));
FIELD_AT(CREATESTRUCT, cy, LAYOUT(20, 28));
FIELD_AT(CREATESTRUCT, cx, LAYOUT(24, 32));
FIELD_AT(CREATESTRUCT, y, LAYOUT(28, 36));
FIELD_AT(CREATESTRUCT, x, LAYOUT(32, 40));
FIELD_AT(CREATESTRUCT, flStyle, LAYOUT(36, 44));
FIELD_AT(CREATESTRUCT, pszText, LAYOUT(40, 48));
FIELD_AT(CREATESTRUCT, pszClass, LAYOUT(44, 56));
FIELD_AT(CREATESTRUCT, hwndParent, LAYOUT(48, 64));
#endif

#ifndef QM_LACKS_SWP
SIZE_IS(SWP, 36);
FIELD_AT(SWP, fl, 0);
FIELD_AT(SWP, cy, 4);
FIELD_AT(SWP, cx, 8);
FIELD_AT(SWP, y, 12);
FIELD_AT(SWP, x, 16);
FIELD_AT(SWP, hwndInsertBehind, 20);
FIELD_AT(SWP, hwnd, 24);
FIELD_AT(SWP, ulReserved1, 28);
FIELD_AT(SWP, ulReserved2, 32);
#endif

#ifndef QM_LACKS_PARAM
SIZE_IS(PARAM, 12);
FIELD_AT(PARAM, id, 0);
FIELD_AT(PARAM, cb, 4);
FIELD_AT(PARAM, ab, 8);
#endif

#ifndef QM_LACKS_PRESPARAMS
SIZE_IS(PRESPARAMS, 16);
FIELD_AT(PRESPARAMS, cb, 0);
FIELD_AT(PRESPARAMS, aparam, 4);
#endif

// Packed to 2 bytes in the toolkit.
#ifndef QM_LACKS_ENTRYFDATA
SIZE_IS(ENTRYFDATA, LAYOUT(12, 16));
FIELD_AT(ENTRYFDATA, cb, 0);
FIELD_AT(ENTRYFDATA, cchEditLimit, 2);
FIELD_AT(ENTRYFDATA, ichMinSel, 4);
FIELD_AT(ENTRYFDATA, ichMaxSel, 6);
FIELD_AT(ENTRYFDATA, pHWXCtlData, 8);
#endif

// ---- Graphics (the bitmap records are byte-packed)

#ifndef QM_LACKS_FATTRS
SIZE_IS(FATTRS, 56);
FIELD_AT(FATTRS, usRecordLength, 0);
FIELD_AT(FATTRS, fsSelection, 2);
FIELD_AT(FATTRS, lMatch, 4);
FIELD_AT(FATTRS, szFacename, 8);
FIELD_AT(FATTRS, idRegistry, 40);
FIELD_AT(FATTRS, usCodePage, 42);
FIELD_AT(FATTRS, lMaxBaselineExt, 44);
FIELD_AT(FATTRS, lAveCharWidth, 48);
FIELD_AT(FATTRS, fsType, 52);
FIELD_AT(FATTRS, fsFontUse, 54);
#endif

#ifndef QM_LACKS_PANOSE
SIZE_IS(PANOSE, 12);
FIELD_AT(PANOSE, bFamilyType, 0);
FIELD_AT(PANOSE, bSerifStyle, 1);
FIELD_AT(PANOSE, bWeight, 2);
FIELD_AT(PANOSE, bProportion, 3);
FIELD_AT(PANOSE, bContrast, 4);
FIELD_AT(PANOSE, bStrokeVariation, 5);
FIELD_AT(PANOSE, bArmStyle, 6);
FIELD_AT(PANOSE, bLetterform, 7);
FIELD_AT(PANOSE, bMidline, 8);
FIELD_AT(PANOSE, bXHeight, 9);
FIELD_AT(PANOSE, fbPassedISO, 10);
FIELD_AT(PANOSE, fbFailedISO, 11);
#endif

#ifndef QM_LACKS_FONTMETRICS
SIZE_IS(FONTMETRICS, 228);
FIELD_AT(FONTMETRICS, szFamilyname, 0);
FIELD_AT(FONTMETRICS, szFacename, 32);
FIELD_AT(FONTMETRICS, idRegistry, 64);
FIELD_AT(FONTMETRICS, usCodePage, 66);
FIELD_AT(FONTMETRICS, lEmHeight, 68);
FIELD_AT(FONTMETRICS, lXHeight, 72);
FIELD_AT(FONTMETRICS, lMaxAscender, 76);
FIELD_AT(FONTMETRICS, lMaxDescender, 80);
FIELD_AT(FONTMETRICS, lLowerCaseAscent, 84);
FIELD_AT(FONTMETRICS, lLowerCaseDescent, 88);
FIELD_AT(FONTMETRICS, lInternalLeading, 92);
FIELD_AT(FONTMETRICS, lExternalLeading, 96);
FIELD_AT(FONTMETRICS, lAveCharWidth, 100);
FIELD_AT(FONTMETRICS, lMaxCharInc, 104);
FIELD_AT(FONTMETRICS, lEmInc, 108);
FIELD_AT(FONTMETRICS, lMaxBaselineExt, 112);
FIELD_AT(FONTMETRICS, sCharSlope, 116);
FIELD_AT(FONTMETRICS, sInlineDir, 118);
FIELD_AT(FONTMETRICS, sCharRot, 120);
FIELD_AT(FONTMETRICS, usWeightClass, 122);
FIELD_AT(FONTMETRICS, usWidthClass, 124);
FIELD_AT(FONTMETRICS, sXDeviceRes, 126);
FIELD_AT(FONTMETRICS, sYDeviceRes, 128);
FIELD_AT(FONTMETRICS, sFirstChar, 130);
FIELD_AT(FONTMETRICS, sLastChar, 132);
FIELD_AT(FONTMETRICS, sDefaultChar, 134);
FIELD_AT(FONTMETRICS, sBreakChar, 136);
FIELD_AT(FONTMETRICS, sNominalPointSize, 138);
FIELD_AT(FONTMETRICS, sMinimumPointSize, 140);
FIELD_AT(FONTMETRICS, sMaximumPointSize, 142);
FIELD_AT(FONTMETRICS, fsType, 144);
FIELD_AT(FONTMETRICS, fsDefn, 146);
FIELD_AT(FONTMETRICS, fsSelection, 148);
FIELD_AT(FONTMETRICS, fsCapabilities, 150);
FIELD_AT(FONTMETRICS, lSubscriptXSize, 152);
FIELD_AT(FONTMETRICS, lSubscriptYSize, 156);
FIELD_AT(FONTMETRICS, lSubscriptXOffset, 160);
FIELD_AT(FONTMETRICS, lSubscriptYOffset, 164);
FIELD_AT(FONTMETRICS, lSuperscriptXSize, 168);
FIELD_AT(FONTMETRICS, lSuperscriptYSize, 172);
FIELD_AT(FONTMETRICS, lSuperscriptXOffset, 176);
FIELD_AT(FONTMETRICS, lSuperscriptYOffset, 180);
FIELD_AT(FONTMETRICS, lUnderscoreSize, 184);
FIELD_AT(FONTMETRICS, lUnderscorePosition, 188);
FIELD_AT(FONTMETRICS, lStrikeoutSize, 192);
FIELD_AT(FONTMETRICS, lStrikeoutPosition, 196);
FIELD_AT(FONTMETRICS, sKerningPairs, 200);
FIELD_AT(FONTMETRICS, sFamilyClass, 202);
FIELD_AT(FONTMETRICS, lMatch, 204);
FIELD_AT(FONTMETRICS, FamilyNameAtom, 208);
FIELD_AT(FONTMETRICS, FaceNameAtom, 212);
FIELD_AT(FONTMETRICS, panose, 216);
#endif

#ifndef QM_LACKS_RGB
SIZE_IS(RGB, 3);
FIELD_AT(RGB, bBlue, 0);
FIELD_AT(RGB, bGreen, 1);
FIELD_AT(RGB, bRed, 2);
#endif

#ifndef QM_LACKS_RGB2
SIZE_IS(RGB2, 4);
FIELD_AT(RGB2, bBlue, 0);
FIELD_AT(RGB2, bGreen, 1);
FIELD_AT(RGB2, bRed, 2);
FIELD_AT(RGB2, fcOptions, 3);
#endif

#ifndef QM_LACKS_BITMAPINFOHEADER
SIZE_IS(BITMAPINFOHEADER, 12);
FIELD_AT(BITMAPINFOHEADER, cbFix, 0);
FIELD_AT(BITMAPINFOHEADER, cx, 4);
FIELD_AT(BITMAPINFOHEADER, cy, 6);
FIELD_AT(BITMAPINFOHEADER, cPlanes, 8);
FIELD_AT(BITMAPINFOHEADER, cBitCount, 10);
#endif

#ifndef QM_LACKS_BITMAPINFO
SIZE_IS(BITMAPINFO, 15);
FIELD_AT(BITMAPINFO, cbFix, 0);
FIELD_AT(BITMAPINFO, cx, 4);
FIELD_AT(BITMAPINFO, cy, 6);
FIELD_AT(BITMAPINFO, cPlanes, 8);
FIELD_AT(BITMAPINFO, cBitCount, 10);
FIELD_AT(BITMAPINFO, argbColor, 12);
#endif

#ifndef QM_LACKS_BITMAPINFOHEADER2
SIZE_IS(BITMAPINFOHEADER2, 64);
FIELD_AT(BITMAPINFOHEADER2, cbFix, 0);
FIELD_AT(BITMAPINFOHEADER2, cx, 4);
FIELD_AT(BITMAPINFOHEADER2, cy, 8);
FIELD_AT(BITMAPINFOHEADER2, cPlanes, 12);
FIELD_AT(BITMAPINFOHEADER2, cBitCount, 14);
FIELD_AT(BITMAPINFOHEADER2, ulCompression, 16);
FIELD_AT(BITMAPINFOHEADER2, cbImage, 20);
FIELD_AT(BITMAPINFOHEADER2, cxResolution, 24);
FIELD_AT(BITMAPINFOHEADER2, cyResolution, 28);
FIELD_AT(BITMAPINFOHEADER2, cclrUsed, 32);
FIELD_AT(BITMAPINFOHEADER2, cclrImportant, 36);
FIELD_AT(BITMAPINFOHEADER2, usUnits, 40);
FIELD_AT(BITMAPINFOHEADER2, usReserved, 42);
FIELD_AT(BITMAPINFOHEADER2, usRecording, 44);
FIELD_AT(BITMAPINFOHEADER2, usRendering, 46);
FIELD_AT(BITMAPINFOHEADER2, cSize1, 48);
FIELD_AT(BITMAPINFOHEADER2, cSize2, 52);
FIELD_AT(BITMAPINFOHEADER2, ulColorEncoding, 56);
FIELD_AT(BITMAPINFOHEADER2, ulIdentifier, 60);
#endif

#ifndef QM_LACKS_BITMAPINFO2
SIZE_IS(BITMAPINFO2, 68);
FIELD_AT(BITMAPINFO2, cbFix, 0);
FIELD_AT(BITMAPINFO2, cx, 4);
FIELD_AT(BITMAPINFO2, cy, 8);
FIELD_AT(BITMAPINFO2, cPlanes, 12);
FIELD_AT(BITMAPINFO2, cBitCount, 14);
FIELD_AT(BITMAPINFO2, ulCompression, 16);
FIELD_AT(BITMAPINFO2, cbImage, 20);
FIELD_AT(BITMAPINFO2, cxResolution, 24);
FIELD_AT(BITMAPINFO2, cyResolution, 28);
FIELD_AT(BITMAPINFO2, cclrUsed, 32);
FIELD_AT(BITMAPINFO2, cclrImportant, 36);
FIELD_AT(BITMAPINFO2, usUnits, 40);
FIELD_AT(BITMAPINFO2, usReserved, 42);
FIELD_AT(BITMAPINFO2, usRecording, 44);
FIELD_AT(BITMAPINFO2, usRendering, 46);
FIELD_AT(BITMAPINFO2, cSize1, 48);
FIELD_AT(BITMAPINFO2, cSize2, 52);
FIELD_AT(BITMAPINFO2, ulColorEncoding, 56);
FIELD_AT(BITMAPINFO2, ulIdentifier, 60);
FIELD_AT(BITMAPINFO2, argbColor, 64);
#endif

#ifndef QM_LACKS_BITMAPFILEHEADER
SIZE_IS(BITMAPFILEHEADER, 26);
FIELD_AT(BITMAPFILEHEADER, usType, 0);
FIELD_AT(BITMAPFILEHEADER, cbSize, 2);
FIELD_AT(BITMAPFILEHEADER, xHotspot, 6);
FIELD_AT(BITMAPFILEHEADER, yHotspot, 8);
FIELD_AT(BITMAPFILEHEADER, offBits, 10);
FIELD_AT(BITMAPFILEHEADER, bmp, 14);
#endif

#ifndef QM_LACKS_BITMAPFILEHEADER2
SIZE_IS(BITMAPFILEHEADER2, 78);
FIELD_AT(BITMAPFILEHEADER2, usType, 0);
FIELD_AT(BITMAPFILEHEADER2, cbSize, 2);
FIELD_AT(BITMAPFILEHEADER2, xHotspot, 6);
FIELD_AT(BITMAPFILEHEADER2, yHotspot, 8);
FIELD_AT(BITMAPFILEHEADER2, offBits, 10);
FIELD_AT(BITMAPFILEHEADER2, bmp2, 14);
#endif

// Nine pointers.
#ifndef QM_LACKS_DRIVDATA
SIZE_IS(DRIVDATA, 44);
FIELD_AT(DRIVDATA, cb, 0);
FIELD_AT(DRIVDATA, lVersion, 4);
FIELD_AT(DRIVDATA, szDeviceName, 8);
FIELD_AT(DRIVDATA, abGeneralData, 40);
#endif

#ifndef QM_LACKS_DEVOPENSTRUC
SIZE_IS(DEVOPENSTRUC, LAYOUT(36, 72));
FIELD_AT(DEVOPENSTRUC, pszLogAddress, 0);
FIELD_AT(DEVOPENSTRUC, pszDriverName, LAYOUT(4, 8));
FIELD_AT(DEVOPENSTRUC, pdriv, LAYOUT(8, 16));
FIELD_AT(DEVOPENSTRUC, pszDataType, LAYOUT(12, 24));
FIELD_AT(DEVOPENSTRUC, pszComment, LAYOUT(16, 32));
FIELD_AT(DEVOPENSTRUC, pszQueueProcName, LAYOUT(20, 40));
FIELD_AT(DEVOPENSTRUC, pszQueueProcParams, LAYOUT(24, 48));
FIELD_AT(DEVOPENSTRUC, pszSpoolerParams, LAYOUT(28, 56));
FIELD_AT(DEVOPENSTRUC, pszNetworkParams, LAYOUT(32, 64));
#endif

// ---- MMPM/2 (byte-packed)

// Byte-packed: pszReturn stays at 4 on the host and the rest follows without a gap.
#ifndef QM_LACKS_MCI_SYSINFO_PARMS
SIZE_IS(MCI_SYSINFO_PARMS, LAYOUT(28, 36));
FIELD_AT(MCI_SYSINFO_PARMS, hwndDummyCallback, 0);
FIELD_AT(MCI_SYSINFO_PARMS, pszReturn, 4);
FIELD_AT(MCI_SYSINFO_PARMS, ulRetSize, LAYOUT(8, 12));
FIELD_AT(MCI_SYSINFO_PARMS, ulNumber, LAYOUT(12, 16));
FIELD_AT(MCI_SYSINFO_PARMS, usDeviceType, LAYOUT(16, 20));
FIELD_AT(MCI_SYSINFO_PARMS, usReserved0, LAYOUT(18, 22));
FIELD_AT(MCI_SYSINFO_PARMS, ulItem, LAYOUT(20, 24));
FIELD_AT(MCI_SYSINFO_PARMS, pSysInfoParm, LAYOUT(24, 28));
#endif

// Its names are MAX_DEVICE_NAME (20) wide, the PDD name MAX_PDD_NAME (9).
#ifndef QM_LACKS_MCI_SYSINFO_LOGDEVICE
SIZE_IS(MCI_SYSINFO_LOGDEVICE, 407);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, szInstallName, 0);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, usDeviceType, 20);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, ulDeviceFlag, 22);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, szVersionNumber, 26);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, szProductInfo, 32);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, szMCDDriver, 72);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, szVSDDriver, 92);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, szPDDName, 112);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, szMCDTable, 121);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, szVSDTable, 141);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, usShareType, 161);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, szResourceName, 163);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, usResourceUnits, 183);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, usResourceClasses, 185);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, ausClassArray, 187);
FIELD_AT(MCI_SYSINFO_LOGDEVICE, ausValidClassArray, 207);
#endif

#ifndef QM_LACKS_MCI_SYSINFO_EXTENSION
SIZE_IS(MCI_SYSINFO_EXTENSION, 122);
FIELD_AT(MCI_SYSINFO_EXTENSION, szInstallName, 0);
FIELD_AT(MCI_SYSINFO_EXTENSION, usNumExtensions, 20);
FIELD_AT(MCI_SYSINFO_EXTENSION, szExtension, 22);
#endif

#ifndef QM_LACKS_MCI_SYSINFO_ALIAS
SIZE_IS(MCI_SYSINFO_ALIAS, 40);
FIELD_AT(MCI_SYSINFO_ALIAS, szInstallName, 0);
FIELD_AT(MCI_SYSINFO_ALIAS, szAliasName, 20);
#endif
