// Text: decoding the process code page, laying out a line in whole pels,
// anti-aliased glyph drawing, text boxes, GpiCharStringAt and WinDrawText.
// Measuring and drawing share one layout, so they agree to the pel.
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "gpi_internal.h"

namespace gpi
{

namespace
{

// One code page's converter, with the decoded characters remembered.
struct CodePage
{
    int cp = 0;
    iconv_t cd = (iconv_t)-1;
    std::unordered_map<uint32_t, uint32_t> cache; // bytes (1 or 2, big-endian) -> character

    explicit CodePage(int page) : cp(page)
    {
        std::string name = "CP" + std::to_string(page);
        // Naming the byte order keeps iconv from writing a byte order mark first, so decode can
        // take the first output word as the character.
        cd = iconv_open("UTF-32LE", name.c_str());
        if (cd == (iconv_t)-1) // an unknown page reads as 437
            cd = iconv_open("UTF-32LE", "CP437");
    }

    uint32_t decode(const unsigned char* b, size_t n)
    {
        // Bit 16 marks two-byte keys, so the bytes 00 41 (key 0x10041) do not collide with the
        // single byte 41 (key 0x41).
        uint32_t key = n == 2 ? ((uint32_t)b[0] << 8 | b[1]) | 0x10000 : b[0];
        auto it = cache.find(key);
        if (it != cache.end())
            return it->second;
        uint32_t ch = 0xFFFD;
        if (cd != (iconv_t)-1)
        {
            char in[2] = {(char)b[0], n == 2 ? (char)b[1] : '\0'};
            char* ip = in;
            size_t il = n;
            uint32_t out[2] = {0, 0};
            char* op = (char*)out;
            size_t ol = sizeof out;
            // Puts the converter back into its initial state, so that a failed earlier conversion
            // cannot affect this one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Accepted only if all input was used and exactly one character came out, that is, 4
            // of the 8 output bytes were filled. Anything else stays at the replacement character
            // 0xFFFD.
            if (iconv(cd, &ip, &il, &op, &ol) != (size_t)-1 && il == 0 && ol == sizeof out - 4)
                ch = out[0];
        }
        // Plain ASCII still works when the converter is missing or rejects the byte.
        if (ch == 0xFFFD && n == 1 && b[0] < 0x80)
            ch = b[0];
        // Failures are remembered too, so an undecodable byte costs one conversion only.
        cache[key] = ch;
        return ch;
    }
};

CodePage& processCodePage()
{
    // The code page is read once, at the first use, and later changes to the setting have no
    // effect. The object is never deleted, so it can still be used while static objects are being
    // destroyed at exit.
    static CodePage* page = new CodePage(os2host::settings().codePage);
    return *page;
}

bool isLineEnd(uint32_t c)
{
    return c == '\n' || c == '\r';
}

bool kerningOn(PS& ps)
{
    auto it = ps.fonts.find(ps.attr.charSet);
    // The default font never kerns; kerning must be asked for in the attributes of the loaded font
    // that is selected.
    return ps.attr.charSet != LCID_DEFAULT && it != ps.fonts.end() &&
           (it->second.attrs.fsType & FATTR_TYPE_KERNING);
}

// blendPel wants its extra clip in surface coordinates. The sums saturate, so an extreme rectangle
// cannot wrap into a wrong one.
RECTL toSurface(const PS& ps, RECTL r)
{
    auto sh = [](LONG v, LONG by) { return (LONG)std::clamp<int64_t>((int64_t)v + by, INT32_MIN, INT32_MAX); };
    return RECTL{sh(r.xLeft, ps.origin.x), sh(r.yBottom, ps.origin.y), sh(r.xRight, ps.origin.x),
                 sh(r.yTop, ps.origin.y)};
}

} // namespace

// Takes no lock although decoding fills the shared cache, so callers must hold GPI_LOCK.
Decoded decodeText(const char* bytes, LONG count)
{
    Decoded d;
    CodePage& cp = processCodePage();
    const unsigned char* b = (const unsigned char*)bytes;
    LONG i = 0;
    while (i < count)
    {
        // A lead byte at the very end has no partner and is decoded alone, which keeps the read
        // inside count.
        size_t n = os2host::isLeadByte(cp.cp, b[i]) && i + 1 < count ? 2 : 1;
        d.offsets.push_back(i);
        d.chars.push_back(cp.decode(b + i, n));
        i += (LONG)n;
    }
    // The closing entry lets character k always span offsets[k] to offsets[k + 1]. One single-byte
    // character followed by a double-byte one gives 0, 1, 3.
    d.offsets.push_back(count);
    return d;
}

Layout layoutLine(Font* f, const std::vector<uint32_t>& chars, bool kerning)
{
    Layout l;
    // One more entry than characters: x[i] is where character i starts, and the last entry is the
    // full width. Advances of 10 and 12 without kerning give 0, 10, 22.
    l.x.resize(chars.size() + 1);
    LONG x = 0;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        l.x[i] = x;
        // Line ends and zero characters take no room but keep their entry, so indices still match
        // chars.
        if (isLineEnd(chars[i]) || chars[i] == 0)
            continue;
        x += glyphOf(f, chars[i]).advance;
        if (kerning && i + 1 < chars.size())
            x += kerningOf(f, chars[i], chars[i + 1]);
    }
    l.x[chars.size()] = x;
    return l;
}

void drawGlyphs(PS& ps, Font* f, const std::vector<uint32_t>& chars, const Layout& lay, LONG x0, LONG y0,
                uint32_t rgb, const RECTL* extraClip, unsigned alphaScale)
{
    for (size_t i = 0; i < chars.size(); ++i)
    {
        // Blanks and control characters have nothing to paint; the room they take is already in
        // the layout.
        if (isLineEnd(chars[i]) || chars[i] <= 0x20)
            continue;
        const Glyph& g = glyphOf(f, chars[i]);
        LONG penX = x0 + lay.x[i];
        for (int r = 0; r < g.rows; ++r)
        {
            // Here y grows upwards while glyph rows run downwards. With the baseline at 100 and
            // top 9, row 0 lands on 108 and row 9 on 99, just below the baseline.
            LONG py = y0 + g.top - 1 - r;
            // An alphaScale of 256 keeps the coverage as it is, and 128 halves it: 255 becomes
            // 127.
            const uint8_t* row = g.coverage.data() + (size_t)r * g.width;
            for (int c = 0; c < g.width; ++c)
                if (row[c])
                    blendPel(ps, penX + g.left + c, py, rgb, row[c] * alphaScale / 256, extraClip);
        }
    }
}

void drawUnderline(PS& ps, Font* f, LONG x0, LONG x1, LONG y0, uint32_t rgb, const RECTL* extraClip,
                   bool strikeout)
{
    const FONTMETRICS& m = fontMetrics(f);
    LONG thick = std::max<LONG>(1, strikeout ? m.lStrikeoutSize : m.lUnderscoreSize);
    // The variable top is the first row above the bar. With the baseline at 100 and thickness 1,
    // an underscore position of 2 draws row 98, and a strikeout position of 5 draws row 105.
    LONG top = strikeout ? y0 + m.lStrikeoutPosition + thick : y0 - m.lUnderscorePosition + 1;
    for (LONG y = top - thick; y < top; ++y)
        for (LONG x = x0; x < x1; ++x)
            blendPel(ps, x, y, rgb, 255, extraClip);
}

} // namespace gpi

using namespace gpi;

BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCH pchString, LONG lCount2, PPOINTL aptlPoints)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps || lCount1 < 0 || (lCount1 > 0 && !pchString) || lCount2 < 0 || (lCount2 > 0 && !aptlPoints))
        return FALSE;
    Font* f = currentFont(*ps);
    const FONTMETRICS& m = fontMetrics(f);
    Decoded d = decodeText(pchString, lCount1);
    LONG w = layoutLine(f, d.chars, kerningOn(*ps)).x.back();
    // The points are relative to the start of the baseline: top left, bottom left, top right,
    // bottom right, and the place where the next string would start.
    const POINTL box[TXTBOX_COUNT] = {
        {0, m.lMaxAscender}, {0, -m.lMaxDescender}, {w, m.lMaxAscender}, {w, -m.lMaxDescender}, {w, 0}};
    // A shorter array gets the first points only, and entries beyond TXTBOX_COUNT are left
    // untouched.
    for (LONG i = 0; i < std::min<LONG>(lCount2, TXTBOX_COUNT); ++i)
        aptlPoints[i] = box[i];
    return TRUE;
}

bool os2host::charPositions(HPS hps, std::string_view text, std::vector<LONG>* x)
{
    GPI_LOCK;
    x->clear();
    PS* ps = findPS(hps);
    if (!ps || text.size() > (size_t)INT32_MAX)
        return false;
    Decoded d = decodeText(text.data(), (LONG)text.size());
    Layout lay = layoutLine(currentFont(*ps), d.chars, kerningOn(*ps));
    // One position per byte plus the end. Both bytes of a double-byte character get the position
    // where that character starts. On failure the vector is left empty.
    x->resize(text.size() + 1);
    for (size_t c = 0; c < d.chars.size(); ++c)
        for (LONG i = d.offsets[c]; i < d.offsets[c + 1]; ++i)
            (*x)[(size_t)i] = lay.x[c];
    x->back() = lay.x.back();
    return true;
}

LONG GpiCharStringAt(HPS hps, PPOINTL pptlPoint, LONG lCount, PCH pchString)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    uint32_t fore, back;
    if (!ps || !pptlPoint || lCount < 0 || (lCount > 0 && !pchString) ||
        !resolveColor(*ps, ps->attr.color, false, &fore) || !resolveColor(*ps, ps->attr.backColor, true, &back))
        return GPI_ERROR;
    Font* f = currentFont(*ps);
    const FONTMETRICS& m = fontMetrics(f);
    Decoded d = decodeText(pchString, lCount);
    Layout lay = layoutLine(f, d.chars, kerningOn(*ps));
    POINTL at = safe(*pptlPoint);
    // The box spans the full ascent and descent over the text's width. Other background mixes
    // leave what is behind the glyphs alone.
    if (ps->attr.backMix == BM_OVERPAINT)
        fillRect(*ps, RECTL{at.x, at.y - m.lMaxDescender, at.x + lay.x.back(), at.y + m.lMaxAscender}, back);
    // FM_LEAVEALONE is the only foreground mix with an effect here; with the others the glyphs are
    // blended in by coverage.
    if (ps->attr.mix != FM_LEAVEALONE)
        drawGlyphs(*ps, f, d.chars, lay, at.x, at.y, fore, nullptr);
    // Advances from the point as given, not from the bounded one used for drawing, and stops at
    // the ends of the 32-bit range.
    ps->attr.position = POINTL{(LONG)std::clamp<int64_t>((int64_t)pptlPoint->x + lay.x.back(), INT32_MIN, INT32_MAX),
                               pptlPoint->y};
    return GPI_OK;
}

LONG GpiCharString(HPS hps, LONG lCount, PCH pchString)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    if (!ps)
        return GPI_ERROR;
    POINTL at = ps->attr.position;
    // The called function moves the current position past the text, so repeated calls continue the
    // same line.
    return GpiCharStringAt(hps, &at, lCount, pchString);
}

// One line of text in the rectangle. With DT_WORDBREAK only the words that
// fit the width are drawn (a word wider than the whole line is cut between
// characters) and the result counts the bytes used up, including the
// blanks and the one line end that follow, so that a caller can go on with
// the rest. A line end always ends the line. DT_MNEMONIC hides each "~" and
// underlines the character after the first one; "~~" shows one tilde.
LONG WinDrawText(HPS hps, LONG cchText, PCH lpchText, PRECTL prcl, LONG clrFore, LONG clrBack,
                        ULONG flCmd)
{
    GPI_LOCK;
    PS* ps = findPS(hps);
    // A count of -1 means a zero-terminated string, and a null pointer is accepted only with a
    // count of 0.
    if (!ps || !prcl || cchText < -1 || (cchText != 0 && !lpchText))
        return 0;
    const RECTL rect = safe(*prcl);
    LONG count = cchText == -1 ? (LONG)std::strlen(lpchText) : cchText;
    uint32_t fore, back;
    LONG foreIdx = (flCmd & DT_TEXTATTRS) ? ps->attr.color : clrFore;
    LONG backIdx = (flCmd & DT_TEXTATTRS) ? ps->attr.backColor : clrBack;
    if (!resolveColor(*ps, foreIdx, false, &fore) || !resolveColor(*ps, backIdx, true, &back))
        return 0;
    Font* f = currentFont(*ps);
    const FONTMETRICS& m = fontMetrics(f);
    bool kern = kerningOn(*ps);
    Decoded d = decodeText(lpchText, count);

    // The characters shown, with the source index of each.
    std::vector<uint32_t> shown;
    // Maps shown characters back to decoded ones, for the byte count returned. "E~xit" shows
    // "Exit" with sources 0, 2, 3, 4, and mnemonic is 1, the place of the "x".
    std::vector<size_t> source;
    long mnemonic = -1;
    bool mnemonicSeen = false;
    for (size_t i = 0; i < d.chars.size(); ++i)
    {
        if ((flCmd & DT_MNEMONIC) && d.chars[i] == '~')
        {
            if (i + 1 < d.chars.size() && d.chars[i + 1] == '~')
            {
                // "~~" shows one tilde.
                shown.push_back('~');
                // The second tilde is recorded as the source, so using up the shown one also uses
                // up both bytes.
                source.push_back(++i);
                continue;
            }
            if (!mnemonicSeen && i + 1 < d.chars.size() && !isLineEnd(d.chars[i + 1]))
            {
                mnemonic = (long)shown.size();
                mnemonicSeen = true;
            }
            continue;
        }
        shown.push_back(d.chars[i]);
        source.push_back(i);
    }
    source.push_back(d.chars.size());

    // How much of it makes this line.
    size_t lineEnd = 0; // shown characters drawn
    while (lineEnd < shown.size() && !isLineEnd(shown[lineEnd]))
        ++lineEnd;
    LONG width = rect.xRight - rect.xLeft;
    if (flCmd & DT_WORDBREAK)
    {
        std::vector<uint32_t> line(shown.begin(), shown.begin() + lineEnd);
        Layout full = layoutLine(f, line, kern);
        if (full.x.back() > width)
        {
            // The last blank after which the words still fit.
            size_t fit = 0;
            for (size_t i = 1; i <= line.size(); ++i)
            {
                bool boundary = i == line.size() || line[i] == ' ';
                // A word ends where the next character is a blank or the line is over. With every
                // character 10 wide and a width of 80, "one two three" has word ends at 30, 70 and
                // 130, so fit is 7.
                if (boundary && line[i - 1] != ' ' && full.x[i] <= width)
                    fit = i;
            }
            if (fit == 0)
            {
                // Not even one word fits: as many characters as do, at least one.
                fit = 1;
                while (fit < line.size() && full.x[fit + 1] <= width)
                    ++fit;
            }
            lineEnd = fit;
        }
    }
    size_t consumed = lineEnd; // shown characters used up, with blanks and the line end
    // Blanks at the break are used up but not drawn: after "one two" the count goes from 7 to 8,
    // and the next call starts at "three".
    if (flCmd & DT_WORDBREAK)
        while (consumed < shown.size() && shown[consumed] == ' ')
            ++consumed;
    // CR, LF and the pair CR LF each count as one line end; an LF followed by CR counts as two.
    if (consumed < shown.size() && shown[consumed] == '\r')
        ++consumed;
    if (consumed < shown.size() && shown[consumed] == '\n')
        ++consumed;
    // Bytes up to the end of the last character used up (a "~" in front of
    // the next one stays for the next call).
    LONG result = consumed == shown.size() ? count : d.offsets[source[consumed - 1] + 1];

    std::vector<uint32_t> line(shown.begin(), shown.begin() + lineEnd);
    // Laid out again because the last character may have lost the neighbour it was kerned against.
    Layout lay = layoutLine(f, line, kern);
    LONG w = lay.x.back();
    LONG lineHeight = m.lMaxBaselineExt + ((flCmd & DT_EXTERNALLEADING) ? m.lExternalLeading : 0);
    LONG x = rect.xLeft;
    if (flCmd & DT_CENTER)
        x = rect.xLeft + (width - w) / 2;
    else if (flCmd & DT_RIGHT)
        x = rect.xRight - w;
    LONG top = rect.yTop;
    if (flCmd & DT_VCENTER)
        top = rect.yTop - (rect.yTop - rect.yBottom - lineHeight) / 2;
    else if (flCmd & DT_BOTTOM)
        top = rect.yBottom + lineHeight;
    LONG baseline = top - m.lMaxAscender;

    // Nothing is drawn and the caller's rectangle is overwritten with the extent of the text,
    // while the returned count is the same as when drawing.
    if (flCmd & DT_QUERYEXTENT)
    {
        *prcl = RECTL{x, top - lineHeight, x + w, top};
        return result;
    }
    if (flCmd & DT_ERASERECT)
        fillRect(*ps, rect, back);
    RECTL clip = toSurface(*ps, rect);
    unsigned alpha = (flCmd & DT_HALFTONE) ? 128 : 256;
    drawGlyphs(*ps, f, line, lay, x, baseline, fore, &clip, alpha);
    // The marked character may have been wrapped to a later line, in which case it has no entry in
    // this layout.
    if (mnemonic >= 0 && (size_t)mnemonic < lineEnd)
        drawUnderline(*ps, f, x + lay.x[mnemonic], x + lay.x[mnemonic + 1], baseline, fore, &clip);
    if (flCmd & DT_UNDERSCORE)
        drawUnderline(*ps, f, x, x + w, baseline, fore, &clip);
    if (flCmd & DT_STRIKEOUT)
        drawUnderline(*ps, f, x, x + w, baseline, fore, &clip, true);
    return result;
}
