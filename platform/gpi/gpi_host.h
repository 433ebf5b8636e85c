// The painting seam between the window system (pmwin) and the graphics
// library (pmgpi). The window system owns one Surface per top-level window
// and opens presentation spaces on it; every drawing call is pmgpi's.
// Host-layer code only; programs never include this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host.h"

// WinDrawBorder's 3-D edges, which the window system draws around its own
// controls; programs have only the flags of the API.
#define DB_RAISED 0x0400
#define DB_DEPRESSED 0x0800

namespace os2host
{

// A pixel surface: pels are 0x00RRGGBB, row 0 is the bottom row (PM's
// orientation), index = y * cx + x.
struct Surface
{
    LONG cx = 0, cy = 0;
    std::vector<uint32_t> pels;
    // Union of every rectangle drawn into since the window system last reset
    // it (surface coordinates, right/top exclusive); empty when xRight <= xLeft.
    RECTL dirty{0, 0, 0, 0};
};

// A presentation space drawing into `surface`. `origin` is where the window's
// (0,0) lies in surface coordinates; `clip` (surface coordinates, right/top
// exclusive) bounds every pel drawn. The surface must outlive the PS; resize
// the surface only while no drawing call runs.
OS2HOST_API HPS createSurfacePS(HAB hab, Surface* surface, HWND owner, POINTL origin, RECTL clip);
OS2HOST_API void setSurfacePSGeometry(HPS hps, POINTL origin, RECTL clip);
OS2HOST_API void destroySurfacePS(HPS hps);
// The window a surface PS was made for; 0 for memory and unknown PSs.
OS2HOST_API HWND windowOfPS(HPS hps);

// Writes the surface as an 8-bit RGB PNG (top row first), atomically (a new
// file, then renamed). False when the file cannot be written.
OS2HOST_API bool writePng(const Surface& surface, const std::string& hostPath);
// Reads an 8-bit RGB or RGBA PNG back into a surface (for tests and tools).
OS2HOST_API bool readPng(const std::string& hostPath, Surface* out);

// A logical font for the window system from a PP_FONTNAMESIZE value
// ("8.Helv", "12." = the default face at 12 points, "" = the default font).
// A point size p asks for a pel height of p x 8 / 5 (rounded), and the
// nearest height the catalogue offers for the face is taken. Fills the FATTRS to pass to
// GpiCreateLogFont and the metrics of the font it selects.
OS2HOST_API bool fontForPresParam(std::string_view ppFontNameSize, FATTRS* out,
                                  FONTMETRICS* metrics);

// Where each byte of `text` lies on one line in the PS's current font,
// from x = 0, as GpiCharStringAt and WinDrawText place it: x[i] is where
// the character that byte i begins or belongs to starts, x[size] the end.
// One pass over the text, however long. False (x empty) for a bad PS.
OS2HOST_API bool charPositions(HPS hps, std::string_view text, std::vector<LONG>* x);

// Size of a pointer/icon in pels (0 x 0 for an unknown handle).
OS2HOST_API SIZEL pointerSize(HPOINTER hptr);

// The decoders behind GpiLoadBitmap and WinLoadPointer, on raw resource
// bytes (for tests and fuzzing). False, *out untouched, when refused.
OS2HOST_API bool decodeBitmapBytes(const void* data, size_t size, Surface* out);
// The pointer's image; pels it leaves transparent read 0xFF000000, pels it
// inverts 0xFE000000.
OS2HOST_API bool decodePointerBytes(const void* data, size_t size, Surface* out);

} // namespace os2host
