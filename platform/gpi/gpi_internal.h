// What the modules of pmgpi share: the objects behind the handles, the
// colour rules and the pel writer. One lock guards all of it: the programs
// are single-threaded, the lock only keeps a stray second thread safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gpi_host.h"

namespace gpi
{

using os2host::Surface;

std::recursive_mutex& lock();
#define GPI_LOCK std::lock_guard<std::recursive_mutex> gpiGuard_(gpi::lock())

// ---- Fonts (fonts.cpp) ------------------------------------------------------------
struct Font; // a realized font: one catalogue entry at one pel height
struct FontChoice
{
    FATTRS attrs{};
    Font* font = nullptr; // owned by the font cache; lives as long as the process
};

// The font that a FATTRS asks for (lMatch first, then face and height);
// nullptr when nothing in the catalogue matches the face.
Font* realizeFont(const FATTRS& attrs);
Font* defaultFont();
// The metrics of a realized font: lMaxAscender + lMaxDescender ==
// lMaxBaselineExt == the catalogue's pel height.
const FONTMETRICS& fontMetrics(const Font* f);
// A rendered character: coverage rows top row first, its origin offset from
// the pen on the baseline (left, top = rows above the baseline), and its
// advance in whole pels.
struct Glyph
{
    int width = 0, rows = 0, left = 0, top = 0;
    LONG advance = 0;
    std::vector<uint8_t> coverage;
};
const Glyph& glyphOf(Font* f, uint32_t ch);
// The kerning adjustment between two characters, in whole pels.
LONG kerningOf(Font* f, uint32_t left, uint32_t right);

// ---- Bitmaps (bitmap.cpp) ---------------------------------------------------------
struct Bitmap
{
    BITMAPINFOHEADER2 header{}; // cbFix 64; the format it was created with
    Surface pels;               // the image as RGB
    ULONG selectedInto = 0;     // the memory PS it is selected into, or 0
};
Bitmap* findBitmap(HBITMAP hbm);
// A new bitmap handle for an image; `bits` is the format it came in.
HBITMAP addBitmap(Surface&& pels, int bits);

// Device-independent bitmap layouts (the information header of a bitmap
// file or resource and its palette), as bitmaps, icons and pointers use them.
struct DibInfo
{
    LONG cx = 0, cy = 0; // cy > 0; topDown says whether row 0 of the data is the top
    int bits = 0;        // 1, 4, 8 or 24
    bool topDown = false;
    std::vector<uint32_t> palette; // RGB
    size_t rowBytes = 0;           // padded to 4 bytes
    size_t imageBytes = 0;
    size_t headerBytes = 0; // information header plus palette
};
// Largest image accepted, in pels: larger ones are refused, not attempted.
constexpr uint64_t maxPels = (uint64_t)1 << 24; // 16 Mpels: 4096 x 4096, 64 MB as RGB
// Reads a 12-byte (1.x) or 16..64-byte (2.0-style, including the 40-byte
// one) information header and its palette from `avail` bytes. False for
// anything not uncompressed 1, 4, 8 or 24 bits per pel, sizes that wrap or
// exceed maxPels, or a header or palette cut short.
bool parseInfoHeader(const uint8_t* p, size_t avail, DibInfo* out);
// The pels of `data` (at most `avail` bytes; rows missing at the end stay
// black) into a new surface.
bool decodePels(const DibInfo& info, const uint8_t* data, size_t avail, Surface* out);
// A whole bitmap file: "BA" array (first image), "BM" file, or a bare
// information header followed by palette and pels. Files cut short, pels
// that overlap the headers and more colours than the depth allows are
// refused.
bool decodeBitmapFile(const uint8_t* p, size_t size, Surface* out, DibInfo* info);

// ---- Presentation spaces (ps.cpp) ---------------------------------------------------
struct Attributes
{
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_DEFAULT;
    LONG mix = FM_DEFAULT;
    LONG backMix = BM_DEFAULT;
    LONG charSet = LCID_DEFAULT;
    bool rgbMode = false;
    std::map<LONG, uint32_t> table; // loaded entries of the logical colour table
    POINTL position{0, 0};
};

struct PS
{
    ULONG handle = 0;
    HWND owner = 0;
    Surface* surface = nullptr; // what is drawn into; null = nothing
    POINTL origin{0, 0};        // window (0,0) in surface coordinates
    RECTL clip{0, 0, 0, 0};     // surface coordinates, right/top exclusive
    bool isSurfacePS = false;
    HDC dc = 0;          // memory PS: the associated device context
    HBITMAP bitmap = 0;  // memory PS: the selected bitmap
    Attributes attr;
    std::vector<Attributes> saved;
    std::map<LONG, FontChoice> fonts; // logical fonts by local identifier (1..254)
};
PS* findPS(HPS hps);

// A colour argument resolved to RGB in the PS's colour mode; false when the
// value means nothing there. `background` picks what CLR_DEFAULT means.
bool resolveColor(const PS& ps, LONG color, bool background, uint32_t* rgb);
// The font that text in this PS uses now.
Font* currentFont(PS& ps);

// ---- Pels (raster.cpp) --------------------------------------------------------------
// Everything below takes window coordinates of the PS and clips to its clip
// rectangle (and the given extra clip, surface coordinates, when not null).
enum class Mix
{
    overpaint,
    orOp,
    xorOp,
    andOp,
    leaveAlone
};
Mix mixOf(LONG fm);
// A rectangle in window coordinates, right/top exclusive.
void fillRect(PS& ps, RECTL r, uint32_t rgb, Mix mix = Mix::overpaint);
void setPel(PS& ps, LONG x, LONG y, uint32_t rgb, Mix mix = Mix::overpaint);
// Blends rgb onto the pel with coverage 0..255 (anti-aliased text).
void blendPel(PS& ps, LONG x, LONG y, uint32_t rgb, unsigned coverage, const RECTL* extraClip);
bool getPel(const PS& ps, LONG x, LONG y, uint32_t* rgb);
void line(PS& ps, POINTL a, POINTL b, uint32_t rgb, Mix mix);
// The clip rectangle in window coordinates.
RECTL clipInWindow(const PS& ps);
void markDirty(PS& ps, RECTL surfaceRect);

// ---- Text (text.cpp) -----------------------------------------------------------------
// Unicode characters of a byte string in the process code page, with the
// byte offset where each begins.
struct Decoded
{
    std::vector<uint32_t> chars;
    std::vector<LONG> offsets; // offsets.size() == chars.size() + 1
};
Decoded decodeText(const char* bytes, LONG count);

// Layout of one line in a font: the pen position before each character and
// the whole width, all in whole pels.
struct Layout
{
    std::vector<LONG> x; // x.size() == chars.size() + 1; x.back() is the width
};
Layout layoutLine(Font* f, const std::vector<uint32_t>& chars, bool kerning);
// Draws characters with their pen positions at baseline (x0, y0), blending
// `rgb` with the glyph coverage. `underline` marks characters to underline.
void drawGlyphs(PS& ps, Font* f, const std::vector<uint32_t>& chars, const Layout& lay, LONG x0,
                LONG y0, uint32_t rgb, const RECTL* extraClip, unsigned alphaScale = 256);
void drawUnderline(PS& ps, Font* f, LONG x0, LONG x1, LONG y0, uint32_t rgb, const RECTL* extraClip,
                   bool strikeout = false);

// ---- Handles --------------------------------------------------------------------------
// Each kind of object has its own range, so that a handle of the wrong kind
// is refused rather than misread.
enum : ULONG
{
    kindPS = 0x50000000,
    kindDC = 0x51000000,
    kindBitmap = 0x52000000,
    kindPointer = 0x53000000,
    kindMask = 0xFF000000
};
ULONG newHandle(ULONG kind);

// Coordinates beyond +-2^28 pels are taken as +-2^28 at every entry point:
// nothing that far can show, and sums of a few of them stay within 32 bits.
constexpr LONG coordLimit = 1 << 28;
inline LONG safe(LONG v)
{
    return v < -coordLimit ? -coordLimit : v > coordLimit ? coordLimit : v;
}
inline POINTL safe(POINTL p)
{
    return POINTL{safe(p.x), safe(p.y)};
}
inline RECTL safe(RECTL r)
{
    return RECTL{safe(r.xLeft), safe(r.yBottom), safe(r.xRight), safe(r.yTop)};
}

// A [faults] entry of the machine for this call (and target): the call then
// returns *result at once, doing nothing else.
inline bool faulted(std::string_view call, std::string_view target, ULONG* result)
{
    long v = 0;
    if (!os2host::fault(call, target, &v))
        return false;
    *result = (ULONG)v;
    return true;
}

} // namespace gpi
