// The OS/2 API takes the texts, points and records it only reads through
// non-const pointers; tests pass constants. These overloads, chosen only
// for const arguments, forward to the API unchanged. They are inline, so a
// program links only the libraries of the calls it makes.
#pragma once

#define INCL_BASE
#define INCL_PM
#include <os2.h>

namespace
{
// The unnamed namespace gives each source file its own copy, and maybe_unused quiets the warning
// about overloads that file does not call. Constness decides a call: a string literal binds only
// to const char*, while a writable char buffer matches the API itself better. prcl stays non-const
// because the API writes the rectangle back under DT_QUERYEXTENT.
[[maybe_unused]] inline LONG WinDrawText(HPS hps, LONG cchText, const char* text, PRECTL prcl, LONG clrFore,
                                  LONG clrBack, ULONG flCmd)
{
    return ::WinDrawText(hps, cchText, const_cast<PCH>(text), prcl, clrFore, clrBack, flCmd);
}
// One const argument is enough to land here: a literal text with a writable POINTL also does,
// since POINTL* converts to const POINTL*.
[[maybe_unused]] inline LONG GpiCharStringAt(HPS hps, const POINTL* at, LONG count, const char* text)
{
    return ::GpiCharStringAt(hps, const_cast<PPOINTL>(at), count, const_cast<PCH>(text));
}
[[maybe_unused]] inline LONG GpiCharString(HPS hps, LONG count, const char* text)
{
    // Without the ::, lookup would stop at this namespace's own GpiCharString, which accepts the
    // cast pointer too, and the function would call itself without end.
    return ::GpiCharString(hps, count, const_cast<PCH>(text));
}
// box stays writable because the API stores its result points there.
[[maybe_unused]] inline BOOL GpiQueryTextBox(HPS hps, LONG count, const char* text, LONG points, PPOINTL box)
{
    return ::GpiQueryTextBox(hps, count, const_cast<PCH>(text), points, box);
}
[[maybe_unused]] inline BOOL GpiMove(HPS hps, const POINTL* at) { return ::GpiMove(hps, const_cast<PPOINTL>(at)); }
[[maybe_unused]] inline LONG GpiLine(HPS hps, const POINTL* to) { return ::GpiLine(hps, const_cast<PPOINTL>(to)); }
[[maybe_unused]] inline LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG h, LONG v)
{
    return ::GpiBox(hps, control, const_cast<PPOINTL>(corner), h, v);
}
[[maybe_unused]] inline LONG GpiSetPel(HPS hps, const POINTL* at) { return ::GpiSetPel(hps, const_cast<PPOINTL>(at)); }
[[maybe_unused]] inline LONG GpiQueryPel(HPS hps, const POINTL* at) { return ::GpiQueryPel(hps, const_cast<PPOINTL>(at)); }
[[maybe_unused]] inline BOOL GpiSetCurrentPosition(HPS hps, const POINTL* at)
{
    return ::GpiSetCurrentPosition(hps, const_cast<PPOINTL>(at));
}
// points is the start of an array of count entries; the cast changes only the pointer's type, so
// the API reads the caller's own array.
[[maybe_unused]] inline LONG GpiBitBlt(HPS target, HPS source, LONG count, const POINTL* points, LONG rop, ULONG options)
{
    return ::GpiBitBlt(target, source, count, const_cast<PPOINTL>(points), rop, options);
}
[[maybe_unused]] inline BOOL WinFillRect(HPS hps, const RECTL* r, LONG color)
{
    return ::WinFillRect(hps, const_cast<PRECTL>(r), color);
}
[[maybe_unused]] inline BOOL WinDrawBorder(HPS hps, const RECTL* r, LONG cx, LONG cy, LONG fore, LONG back, ULONG fl)
{
    return ::WinDrawBorder(hps, const_cast<PRECTL>(r), cx, cy, fore, back, fl);
}
// A null src, which asks for the whole bitmap, is still null after the cast.
[[maybe_unused]] inline BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* src, const POINTL* at, LONG fore, LONG back,
                                    ULONG fl)
{
    return ::WinDrawBitmap(hps, hbm, const_cast<PRECTL>(src), const_cast<PPOINTL>(at), fore, back, fl);
}
// Without CBM_INIT in options no initial bits are read, so bits and info may then be null.
[[maybe_unused]] inline HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* header, ULONG options, const BYTE* bits,
                                         const BITMAPINFO2* info)
{
    return ::GpiCreateBitmap(hps, const_cast<PBITMAPINFOHEADER2>(header), options, const_cast<PBYTE>(bits),
                             const_cast<PBITMAPINFO2>(info));
}
[[maybe_unused]] inline BOOL GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count,
                                             const LONG* table)
{
    return ::GpiCreateLogColorTable(hps, options, format, start, count, const_cast<PLONG>(table));
}
[[maybe_unused]] inline LONG GpiCreateLogFont(HPS hps, const STR8* name, LONG lcid, const FATTRS* attrs)
{
    return ::GpiCreateLogFont(hps, const_cast<PSTR8>(name), lcid, const_cast<PFATTRS>(attrs));
}
// const void* takes constant data of any object type without a cast at the call; written stays
// writable to receive the byte count.
[[maybe_unused]] inline APIRET DosWrite(HFILE file, const void* buffer, ULONG count, PULONG written)
{
    return ::DosWrite(file, const_cast<PVOID>(buffer), count, written);
}
} // namespace
