// The font catalogue of the machine, realized with fontconfig (which host
// font a pattern names) and FreeType (outlines sized so that ascender plus
// descender is exactly the catalogue's pel height), and the GPI font calls.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_map>

#include "gpi_internal.h"

namespace gpi
{

namespace
{

// One face programs can ask for, the fontconfig pattern that realizes it, and the pel heights
// offered. The positions of entry and height are encoded in lMatch, so neither list may be
// reordered once fonts have been realized.
struct CatalogueEntry
{
    std::string face;
    std::string pattern;
    std::vector<int> heights;
};

// Offered when the machine file names no fonts; a face that the machine's
// [fonts] names replaces the entry of that face, other faces are added.
const CatalogueEntry defaultCatalogue[] = {
    {"Helv", "Liberation Sans,DejaVu Sans", {13, 16, 20, 28}},
    {"Tms Rmn", "Liberation Serif,DejaVu Serif", {13, 16, 20, 28}},
    {"Courier", "Liberation Mono,DejaVu Sans Mono", {13, 16, 20}},
    {"System Proportional", "DejaVu Sans,Liberation Sans", {13, 16, 20}},
    {"System Monospaced", "DejaVu Sans Mono,Liberation Mono", {16}},
};
constexpr const char* defaultFace = "System Proportional";
constexpr int defaultHeight = 16;
const std::vector<int> defaultHeights = {13, 16, 20, 28};

// Comparing the sizes first keeps strncasecmp within both views, which need not end in a zero.
bool sameFace(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

// One catalogue font at one height and style. The glyph and fallback caches fill on demand; a null
// face means glyphOf draws boxes instead. FontSystem::realized owns the object, and nothing
// removes it from there, so plain Font pointers can be kept.
struct Font
{
    size_t entry = 0;
    int height = 0;
    bool bold = false;
    bool italic = false;
    bool syntheticBold = false;
    FT_Face face = nullptr;
    FT_F26Dot6 em = 0; // the em in 26.6 pels that `face` is set to
    LONG ascender = 0, descender = 0;
    FONTMETRICS fm{};
    std::unordered_map<uint32_t, Glyph> glyphs;
    // Host fonts that supply characters the face lacks, by file, at the same
    // em size; null where a file could not be opened.
    std::map<std::string, FT_Face> fallbacks;
};

namespace
{

// State shared by all presentation spaces. The helpers that use it take no lock themselves; the
// API functions below take GPI_LOCK before calling them.
struct FontSystem
{
    FT_Library ft = nullptr;
    bool fcReady = false;
    std::vector<CatalogueEntry> catalogue;
    std::map<std::tuple<size_t, int, bool, bool>, std::unique_ptr<Font>> realized;
};

// Never destroyed: fonts may be used until the very end of the process.
FontSystem& sys()
{
    // The static initializer runs once, on first use. It must not call sys() itself, directly or
    // through a helper.
    static FontSystem* s = []
    {
        auto* n = new FontSystem;
        // A failure here is not fatal: realize() checks for the null library and falls back to box
        // glyphs.
        if (FT_Init_FreeType(&n->ft) != 0)
            n->ft = nullptr;
        n->fcReady = FcInit() == FcTrue;
        // fontconfig keeps its configuration and caches until told to let
        // go; no pattern of ours outlives a call, so this is safe at exit.
        if (n->fcReady)
            std::atexit([] { FcFini(); });
        for (const CatalogueEntry& e : defaultCatalogue)
            n->catalogue.push_back(e);
        for (const os2host::FontEntry& f : os2host::machine().fonts)
        {
            // An entry without heights gets the default list, so every catalogue entry has at
            // least one height for nearestHeight() to return.
            CatalogueEntry e{f.face, f.hostFont, f.heights.empty() ? defaultHeights : f.heights};
            auto same = std::find_if(n->catalogue.begin(), n->catalogue.end(),
                                     [&](const CatalogueEntry& c) { return sameFace(c.face, e.face); });
            // Replacing in place keeps the entry's index; a new face goes to the end, leaving the
            // earlier indices as they were.
            if (same != n->catalogue.end())
                *same = std::move(e);
            else
                n->catalogue.push_back(std::move(e));
        }
        return n;
    }();
    return *s;
}

// The best scalable font for a pattern, which it takes over; null for none.
static FcPattern* matchScalable(FcPattern* p)
{
    // Both substitution steps have to run before FcFontMatch, which expects a pattern already
    // completed by the configuration and the defaults.
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    // The input is released whether or not a match was found; the caller must destroy the returned
    // pattern.
    FcPatternDestroy(p);
    return m;
}

// The host font file that a fontconfig pattern names, with the weight and
// slant asked for. Returns whether the match is bold itself.
bool findFontFile(const std::string& pattern, bool bold, bool italic, std::string* file, int* index,
                  bool* matchedBold)
{
    FontSystem& s = sys();
    if (!s.fcReady)
        return false;
    FcPattern* p = FcNameParse((const FcChar8*)pattern.c_str());
    if (!p)
        return false;
    if (bold)
    {
        // FcPatternAddInteger appends, so a weight already in the pattern string would keep
        // precedence if it were not deleted first. The slant below is handled the same way.
        FcPatternDel(p, FC_WEIGHT);
        FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_BOLD);
    }
    if (italic)
    {
        FcPatternDel(p, FC_SLANT);
        FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ITALIC);
    }
    FcPattern* m = matchScalable(p);
    if (!m)
        return false;
    FcChar8* path = nullptr;
    int idx = 0, weight = FC_WEIGHT_REGULAR;
    // path points into m, so it has to be copied before m is destroyed.
    bool ok = FcPatternGetString(m, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok)
    {
        *file = (const char*)path;
        // The results of these two lookups are ignored on purpose: a missing index leaves 0 and a
        // missing weight leaves regular.
        FcPatternGetInteger(m, FC_INDEX, 0, &idx);
        FcPatternGetInteger(m, FC_WEIGHT, 0, &weight);
        *index = idx;
        *matchedBold = weight >= FC_WEIGHT_DEMIBOLD;
    }
    FcPatternDestroy(m);
    return ok;
}

// Looks only at the weight written in the pattern, without matching a font. A pattern that names
// no weight, or can't be parsed, counts as not bold.
bool patternSaysBold(const std::string& pattern)
{
    FcPattern* p = FcNameParse((const FcChar8*)pattern.c_str());
    if (!p)
        return false;
    int w = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(p, FC_WEIGHT, 0, &w);
    FcPatternDestroy(p);
    return w >= FC_WEIGHT_DEMIBOLD;
}

LONG roundPel(double v)
{
    return (LONG)std::lround(v);
}

// Cuts the name to FACESIZE - 1 bytes; the zero fill beforehand guarantees the terminator.
void copyName(CHAR (&dst)[FACESIZE], const std::string& s)
{
    std::memset(dst, 0, FACESIZE);
    std::memcpy(dst, s.data(), std::min(s.size(), (size_t)FACESIZE - 1));
}

// Needs the face, em size, ascender, descender and style of f already set, because it measures
// glyphs through glyphOf(), which also leaves them in the cache. heightIndex serves only to build
// lMatch.
void fillMetrics(Font& f, size_t heightIndex)
{
    const CatalogueEntry& e = sys().catalogue[f.entry];
    FONTMETRICS& m = f.fm;
    std::memset(&m, 0, sizeof m);
    copyName(m.szFamilyname, e.face);
    copyName(m.szFacename, e.face);
    m.usCodePage = (USHORT)os2host::settings().codePage;
    m.lMaxAscender = f.ascender;
    m.lMaxDescender = f.descender;
    m.lMaxBaselineExt = f.height;
    double scale = 0;
    if (f.face)
    {
        double unitsHigh = (double)f.face->ascender - f.face->descender;
        // realize() drops faces whose unitsHigh is not positive, so this can't divide by zero.
        // With 2400 units high and a height of 24, scale is 0.01, and an em of 2048 units becomes
        // 20 pels.
        scale = f.height / unitsHigh; // pels per font unit
        m.lEmHeight = roundPel(f.face->units_per_EM * scale);
        TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(f.face, FT_SFNT_OS2);
        // Fonts without an OS/2 table or an x-height in it get an estimate from the ascender.
        m.lXHeight = os2 && os2->sxHeight > 0 ? roundPel(os2->sxHeight * scale) : roundPel(f.ascender * 0.53);
        m.lUnderscoreSize = std::max<LONG>(1, roundPel(f.face->underline_thickness * scale));
        // FreeType gives the position as negative below the baseline, while this field counts
        // downwards, hence the sign change. The minimum of 1 keeps the line off the baseline.
        m.lUnderscorePosition = std::max<LONG>(1, roundPel(-f.face->underline_position * scale));
    }
    else
    {
        m.lEmHeight = f.height;
        m.lXHeight = f.ascender / 2;
        m.lUnderscoreSize = 1;
        m.lUnderscorePosition = 1;
    }
    m.lLowerCaseAscent = f.ascender;
    m.lLowerCaseDescent = f.descender;
    // The em can be taller than the cell, which would make the difference negative.
    m.lInternalLeading = std::max<LONG>(0, f.height - m.lEmHeight);
    m.lExternalLeading = 0;
    // Average and widest advance over the printable ASCII characters.
    LONG sum = 0, widest = 0;
    for (uint32_t c = 0x20; c < 0x7F; ++c)
    {
        LONG a = glyphOf(&f, c).advance;
        sum += a;
        widest = std::max(widest, a);
    }
    // The loop covers 95 characters, 0x20 to 0x7E, and adding 47 rounds to the nearest: a sum of
    // 700 gives 747 / 95 = 7.
    m.lAveCharWidth = (sum + 47) / 95;
    m.lMaxCharInc = widest;
    m.lEmInc = m.lEmHeight;
    m.sXDeviceRes = 96;
    m.sYDeviceRes = 96;
    m.sFirstChar = 32;
    // The last, default and break characters are stored as offsets from sFirstChar, so 223 stands
    // for character 255 and a break character of 0 is the space.
    m.sLastChar = 255 - 32;
    m.sDefaultChar = '?' - 32;
    m.sBreakChar = 0;
    // Decipoints, the inverse of the points-to-pels rule (p x 8 / 5).
    m.sNominalPointSize = (SHORT)((f.height * 50 + 4) / 8);
    // Each realized font has a single size, so the range collapses to the nominal one: 16 pels
    // give (800 + 4) / 8 = 100 decipoints.
    m.sMinimumPointSize = m.sNominalPointSize;
    m.sMaximumPointSize = m.sNominalPointSize;
    m.usWeightClass = f.bold ? 7 : 5;
    m.usWidthClass = 5;
    if (f.face && FT_IS_FIXED_WIDTH(f.face))
        m.fsType |= FM_TYPE_FIXED;
    if (f.face && FT_HAS_KERNING(f.face))
        m.fsType |= FM_TYPE_KERNING;
    m.fsSelection = (USHORT)((f.bold ? FM_SEL_BOLD : 0) | (f.italic ? FM_SEL_ITALIC : 0));
    // The fields from here on derive from the underscore, x-height and em values set above, so
    // they must follow them.
    m.lStrikeoutSize = m.lUnderscoreSize;
    m.lStrikeoutPosition = m.lXHeight / 2;
    m.lSubscriptXSize = m.lSuperscriptXSize = m.lEmHeight * 2 / 3;
    m.lSubscriptYSize = m.lSuperscriptYSize = m.lEmHeight * 2 / 3;
    m.lSubscriptYOffset = f.descender;
    m.lSuperscriptYOffset = m.lXHeight;
    // Both parts are one-based, so 0 is left to mean no match: entry 2 with height index 0 gives 3
    // << 8 | 1 = 769. realizeFont() undoes this, and the height part has only the low 8 bits.
    m.lMatch = (LONG)(((f.entry + 1) << 8) | (heightIndex + 1));
}

// Returns the cached font or builds it on first request; the result is never null, because a
// missing host font still yields box glyphs. Both indices must be valid for the catalogue.
Font* realize(size_t entry, size_t heightIndex, bool bold, bool italic)
{
    FontSystem& s = sys();
    const CatalogueEntry& e = s.catalogue[entry];
    int height = e.heights[heightIndex];
    bool patternBold = patternSaysBold(e.pattern);
    // A pattern that is bold by itself makes the font bold either way, so plain and bold requests
    // for it share one key and one Font.
    bool wantBold = bold || patternBold;
    auto key = std::make_tuple(entry, height, wantBold, italic);
    auto it = s.realized.find(key);
    if (it != s.realized.end())
        return it->second.get();
    auto f = std::make_unique<Font>();
    f->entry = entry;
    f->height = height;
    f->bold = wantBold;
    f->italic = italic;
    std::string file;
    int index = 0;
    bool matchedBold = false;
    // The order matters: no file is looked up without a FreeType library, and FT_New_Face needs
    // the file and index that findFontFile() fills in.
    if (s.ft && findFontFile(e.pattern, wantBold, italic, &file, &index, &matchedBold) &&
        FT_New_Face(s.ft, file.c_str(), index, &f->face) == 0)
    {
        // Bitmap-only faces can't be set to an arbitrary size, and a face with no positive height
        // would break the divisions below. Either one is closed and treated as no face.
        if (!FT_IS_SCALABLE(f->face) || f->face->ascender - f->face->descender <= 0)
        {
            FT_Done_Face(f->face);
            f->face = nullptr;
        }
    }
    if (f->face)
    {
        // The host offered no bold font, so glyphOf() thickens the outlines instead.
        f->syntheticBold = wantBold && !matchedBold;
        double unitsHigh = (double)f->face->ascender - f->face->descender;
        // Character size in 26.6 pels at 72 dpi = the em in pels.
        FT_F26Dot6 em = (FT_F26Dot6)std::lround(64.0 * height * f->face->units_per_EM / unitsHigh);
        // At 72 dpi a point is a pel. For height 20, 2048 units per em and 2400 units high, em is
        // 64 * 20 * 2048 / 2400 = 1092, about 17 pels.
        f->em = std::max<FT_F26Dot6>(em, 1);
        FT_Set_Char_Size(f->face, 0, f->em, 72, 72);
        f->ascender = roundPel(height * f->face->ascender / unitsHigh);
    }
    else
        f->ascender = roundPel(height * 0.8);
    // Taken as the remainder rather than rounded separately, so ascender plus descender is exactly
    // the height.
    f->descender = height - f->ascender;
    // Comes last because it loads glyphs at the size set above.
    fillMetrics(*f, heightIndex);
    // Taken before the move below empties f.
    Font* raw = f.get();
    s.realized[key] = std::move(f);
    return raw;
}

// The entry of a face (case-insensitive), or -1.
long entryOf(std::string_view face)
{
    const auto& cat = sys().catalogue;
    for (size_t i = 0; i < cat.size(); ++i)
        if (sameFace(cat[i].face, face))
            return (long)i;
    return -1;
}

// The offered height nearest to `wanted` (the smaller of two as near).
size_t nearestHeight(const CatalogueEntry& e, long wanted)
{
    // The list need not be sorted, since each height is compared with the best so far. For heights
    // 13, 16, 20 and a wanted 18, both 16 and 20 are 2 away and 16 wins.
    size_t best = 0;
    for (size_t i = 1; i < e.heights.size(); ++i)
    {
        long d = std::labs(e.heights[i] - wanted), bd = std::labs(e.heights[best] - wanted);
        if (d < bd || (d == bd && e.heights[i] < e.heights[best]))
            best = i;
    }
    return best;
}

std::string faceOf(const FATTRS& a)
{
    // The name may fill the whole array without a terminator, so the search stops at FACESIZE.
    return std::string(a.szFacename, strnlen(a.szFacename, FACESIZE));
}

} // namespace

const FONTMETRICS& fontMetrics(const Font* f)
{
    return f->fm;
}

namespace
{

// A host font that has the character, for a font whose face lacks it
// (fontconfig weighs coverage above the family); null when none has it.
FT_Face fallbackFace(Font* f, uint32_t ch)
{
    FontSystem& s = sys();
    if (!s.fcReady || !s.ft)
        return nullptr;
    FcPattern* p = FcNameParse((const FcChar8*)s.catalogue[f->entry].pattern.c_str());
    if (!p)
        return nullptr;
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, ch);
    FcPatternAddCharSet(p, FC_CHARSET, cs);
    // The pattern holds its own reference to the set; this drops only the local one.
    FcCharSetDestroy(cs);
    // Bold is passed on, but italic is not, so a substitute for an italic font may be upright.
    if (f->bold)
        FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPattern* m = matchScalable(p);
    if (!m)
        return nullptr;
    FcChar8* path = nullptr;
    int index = 0;
    std::string key;
    if (FcPatternGetString(m, FC_FILE, 0, &path) == FcResultMatch && path)
    {
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
        // The index is part of the key because one file can hold several faces. The path is
        // recovered by cutting at the last '#', so a '#' within the path does no harm.
        key = std::string((const char*)path) + "#" + std::to_string(index);
    }
    FcPatternDestroy(m);
    if (key.empty())
        return nullptr;
    auto it = f->fallbacks.find(key);
    if (it == f->fallbacks.end())
    {
        FT_Face face = nullptr;
        std::string file = key.substr(0, key.rfind('#'));
        if (FT_New_Face(s.ft, file.c_str(), index, &face) == 0)
        {
            // The same em as the main face keeps substituted characters in proportion. It is
            // already set, because glyphOf() comes here only when f has a face.
            if (FT_IS_SCALABLE(face))
                FT_Set_Char_Size(face, 0, f->em, 72, 72);
            else
            {
                FT_Done_Face(face);
                face = nullptr;
            }
        }
        // A null face is stored too, so a file that failed is not opened again for the next
        // character.
        it = f->fallbacks.emplace(key, face).first;
    }
    // fontconfig returns its closest match even if that lacks the character, so the face itself is
    // asked. It stays cached either way, since it may supply other characters.
    return it->second && FT_Get_Char_Index(it->second, ch) ? it->second : nullptr;
}

} // namespace

// Renders a character on first use and caches it in the font. The reference stays valid as the
// cache grows, because an unordered_map does not move its elements when it rehashes.
const Glyph& glyphOf(Font* f, uint32_t ch)
{
    auto it = f->glyphs.find(ch);
    if (it != f->glyphs.end())
        return it->second;
    Glyph g;
    if (f->face)
    {
        FT_Face face = f->face;
        FT_UInt gi = FT_Get_Char_Index(face, ch);
        // Index 0 means the face lacks the character. Spaces and control characters are not worth
        // a search; if no substitute is found, the face's own missing-character glyph is loaded.
        if (gi == 0 && ch > 0x20)
            if (FT_Face other = fallbackFace(f, ch))
                face = other, gi = FT_Get_Char_Index(other, ch);
        if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0)
        {
            FT_GlyphSlot slot = face->glyph;
            // Has to happen while the slot still holds an outline, and before the advance is read,
            // since emboldening widens that as well.
            if (f->syntheticBold)
                FT_GlyphSlot_Embolden(slot);
            // Rounds 26.6 fixed point to whole pels: 500 is 7.8 pels, and (500 + 32) >> 6 gives 8.
            g.advance = (LONG)((slot->advance.x + 32) >> 6);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
            {
                const FT_Bitmap& b = slot->bitmap;
                g.width = (int)b.width;
                g.rows = (int)b.rows;
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.coverage.resize((size_t)g.width * g.rows);
                for (int y = 0; y < g.rows; ++y)
                {
                    // Coverage is stored top row first without padding. A negative pitch means the
                    // buffer starts with the bottom row, so rows are then fetched from the other
                    // end.
                    const unsigned char* src = b.pitch >= 0 ? b.buffer + (size_t)y * b.pitch
                                                            : b.buffer + (size_t)(b.rows - 1 - y) * -b.pitch;
                    std::memcpy(g.coverage.data() + (size_t)y * g.width, src, g.width);
                }
            }
        }
    }
    else
    {
        // No host font at all: a hollow box per character keeps text visible.
        g.advance = std::max(1, f->height / 2);
        if (ch > 0x20)
        {
            // One pel narrower than the advance, which leaves a gap between boxes. At height 16
            // the advance is 8 and the box is 7 wide and 13 high, standing on the baseline.
            g.width = std::max(1, (int)g.advance - 1);
            g.rows = std::max(1, (int)f->ascender);
            g.top = g.rows;
            g.coverage.assign((size_t)g.width * g.rows, 0);
            for (int y = 0; y < g.rows; ++y)
                for (int x = 0; x < g.width; ++x)
                    if (y == 0 || y == g.rows - 1 || x == 0 || x == g.width - 1)
                        g.coverage[(size_t)y * g.width + x] = 255;
        }
    }
    return f->glyphs.emplace(ch, std::move(g)).first->second;
}

// Returns the adjustment in whole pels between two characters, negative to pull them together.
// Both are looked up in the font's own face, not in its fallbacks.
LONG kerningOf(Font* f, uint32_t left, uint32_t right)
{
    if (!f->face || !FT_HAS_KERNING(f->face))
        return 0;
    FT_Vector k{};
    if (FT_Get_Kerning(f->face, FT_Get_Char_Index(f->face, left), FT_Get_Char_Index(f->face, right),
                       FT_KERNING_DEFAULT, &k) != 0)
        return 0;
    return (LONG)((k.x + 32) >> 6);
}

Font* defaultFont()
{
    // The built-in entries go into the catalogue first, so it is never empty and entry 0 is always
    // there to fall back on.
    long e = entryOf(defaultFace);
    if (e < 0)
        e = 0;
    const CatalogueEntry& ce = sys().catalogue[e];
    return realize((size_t)e, nearestHeight(ce, defaultHeight), false, false);
}

// Picks the font by lMatch if that is valid, otherwise by face name and nearest height. Returns
// null only for an unknown face, leaving the caller to choose a replacement.
Font* realizeFont(const FATTRS& a)
{
    FontSystem& s = sys();
    bool bold = (a.fsSelection & FATTR_SEL_BOLD) != 0;
    bool italic = (a.fsSelection & FATTR_SEL_ITALIC) != 0;
    // lMatch names one font of the catalogue exactly.
    if (a.lMatch > 0)
    {
        // 769 gives entry 2 and height index 0. If either part is 0, subtracting 1 wraps to a huge
        // number that fails the bounds check, and the face name decides instead.
        size_t entry = ((ULONG)a.lMatch >> 8) - 1, hi = ((ULONG)a.lMatch & 0xFF) - 1;
        if (entry < s.catalogue.size() && hi < s.catalogue[entry].heights.size())
            return realize(entry, hi, bold, italic);
    }
    long e = entryOf(faceOf(a));
    if (e < 0)
        return nullptr;
    const CatalogueEntry& ce = s.catalogue[e];
    long wanted = a.lMaxBaselineExt > 0 ? a.lMaxBaselineExt : defaultHeight;
    return realize((size_t)e, nearestHeight(ce, wanted), bold, italic);
}

Font* currentFont(PS& ps)
{
    auto it = ps.fonts.find(ps.attr.charSet);
    // The default font also stands in for an identifier that is not in the map, so callers always
    // get a font.
    if (ps.attr.charSet != LCID_DEFAULT && it != ps.fonts.end() && it->second.font)
        return it->second.font;
    return defaultFont();
}

} // namespace gpi

using namespace gpi;

// Fonts are public (the catalogue); no program loads private ones, so
// QF_PRIVATE alone finds none. The result is the number of matching fonts
// not returned; *plReqFonts becomes the number returned.
LONG GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, PLONG plReqFonts, LONG lMetricsLength,
                          PFONTMETRICS afmMetrics)
{
    GPI_LOCK;
    ULONG f;
    if (faulted("GpiQueryFonts", pszFacename ? pszFacename : "", &f))
        return (LONG)f;
    // A null buffer is accepted when the count or the record length is 0, which lets a program ask
    // just for the number of fonts.
    if (!findPS(hps) || !plReqFonts || *plReqFonts < 0 || lMetricsLength < 0 ||
        (*plReqFonts > 0 && lMetricsLength > 0 && !afmMetrics) || (flOptions & ~(ULONG)(QF_PUBLIC | QF_PRIVATE)) ||
        !(flOptions & (QF_PUBLIC | QF_PRIVATE)))
        return GPI_ALTERROR;
    const auto& cat = sys().catalogue;
    std::vector<Font*> found;
    if (flOptions & QF_PUBLIC)
        for (size_t e = 0; e < cat.size(); ++e)
        {
            if (pszFacename && !sameFace(cat[e].face, pszFacename))
                continue;
            // Every offered height counts as a font, in regular style only. The first query is
            // slow, because each one is realized and measured here.
            for (size_t h = 0; h < cat[e].heights.size(); ++h)
                found.push_back(realize(e, h, false, false));
        }
    LONG give = std::min<LONG>(*plReqFonts, (LONG)found.size());
    // Records lie lMetricsLength apart in the caller's buffer, but no more than one FONTMETRICS is
    // copied into each; extra bytes in longer records are left alone.
    size_t len = std::min<size_t>((size_t)lMetricsLength, sizeof(FONTMETRICS));
    for (LONG i = 0; i < give && len > 0; ++i)
        std::memcpy((char*)afmMetrics + (size_t)i * lMetricsLength, &found[i]->fm, len);
    *plReqFonts = give;
    return (LONG)found.size() - give;
}

LONG GpiCreateLogFont(HPS hps, PSTR8, LONG lLcid, PFATTRS pfatAttrs)
{
    GPI_LOCK;
    ULONG f;
    if (faulted("GpiCreateLogFont", pfatAttrs ? faceOf(*pfatAttrs) : std::string(), &f))
        return (LONG)f;
    PS* ps = findPS(hps);
    // An identifier that is already in use is refused, so a program has to delete it before
    // defining it again.
    if (!ps || !pfatAttrs || lLcid < 1 || lLcid > 254 || ps->fonts.count(lLcid))
        return GPI_ERROR;
    FontChoice c;
    c.attrs = *pfatAttrs;
    c.font = realizeFont(*pfatAttrs);
    LONG result = FONT_MATCH;
    if (!c.font)
    {
        // No such face: the identifier stands for the default font.
        c.font = defaultFont();
        result = FONT_DEFAULT;
    }
    // Only the pointer is stored; the font belongs to the catalogue and outlives the entry.
    ps->fonts[lLcid] = c;
    return result;
}

BOOL GpiSetCharSet(HPS hps, LONG llcid)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps || (llcid != LCID_DEFAULT && !ps->fonts.count(llcid)))
        return FALSE;
    ps->attr.charSet = llcid;
    return TRUE;
}

LONG GpiQueryCharSet(HPS hps)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    return ps ? ps->attr.charSet : LCID_ERROR;
}

// Deleting the identifier in use leaves the PS with the default font.
BOOL GpiDeleteSetId(HPS hps, LONG lLcid)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps)
        return FALSE;
    if (lLcid == LCID_ALL)
        ps->fonts.clear();
    else if (!ps->fonts.erase(lLcid))
        return FALSE;
    // Covers both branches above: clearing the map always ends in the default, while erasing one
    // identifier resets charSet only if it was the current one.
    if (!ps->fonts.count(ps->attr.charSet))
        ps->attr.charSet = LCID_DEFAULT;
    return TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps || lMetricsLength < 0 || (lMetricsLength > 0 && !pfmMetrics))
        return FALSE;
    // A shorter length yields just the leading fields, so programs can ask for part of the
    // structure.
    std::memcpy(pfmMetrics, &fontMetrics(currentFont(*ps)),
                std::min<size_t>((size_t)lMetricsLength, sizeof(FONTMETRICS)));
    return TRUE;
}

namespace os2host
{

// Parses "points.face" and returns false, with both outputs untouched, when the point size is
// missing, zero or not a number. Either output may be null.
bool fontForPresParam(std::string_view pp, FATTRS* out, FONTMETRICS* metrics)
{
    GPI_LOCK;
    // Strip the terminating zero a presentation parameter value carries.
    while (!pp.empty() && pp.back() == '\0')
        pp.remove_suffix(1);
    Font* f = nullptr;
    if (pp.empty())
        f = defaultFont();
    else
    {
        size_t dot = pp.find('.');
        // At most four digits may precede the dot, which also keeps the point arithmetic below
        // from overflowing.
        if (dot == std::string_view::npos || dot == 0 || dot > 4)
            return false;
        long points = 0;
        for (char c : pp.substr(0, dot))
        {
            if (c < '0' || c > '9')
                return false;
            points = points * 10 + (c - '0');
        }
        if (points == 0)
            return false;
        std::string_view face = pp.substr(dot + 1);
        // A missing or unknown face is not an error; the default face is used at the requested
        // size.
        long e = face.empty() ? -1 : entryOf(face);
        if (e < 0)
            e = std::max(0L, entryOf(defaultFace));
        const CatalogueEntry& ce = sys().catalogue[e];
        // Adding 2 before dividing by 5 rounds to the nearest: 8 points give 66 / 5 = 13 pels, and
        // 12 points give 98 / 5 = 19, for which a list with 16 and 20 yields 20.
        f = realize((size_t)e, nearestHeight(ce, (points * 8 + 2) / 5), false, false);
    }
    if (out)
    {
        std::memset(out, 0, sizeof *out);
        out->usRecordLength = sizeof(FATTRS);
        // With lMatch set, GpiCreateLogFont selects this very font through realizeFont(), without
        // another search by name and height.
        out->lMatch = f->fm.lMatch;
        std::memcpy(out->szFacename, f->fm.szFacename, FACESIZE);
        out->lMaxBaselineExt = f->fm.lMaxBaselineExt;
        out->lAveCharWidth = f->fm.lAveCharWidth;
    }
    if (metrics)
        *metrics = f->fm;
    return true;
}

} // namespace os2host
