// Fonts of the catalogue, text boxes and drawn text. The machine of these
// tests offers Helv at 13, 16, 20 and 28 pels (gpi.machine).
#include "gpi_test_util.h"

using namespace gpitest;

namespace
{

// Selects Helv at a height with the caller's usual FATTRS: lMatch and
// height from the record GpiQueryFonts gave.
LONG selectHelv(HPS hps, LONG lcid, LONG height, bool bold = false)
{
    // A count of 0 with no buffer makes the call return how many records exist. The second call
    // then fetches exactly that many.
    LONG count = 0;
    LONG n = GpiQueryFonts(hps, QF_PUBLIC | QF_PRIVATE, "Helv", &count, sizeof(FONTMETRICS), nullptr);
    std::vector<FONTMETRICS> fm(n);
    count = n;
    GpiQueryFonts(hps, QF_PUBLIC | QF_PRIVATE, "Helv", &count, sizeof(FONTMETRICS), fm.data());
    for (const FONTMETRICS& m : fm)
        if (m.lMaxBaselineExt == height)
        {
            FATTRS fa{};
            fa.usRecordLength = sizeof fa;
            // Bold is asked for through the selection flag while lMatch still names the regular
            // record, so one catalogue entry serves both styles.
            fa.fsSelection = bold ? FATTR_SEL_BOLD : 0;
            fa.lMatch = m.lMatch;
            std::strcpy(fa.szFacename, m.szFacename);
            fa.lMaxBaselineExt = m.lMaxBaselineExt;
            fa.lAveCharWidth = m.lAveCharWidth;
            fa.fsType = FATTR_TYPE_KERNING;
            fa.fsFontUse = FATTR_FONTUSE_NOMIX;
            if (GpiCreateLogFont(hps, nullptr, lcid, &fa) != FONT_MATCH || !GpiSetCharSet(hps, lcid))
                return 0;
            return lcid;
        }
    // Only an exact height is accepted. 0 can signal failure because it is never a valid
    // identifier for a logical font.
    return 0;
}

LONG textWidth(HPS hps, const char* text)
{
    // The result depends on the font selected in hps at the time of the call, so measure before
    // selecting another. EXPECT is used because the ASSERT macros cannot return from a function
    // that has a result.
    POINTL box[TXTBOX_COUNT];
    EXPECT_TRUE(GpiQueryTextBox(hps, (LONG)std::strlen(text), (PCH)text, TXTBOX_COUNT, box));
    return box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
}

} // namespace

TEST(GpiQueryFonts, CountsThenReturnsTheCatalogueRecords)
{
    SurfacePS p(1, 1);
    LONG req = 0;
    EXPECT_EQ(GpiQueryFonts(p.hps, QF_PUBLIC | QF_PRIVATE, "Helv", &req, sizeof(FONTMETRICS), nullptr), 4);
    EXPECT_EQ(req, 0);
    // Case does not matter in the face name.
    EXPECT_EQ(GpiQueryFonts(p.hps, QF_PUBLIC, "HELV", &req, sizeof(FONTMETRICS), nullptr), 4);
    FONTMETRICS fm[4];
    req = 4;
    // The result counts the records that did not fit, here none, while req comes back as the
    // number written.
    ASSERT_EQ(GpiQueryFonts(p.hps, QF_PUBLIC | QF_PRIVATE, "Helv", &req, sizeof(FONTMETRICS), fm), 0);
    ASSERT_EQ(req, 4);
    const LONG heights[] = {13, 16, 20, 28};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(fm[i].szFacename, "Helv");
        EXPECT_EQ(fm[i].lMaxBaselineExt, heights[i]);
        // Ascender and descender add up to exactly the line height. The text box and drawing tests
        // below depend on that sum.
        EXPECT_EQ(fm[i].lMaxAscender + fm[i].lMaxDescender, heights[i]);
        EXPECT_GT(fm[i].lMaxDescender, 0);
        EXPECT_GT(fm[i].lAveCharWidth, 0);
        EXPECT_LT(fm[i].lAveCharWidth, heights[i]);
        EXPECT_NE(fm[i].lMatch, 0);
        if (i > 0)
        {
            EXPECT_GE(fm[i].lAveCharWidth, fm[i - 1].lAveCharWidth);
        }
    }
    // Fewer records than there are: the rest is counted in the result.
    req = 1;
    // Four records exist and one was asked for, so 4 - 1 = 3 remain.
    EXPECT_EQ(GpiQueryFonts(p.hps, QF_PUBLIC, "Helv", &req, sizeof(FONTMETRICS), fm), 3);
    EXPECT_EQ(req, 1);
}

TEST(GpiQueryFonts, FaceNotInTheCatalogueGivesZero)
{
    SurfacePS p(1, 1);
    LONG req = 0;
    EXPECT_EQ(GpiQueryFonts(p.hps, QF_PUBLIC | QF_PRIVATE, "Nofont", &req, sizeof(FONTMETRICS), nullptr), 0);
    FONTMETRICS fm;
    // The fill pattern makes any write to the record visible, since an unknown face must leave the
    // buffer alone and only set req to 0.
    std::memset(&fm, 0x5A, sizeof fm);
    req = 1;
    EXPECT_EQ(GpiQueryFonts(p.hps, QF_PUBLIC | QF_PRIVATE, "Nofont", &req, sizeof(FONTMETRICS), &fm), 0);
    EXPECT_EQ(req, 0);
    EXPECT_EQ((unsigned char)fm.szFacename[0], 0x5A); // untouched
    // All faces: every default face is there besides Helv.
    req = 0;
    LONG all = GpiQueryFonts(p.hps, QF_PUBLIC | QF_PRIVATE, nullptr, &req, sizeof(FONTMETRICS), nullptr);
    for (const char* face : {"Tms Rmn", "Courier", "System Proportional"})
        EXPECT_GT(GpiQueryFonts(p.hps, QF_PUBLIC, face, &req, sizeof(FONTMETRICS), nullptr), 0) << face;
    EXPECT_GT(all, 4);
    // Only private fonts: none are loaded.
    EXPECT_EQ(GpiQueryFonts(p.hps, QF_PRIVATE, nullptr, &req, sizeof(FONTMETRICS), nullptr), 0);
    // A null handle and an empty set of option flags are errors, and are told apart from 0, which
    // means that no font qualified.
    EXPECT_EQ(GpiQueryFonts(0, QF_PUBLIC, nullptr, &req, sizeof(FONTMETRICS), nullptr), GPI_ALTERROR);
    EXPECT_EQ(GpiQueryFonts(p.hps, 0, nullptr, &req, sizeof(FONTMETRICS), nullptr), GPI_ALTERROR);
}

TEST(GpiQueryFonts, ShortRecordLengthIsTheStride)
{
    SurfacePS p(1, 1);
    // Two records of 100 bytes fill offsets 0..199. The last 100 bytes are a guard that must keep
    // 0xCD, which shows that the stride and not sizeof(FONTMETRICS) bounds each copy.
    std::vector<unsigned char> buf(300, 0xCD);
    LONG req = 2;
    ASSERT_EQ(GpiQueryFonts(p.hps, QF_PUBLIC, "Helv", &req, 100, (PFONTMETRICS)buf.data()), 2);
    // szFacename follows the 32-byte family name, hence offset 32, well inside the shortened
    // record.
    EXPECT_STREQ((const char*)buf.data() + 32, "Helv");       // szFacename of record 0
    EXPECT_STREQ((const char*)buf.data() + 100 + 32, "Helv"); // record 1 at the stride
    for (size_t i = 200; i < 300; ++i)
        ASSERT_EQ(buf[i], 0xCD) << i;
}

TEST(GpiCreateLogFont, MatchBoldAndIdentifiers)
{
    SurfacePS p(1, 1);
    ASSERT_EQ(selectHelv(p.hps, 101, 20, true), 101);
    FONTMETRICS m{};
    ASSERT_TRUE(GpiQueryFontMetrics(p.hps, sizeof m, &m));
    EXPECT_EQ(m.lMaxBaselineExt, 20);
    EXPECT_STREQ(m.szFacename, "Helv");
    EXPECT_TRUE(m.fsSelection & FM_SEL_BOLD);
    // Bold is wider than regular at the same height.
    LONG boldWidth = textWidth(p.hps, "Setup is initializing");
    ASSERT_EQ(selectHelv(p.hps, 102, 20, false), 102);
    EXPECT_GT(boldWidth, textWidth(p.hps, "Setup is initializing"));
    // An identifier in use, and out of range.
    FATTRS fa{};
    fa.usRecordLength = sizeof fa;
    std::strcpy(fa.szFacename, "Helv");
    // 101 is no longer the selected set but still exists, so creating it again is refused. Being
    // in use means being defined, not being selected.
    EXPECT_EQ(GpiCreateLogFont(p.hps, nullptr, 101, &fa), GPI_ERROR);
    EXPECT_EQ(GpiCreateLogFont(p.hps, nullptr, 255, &fa), GPI_ERROR);
    EXPECT_EQ(GpiCreateLogFont(p.hps, nullptr, 0, &fa), GPI_ERROR);
    // No such face: the identifier stands for the default font.
    std::strcpy(fa.szFacename, "Nofont");
    // FONT_DEFAULT is not a failure: the identifier is created all the same, only with the default
    // font behind it.
    EXPECT_EQ(GpiCreateLogFont(p.hps, nullptr, 103, &fa), FONT_DEFAULT);
    // A face asked for by name and height picks the nearest offered height.
    std::strcpy(fa.szFacename, "helv");
    // lMatch is still zero here, so name and height decide. 27 is one pel from 28 and seven from
    // 20, so 28 wins.
    fa.lMaxBaselineExt = 27;
    ASSERT_EQ(GpiCreateLogFont(p.hps, nullptr, 104, &fa), FONT_MATCH);
    ASSERT_TRUE(GpiSetCharSet(p.hps, 104));
    GpiQueryFontMetrics(p.hps, sizeof m, &m);
    EXPECT_EQ(m.lMaxBaselineExt, 28);
    // 150 was never created, so it cannot be selected.
    EXPECT_FALSE(GpiSetCharSet(p.hps, 150));
}

TEST(GpiSetCharSet, DefaultFontAndDeletingTheSelectedId)
{
    SurfacePS p(1, 1);
    FONTMETRICS def{};
    ASSERT_TRUE(GpiQueryFontMetrics(p.hps, sizeof def, &def));
    EXPECT_STREQ(def.szFacename, "System Proportional");
    EXPECT_EQ(def.lMaxBaselineExt, 16);
    ASSERT_EQ(selectHelv(p.hps, 7, 28), 7);
    FONTMETRICS m{};
    GpiQueryFontMetrics(p.hps, sizeof m, &m);
    EXPECT_EQ(m.lMaxBaselineExt, 28);
    // Deleting the identifier in use falls back to the default font.
    EXPECT_TRUE(GpiDeleteSetId(p.hps, 7));
    EXPECT_EQ(GpiQueryCharSet(p.hps), LCID_DEFAULT);
    GpiQueryFontMetrics(p.hps, sizeof m, &m);
    EXPECT_EQ(m.lMaxBaselineExt, 16);
    EXPECT_FALSE(GpiDeleteSetId(p.hps, 7));
    ASSERT_EQ(selectHelv(p.hps, 7, 13), 7); // the identifier is free again
    // The default set is selected first, so that LCID_ALL deletes identifiers of which none is in
    // use. Afterwards 7 is unknown again.
    EXPECT_TRUE(GpiSetCharSet(p.hps, LCID_DEFAULT));
    EXPECT_TRUE(GpiDeleteSetId(p.hps, LCID_ALL));
    EXPECT_FALSE(GpiSetCharSet(p.hps, 7));
}

TEST(GpiQueryTextBox, FourPointsAndWidthGrowsWithStringAndFont)
{
    SurfacePS p(1, 1);
    ASSERT_EQ(selectHelv(p.hps, 1, 16), 1);
    POINTL box[TXTBOX_COUNT];
    std::memset(box, 0x77, sizeof box);
    ASSERT_TRUE(GpiQueryTextBox(p.hps, 5, (PCH) "Setup", TXTBOX_COUNT, box));
    FONTMETRICS m{};
    GpiQueryFontMetrics(p.hps, sizeof m, &m);
    EXPECT_EQ(box[TXTBOX_TOPLEFT].x, 0);
    EXPECT_EQ(box[TXTBOX_BOTTOMLEFT].x, 0);
    // The box is relative to a baseline at y 0, so its top is the ascender and its bottom the
    // negated descender. Their difference is the line height, 16 for this font.
    EXPECT_EQ(box[TXTBOX_TOPLEFT].y, m.lMaxAscender);
    EXPECT_EQ(box[TXTBOX_BOTTOMLEFT].y, -m.lMaxDescender);
    EXPECT_EQ(box[TXTBOX_TOPRIGHT].y, m.lMaxAscender);
    EXPECT_EQ(box[TXTBOX_BOTTOMRIGHT].y, -m.lMaxDescender);
    EXPECT_EQ(box[TXTBOX_TOPRIGHT].x, box[TXTBOX_BOTTOMRIGHT].x);
    EXPECT_EQ(box[TXTBOX_CONCAT].x, box[TXTBOX_TOPRIGHT].x);
    EXPECT_EQ(box[TXTBOX_CONCAT].y, 0);
    EXPECT_EQ(box[TXTBOX_TOPRIGHT].y - box[TXTBOX_BOTTOMRIGHT].y, 16);
    // The left edge was just shown to be 0, so the right edge alone is the width.
    LONG w16 = box[TXTBOX_TOPRIGHT].x;
    // A loose lower bound of three pels a character on average, so the test does not hang on the
    // exact advance widths of the font.
    EXPECT_GT(w16, 5 * 3);
    EXPECT_LT(textWidth(p.hps, "Set"), w16);
    EXPECT_GT(textWidth(p.hps, "Setup!"), w16);
    EXPECT_EQ(textWidth(p.hps, ""), 0);
    ASSERT_EQ(selectHelv(p.hps, 2, 28), 2);
    EXPECT_GT(textWidth(p.hps, "Setup"), w16);
    ASSERT_EQ(selectHelv(p.hps, 3, 13), 3);
    EXPECT_LT(textWidth(p.hps, "Setup"), w16);
    // Fewer points asked: the rest stays as it was.
    POINTL two[3];
    // Every byte is set to 0x77, so an untouched coordinate reads 0x77777777. With a count of 2
    // the third point must keep that value.
    std::memset(two, 0x77, sizeof two);
    ASSERT_TRUE(GpiQueryTextBox(p.hps, 5, (PCH) "Setup", 2, two));
    EXPECT_EQ(two[2].x, 0x77777777);
}

TEST(WinDrawText, InkStaysInsideTheTextBoxAndFillsIt)
{
    for (LONG height : {13, 16, 20, 28})
    {
        SCOPED_TRACE(height);
        SurfacePS p(200, 60, 0xFFFFFF);
        ASSERT_EQ(selectHelv(p.hps, 1, height, true), 1);
        // The string mixes tall capitals, descenders and a bar, with broad letters at the end, so
        // its ink should come near all four edges of the line.
        const char* text = "HQgjy|W";
        LONG w = textWidth(p.hps, text);
        RECTL r{10, 5, 190, 50};
        ASSERT_EQ(WinDrawText(p.hps, -1, text, &r, CLR_BLACK, CLR_WHITE, 0), (LONG)std::strlen(text));
        RECTL ink = inkBox(p.surface, 0xFFFFFF);
        // Left-aligned at the top of the rectangle: the line is [top - height, top).
        EXPECT_GE(ink.xLeft, 10);
        // One pel is allowed past the measured width, for an edge that overhangs the last advance.
        EXPECT_LE(ink.xRight, 10 + w + 1);
        // With the top at 50 and a height of 13, the line is rows 37 to 49, and no ink may fall
        // below it.
        EXPECT_GE(ink.yBottom, 50 - height);
        EXPECT_LE(ink.yTop, 50);
        // The ink reaches close to both ends and both edges of the line.
        EXPECT_LE(ink.xLeft, 10 + 3);
        EXPECT_GE(ink.xRight, 10 + w - 3);
        EXPECT_LE(ink.yBottom, 50 - height + 3);
        // The gap allowed at the top grows with the font, because the ascender may include room
        // above the capitals: for height 20 the ink must reach at least 50 - 1 - 4 = 45.
        EXPECT_GE(ink.yTop, 50 - 1 - height / 5);
    }
}

TEST(WinDrawText, AntiAliasedOntoTheColoursAskedWithoutErasing)
{
    SurfacePS p(80, 30);
    ASSERT_EQ(selectHelv(p.hps, 1, 20), 1);
    // RGB mode is needed so that the colours in the drawing call are taken as values: blue text on
    // a red background.
    GpiCreateLogColorTable(p.hps, 0, LCOLF_RGB, 0, 0, (PLONG)nullptr);
    RECTL r{0, 0, 80, 30};
    WinDrawText(p.hps, 4, "Oslo", &r, 0x0000FF, 0xFF0000, 0);
    // Every pel falls into one of three groups: pure text colour, untouched sentinel, or a blend
    // at the glyph edges. All three must occur, and the sentinel must outnumber the others,
    // because nothing was erased.
    size_t full = 0, blended = 0, sentinel = 0;
    for (uint32_t v : p.surface.pels)
    {
        if (v == 0x0000FF)
            ++full;
        else if (v == kSentinel)
            ++sentinel;
        else
            ++blended;
        EXPECT_NE(v, 0xFF0000u); // the background colour is not painted
    }
    EXPECT_GT(full, 0u);
    EXPECT_GT(blended, 0u);
    EXPECT_GT(sentinel, full + blended);
}

TEST(WinDrawText, CentringShiftsByHalfTheSpareRoom)
{
    SurfacePS a(120, 40, 0xFFFFFF), b(120, 40, 0xFFFFFF);
    ASSERT_EQ(selectHelv(a.hps, 1, 16), 1);
    ASSERT_EQ(selectHelv(b.hps, 1, 16), 1);
    LONG w = textWidth(a.hps, "Please");
    // The rectangle is 100 wide and 35 high, which is where the constants below come from.
    RECTL r{3, 2, 103, 37};
    WinDrawText(a.hps, -1, "Please", &r, CLR_BLACK, CLR_WHITE, 0);
    RECTL r2 = r;
    WinDrawText(b.hps, -1, "Please", &r2, CLR_BLACK, CLR_WHITE, DT_CENTER | DT_VCENTER);
    RECTL ia = inkBox(a.surface, 0xFFFFFF), ib = inkBox(b.surface, 0xFFFFFF);
    // Comparing the ink of two drawings cancels the glyphs' own side gaps, so the shift is exactly
    // the alignment offset.
    EXPECT_EQ(ib.xLeft - ia.xLeft, (100 - w) / 2);
    // Centring rounds down: 35 - 16 leaves 19 spare rows, and half of that is 9.
    EXPECT_EQ(ia.yTop - ib.yTop, (35 - 16) / 2);
    // Right and bottom alignment.
    SurfacePS c(120, 40, 0xFFFFFF);
    ASSERT_EQ(selectHelv(c.hps, 1, 16), 1);
    WinDrawText(c.hps, -1, "Please", &r2, CLR_BLACK, CLR_WHITE, DT_RIGHT | DT_BOTTOM);
    RECTL ic = inkBox(c.surface, 0xFFFFFF);
    // Right and bottom alignment use all of the spare room, so the shifts are 100 - w and 19, not
    // halved.
    EXPECT_EQ(ic.xLeft - ia.xLeft, 100 - w);
    EXPECT_EQ(ia.yTop - ic.yTop, 35 - 16);
}

TEST(WinDrawText, EraseRectQueryExtentAndClipping)
{
    SurfacePS p(60, 30);
    ASSERT_EQ(selectHelv(p.hps, 1, 16), 1);
    RECTL r{5, 5, 25, 25};
    // Ten wide letters cannot fit in 20 pels, so the same call tests both the erasing of the
    // rectangle and the clipping at its right edge.
    WinDrawText(p.hps, -1, "WWWWWWWWWW", &r, CLR_BLACK, CLR_YELLOW, DT_ERASERECT);
    EXPECT_EQ(pel(p.surface, 24, 5), 0xFFFF00u); // erased corner
    EXPECT_EQ(pel(p.surface, 4, 5), kSentinel);
    // Text wider than the rectangle is cut at its edge.
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 25; x < 60; ++x)
            ASSERT_EQ(pel(p.surface, x, y), kSentinel) << x << "," << y;
    RECTL q{5, 5, 200, 25};
    LONG w = textWidth(p.hps, "Hi");
    // With DT_QUERYEXTENT the rectangle is overwritten by the box the text would take, alignment
    // included. The spare room is halved from the original width of 195, and without a vertical
    // flag the box hangs from the top, from 25 down to 9.
    EXPECT_EQ(WinDrawText(p.hps, 2, "Hi", &q, CLR_BLACK, CLR_WHITE, DT_QUERYEXTENT | DT_CENTER), 2);
    EXPECT_EQ(q.xRight - q.xLeft, w);
    EXPECT_EQ(q.xLeft, 5 + (195 - w) / 2);
    EXPECT_EQ(q.yTop, 25);
    EXPECT_EQ(q.yBottom, 25 - 16);
    // Of the negative lengths used here, -1 asks for the string's own length, while -2 is refused
    // with 0.
    EXPECT_EQ(WinDrawText(p.hps, -2, "Hi", &q, CLR_BLACK, CLR_WHITE, 0), 0);
    EXPECT_EQ(WinDrawText(p.hps, 2, "Hi", &q, 0x00ABCDEF, CLR_WHITE, 0), 0); // no such index
}

TEST(WinDrawText, MnemonicHidesTheTildeAndUnderlinesTheNextCharacter)
{
    SurfacePS plain(80, 30, 0xFFFFFF), marked(80, 30, 0xFFFFFF);
    ASSERT_EQ(selectHelv(plain.hps, 1, 20), 1);
    ASSERT_EQ(selectHelv(marked.hps, 1, 20), 1);
    FONTMETRICS m{};
    GpiQueryFontMetrics(plain.hps, sizeof m, &m);
    RECTL r{0, 0, 80, 30};
    WinDrawText(plain.hps, -1, "File", &r, CLR_BLACK, CLR_WHITE, DT_MNEMONIC);
    // The result counts bytes taken from the string, not characters drawn: the hidden tilde is
    // included, so 5 and not 4.
    EXPECT_EQ(WinDrawText(marked.hps, -1, "~File", &r, CLR_BLACK, CLR_WHITE, DT_MNEMONIC), 5);
    LONG fWidth = textWidth(plain.hps, "F");
    // The line hangs from the top of the rectangle at 30, so its baseline is one ascender lower.
    // Rows below that can differ only by the underline.
    LONG baseline = 30 - m.lMaxAscender;
    size_t differing = 0;
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 80; ++x)
            if (pel(plain.surface, x, y) != pel(marked.surface, x, y))
            {
                ++differing;
                // The two drawings may differ only in black pels under the F, which also proves
                // that the hidden tilde does not shift the letters.
                EXPECT_LT(y, baseline) << x << "," << y;
                EXPECT_LT(x, fWidth) << x << "," << y;
                EXPECT_EQ(pel(marked.surface, x, y), 0u);
            }
    // The underline should span nearly the whole advance of the F, and two pels of slack are
    // allowed.
    EXPECT_GE(differing, (size_t)fWidth - 2);
    // "~~" is one visible tilde, as wide as a tilde drawn without the flag.
    SurfacePS twice(80, 30, 0xFFFFFF), once(80, 30, 0xFFFFFF);
    ASSERT_EQ(selectHelv(twice.hps, 1, 20), 1);
    ASSERT_EQ(selectHelv(once.hps, 1, 20), 1);
    // Four bytes are used although three characters appear, since the doubled tilde draws one.
    EXPECT_EQ(WinDrawText(twice.hps, -1, "a~~b", &r, CLR_BLACK, CLR_WHITE, DT_MNEMONIC), 4);
    WinDrawText(once.hps, -1, "a~b", &r, CLR_BLACK, CLR_WHITE, 0);
    EXPECT_EQ(twice.surface.pels, once.surface.pels);
    // Without the flag the tilde is just a character.
    SurfacePS literal(80, 30, 0xFFFFFF);
    ASSERT_EQ(selectHelv(literal.hps, 1, 20), 1);
    WinDrawText(literal.hps, -1, "~File", &r, CLR_BLACK, CLR_WHITE, 0);
    // Drawn as a character, the tilde pushes the word to the right, so the ink ends further out.
    EXPECT_GT(inkBox(literal.surface, 0xFFFFFF).xRight, inkBox(plain.surface, 0xFFFFFF).xRight);
}

TEST(WinDrawText, WordBreakDrawsTheWordsThatFitAndCountsThem)
{
    SurfacePS p(400, 40, 0xFFFFFF);
    ASSERT_EQ(selectHelv(p.hps, 1, 16), 1);
    const char* text = "alpha beta gamma";
    LONG fits = textWidth(p.hps, "alpha beta");
    RECTL r{0, 0, fits + 2, 40};
    // Checks the premise of the test: the third word must really not fit, or the break would never
    // happen.
    ASSERT_LT(fits + 2, textWidth(p.hps, "alpha beta gamma"));
    LONG n = WinDrawText(p.hps, -1, text, &r, CLR_BLACK, CLR_WHITE, DT_WORDBREAK);
    EXPECT_EQ(n, 11); // "alpha beta " with the blank that ends the line
    EXPECT_LE(inkBox(p.surface, 0xFFFFFF).xRight, fits + 1);
    // Drawing goes on from text + n, the way a caller lays out a paragraph line by line. The blank
    // was already counted, so the rest is just the five letters of "gamma".
    EXPECT_EQ(WinDrawText(p.hps, -1, text + n, &r, CLR_BLACK, CLR_WHITE, DT_WORDBREAK), 5);
    // A word wider than the line is cut between characters, never at none.
    RECTL narrow{0, 0, 12, 40};
    LONG k = WinDrawText(p.hps, -1, "Wonderful", &narrow, CLR_BLACK, CLR_WHITE, DT_WORDBREAK);
    EXPECT_GE(k, 1);
    EXPECT_LT(k, 9);
    // Even a line of no width takes one character. A result of 0 would leave a caller that
    // advances by n looping for ever.
    RECTL none{0, 0, 0, 40};
    EXPECT_EQ(WinDrawText(p.hps, -1, "Wonderful", &none, CLR_BLACK, CLR_WHITE, DT_WORDBREAK), 1);
    // A line end ends the line, with or without word breaks.
    RECTL wide{0, 0, 400, 40};
    // The line end is counted with its line: two letters plus CR and LF make 4, and two letters
    // plus LF make 3.
    EXPECT_EQ(WinDrawText(p.hps, -1, "ab\r\ncd", &wide, CLR_BLACK, CLR_WHITE, DT_WORDBREAK), 4);
    EXPECT_EQ(WinDrawText(p.hps, -1, "ab\ncd", &wide, CLR_BLACK, CLR_WHITE, 0), 3);
    EXPECT_EQ(WinDrawText(p.hps, -1, "", &wide, CLR_BLACK, CLR_WHITE, DT_WORDBREAK), 0);
}

TEST(GpiCharStringAt, DrawsAtTheBaselineAndMovesToTheConcatPoint)
{
    SurfacePS p(100, 40, 0xFFFFFF);
    ASSERT_EQ(selectHelv(p.hps, 1, 20), 1);
    FONTMETRICS m{};
    GpiQueryFontMetrics(p.hps, sizeof m, &m);
    POINTL at{10, 15};
    LONG w = textWidth(p.hps, "Tx");
    ASSERT_EQ(GpiCharStringAt(p.hps, &at, 2, (PCH) "Tx"), GPI_OK);
    POINTL cur;
    GpiQueryCurrentPosition(p.hps, &cur);
    // Drawing moves the current position by the advance width along the baseline, so the next
    // GpiCharString carries on where this one ended.
    EXPECT_EQ(cur.x, 10 + w);
    EXPECT_EQ(cur.y, 15);
    RECTL ink = inkBox(p.surface, 0xFFFFFF);
    EXPECT_GE(ink.yBottom, 15 - m.lMaxDescender);
    EXPECT_LE(ink.yTop, 15 + m.lMaxAscender);
    EXPECT_GE(ink.yBottom, 15); // "Tx" has no descender
    // With an overpainting background mix the character box is filled.
    GpiSetBackColor(p.hps, CLR_GREEN);
    GpiSetBackMix(p.hps, BM_OVERPAINT);
    // A blank has no ink, so what shows is the background box alone, starting at x 10 + w. Its
    // rows run from the baseline minus the descender up to, but not including, the baseline plus
    // the ascender.
    ASSERT_EQ(GpiCharString(p.hps, 1, (PCH) " "), GPI_OK);
    EXPECT_EQ(pel(p.surface, 10 + w, 15 - m.lMaxDescender), 0x00FF00u);
    EXPECT_EQ(pel(p.surface, 10 + w, 15 + m.lMaxAscender - 1), 0x00FF00u);
    EXPECT_EQ(pel(p.surface, 10 + w, 15 + m.lMaxAscender), 0xFFFFFFu);
}

TEST(FontForPresParam, PointSizesMapToOfferedHeights)
{
    // The presentation parameter string, and the face and line height in pels that it must resolve
    // to.
    struct Case
    {
        const char* pp;
        const char* face;
        LONG height;
    };
    const Case cases[] = {
        {"8.Helv", "Helv", 13},   {"10.Helv", "Helv", 16}, {"12.Helv", "Helv", 20},
        {"18.Helv", "Helv", 28},  {"12.", "System Proportional", 20}, {"", "System Proportional", 16},
        {"10.Nofont", "System Proportional", 16}, {"8.helv", "Helv", 13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pp);
        FATTRS fa;
        FONTMETRICS fm;
        // Filling the structure with 0x33 makes sure the fields checked below were really set by
        // the call and do not just happen to hold zeros.
        std::memset(&fa, 0x33, sizeof fa);
        ASSERT_TRUE(os2host::fontForPresParam(c.pp, &fa, &fm));
        EXPECT_STREQ(fm.szFacename, c.face);
        EXPECT_EQ(fm.lMaxBaselineExt, c.height);
        EXPECT_EQ(fa.usRecordLength, sizeof(FATTRS));
        EXPECT_EQ(fa.lMaxBaselineExt, c.height);
        // The record number ties the attributes to one catalogue entry, so creating a font from
        // them must give FONT_MATCH and not the default.
        EXPECT_EQ(fa.lMatch, fm.lMatch);
        // What it gives selects that very font.
        SurfacePS p(1, 1);
        ASSERT_EQ(GpiCreateLogFont(p.hps, nullptr, 1, &fa), FONT_MATCH);
        GpiSetCharSet(p.hps, 1);
        FONTMETRICS got{};
        GpiQueryFontMetrics(p.hps, sizeof got, &got);
        EXPECT_EQ(got.lMaxBaselineExt, c.height);
    }
    FATTRS fa;
    // The point size must be a number followed by a dot, so both a non-numeric size and a bare
    // face name are refused. An empty string, by contrast, is accepted above and gives the default
    // font.
    EXPECT_FALSE(os2host::fontForPresParam("x.Helv", &fa, nullptr));
    EXPECT_FALSE(os2host::fontForPresParam("Helv", &fa, nullptr));
    // A value with its terminating zero, as a presentation parameter holds it.
    ASSERT_TRUE(os2host::fontForPresParam(std::string_view("8.Helv\0", 7), &fa, nullptr));
    // The explicit length of 7 takes in the zero after the six characters, since a view made from
    // the literal alone would stop before it. That zero must not become part of the face name.
    EXPECT_EQ(fa.lMaxBaselineExt, 13);
}
