// Presentation spaces, colours and the rasteriser, call by call on tiny
// surfaces whose untouched pels keep a sentinel value.
#include "gpi_test_util.h"

using namespace gpitest;

namespace
{

// Pairs an index with the 0xRRGGBB value that GpiQueryRGBColor must return for it, red in the high
// byte as in CLR_RED giving 0xFF0000.
struct ColorCase
{
    LONG index;
    LONG rgb;
};

} // namespace

TEST(GpiColor, DefaultTableMapsIndicesToTheirColours)
{
    SurfacePS p(1, 1);
    const ColorCase cases[] = {
        {CLR_WHITE, 0xFFFFFF}, {CLR_BLACK, 0x000000}, {CLR_BACKGROUND, 0xFFFFFF}, {CLR_BLUE, 0x0000FF},
        {CLR_RED, 0xFF0000},   {CLR_PINK, 0xFF00FF},  {CLR_GREEN, 0x00FF00},      {CLR_CYAN, 0x00FFFF},
        {CLR_YELLOW, 0xFFFF00}, {CLR_NEUTRAL, 0x000000}, {CLR_DARKGRAY, 0x808080}, {CLR_DARKBLUE, 0x000080},
        {CLR_DARKRED, 0x800000}, {CLR_DARKPINK, 0x800080}, {CLR_DARKGREEN, 0x008000}, {CLR_DARKCYAN, 0x008080},
        {CLR_BROWN, 0x808000}, {CLR_PALEGRAY, 0xCCCCCC},
    };
    for (const ColorCase& c : cases)
    {
        EXPECT_EQ(GpiQueryRGBColor(p.hps, 0, c.index), c.rgb) << "index " << c.index;
        // Colours that only one entry has lead back to it.
        if (c.index > 0 && c.index != CLR_NEUTRAL)
        {
            // The guard skips shared colours, for which a reverse lookup has no single right
            // answer: 0x000000 stands for both CLR_BLACK and CLR_NEUTRAL, and 0xFFFFFF for both
            // CLR_WHITE and CLR_BACKGROUND.
            EXPECT_EQ(GpiQueryColorIndex(p.hps, 0, c.rgb), c.index);
        }
    }
    // Any other colour gives the nearest entry.
    EXPECT_EQ(GpiQueryColorIndex(p.hps, 0, 0x00F00010), CLR_RED);
    // The table ends at CLR_PALEGRAY, index 15, so 16 is the first index past it. The null handle
    // on the next line gives the same error value.
    EXPECT_EQ(GpiQueryRGBColor(p.hps, 0, 16), GPI_ALTERROR);
    EXPECT_EQ(GpiQueryRGBColor(0, 0, CLR_BLACK), GPI_ALTERROR);
}

TEST(GpiColor, RgbModeTakesIndicesAsColoursButKeepsTheSpecials)
{
    SurfacePS p(1, 1);
    // No table is passed: LCOLF_RGB only changes how later colour arguments are read, from table
    // indices to 0xRRGGBB values.
    ASSERT_TRUE(GpiCreateLogColorTable(p.hps, 0, LCOLF_RGB, 0, 0, (PLONG)nullptr));
    EXPECT_EQ(GpiQueryColorIndex(p.hps, 0, 0x00A1B2C3), 0x00A1B2C3);
    EXPECT_EQ(GpiQueryRGBColor(p.hps, 0, 0x00A1B2C3), 0x00A1B2C3);
    EXPECT_EQ(GpiQueryRGBColor(p.hps, 0, CLR_BLACK), 0x000000);
    EXPECT_EQ(GpiQueryRGBColor(p.hps, 0, CLR_WHITE), 0xFFFFFF);
    // Index 7 is now a colour value, not the neutral colour of the table.
    EXPECT_EQ(GpiQueryRGBColor(p.hps, 0, CLR_NEUTRAL), 7);
    // 0x01000000 is one more than the largest 24-bit colour, 0xFFFFFF, so even RGB mode must
    // refuse it.
    EXPECT_EQ(GpiQueryColorIndex(p.hps, 0, 0x01000000), GPI_ALTERROR);
    // Back to the default table.
    ASSERT_TRUE(GpiCreateLogColorTable(p.hps, LCOL_RESET, LCOLF_DEFAULT, 0, 0, (PLONG)nullptr));
    EXPECT_EQ(GpiQueryRGBColor(p.hps, 0, CLR_NEUTRAL), 0);
}

TEST(GpiColor, ConsecutiveTableEntriesReplaceIndices)
{
    SurfacePS p(1, 1);
    const LONG table[] = {0x112233, 0x445566};
    // Start 20 and count 2 put table[0] at index 20 and table[1] at index 21.
    ASSERT_TRUE(GpiCreateLogColorTable(p.hps, 0, LCOLF_CONSECRGB, 20, 2, table));
    EXPECT_EQ(GpiQueryRGBColor(p.hps, 0, 20), 0x112233);
    EXPECT_EQ(GpiQueryRGBColor(p.hps, 0, 21), 0x445566);
    EXPECT_EQ(GpiQueryColorIndex(p.hps, 0, 0x445566), 21);
    // Entries outside the loaded range keep their default colours, so loading a few does not wipe
    // the rest.
    EXPECT_EQ(GpiQueryRGBColor(p.hps, 0, CLR_RED), 0xFF0000);
    EXPECT_FALSE(GpiCreateLogColorTable(p.hps, 0, 99, 0, 0, (PLONG)nullptr));
}

TEST(WinFillRect, FillsExactlyTheRectangleInAnRgbColour)
{
    SurfacePS p(8, 6);
    ASSERT_TRUE(GpiCreateLogColorTable(p.hps, 0, LCOLF_RGB, 0, 0, (PLONG)nullptr));
    RECTL r{2, 1, 5, 3}; // right and top are outside the rectangle
    LONG idx = GpiQueryColorIndex(p.hps, 0, 0x00FF8000);
    ASSERT_TRUE(WinFillRect(p.hps, &r, idx));
    // The whole surface is scanned, not just the rectangle, so a fill that spills by one row or
    // column is caught. Only x 2..4 and y 1..2, six pels, may change.
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 8; ++x)
        {
            bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(pel(p.surface, x, y), in ? 0xFF8000u : kSentinel) << x << "," << y;
        }
    // The first point is the lowest pel inside r, the second its excluded corner. In RGB mode
    // GpiQueryPel gives the stored colour itself, so the sentinel can be compared directly.
    POINTL inside{2, 1}, outside{5, 3};
    EXPECT_EQ(GpiQueryPel(p.hps, &inside), 0x00FF8000);
    EXPECT_EQ(GpiQueryPel(p.hps, &outside), (LONG)kSentinel);
}

TEST(WinFillRect, IndexModeColourAndBadColour)
{
    SurfacePS p(3, 3);
    RECTL r{0, 0, 3, 3};
    ASSERT_TRUE(WinFillRect(p.hps, &r, CLR_DARKCYAN));
    EXPECT_EQ(pel(p.surface, 1, 1), 0x008080u);
    // In index mode 0x00123456 is refused and not taken as a colour. The pel check that follows
    // shows that the failed call drew nothing over the earlier fill.
    EXPECT_FALSE(WinFillRect(p.hps, &r, 0x00123456)); // not an index of the table
    EXPECT_EQ(pel(p.surface, 1, 1), 0x008080u);
    EXPECT_FALSE(WinFillRect(p.hps, (PRECTL)nullptr, CLR_RED));
    EXPECT_FALSE(WinFillRect(0, &r, CLR_RED));
}

TEST(SurfacePS, OriginAndClipPlaceAndBoundDrawing)
{
    os2host::Surface s = makeSurface(10, 10);
    // A child window at (3,2) of its top-level window, visible only in
    // surface columns 3..5 and rows 2..6.
    HPS hps = os2host::createSurfacePS(0, &s, 77, POINTL{3, 2}, RECTL{3, 2, 6, 7});
    ASSERT_NE(hps, 0u);
    EXPECT_EQ(os2host::windowOfPS(hps), 77u);
    // Origin (3,2) turns this into surface x -2..102 and y -3..2. The clip then leaves x 3..5 and
    // the single row y 2.
    RECTL r{-5, -5, 100, 1}; // window rows below 1 only
    ASSERT_TRUE(WinFillRect(hps, &r, CLR_RED));
    for (LONG y = 0; y < 10; ++y)
        for (LONG x = 0; x < 10; ++x)
        {
            bool in = x >= 3 && x < 6 && y == 2;
            EXPECT_EQ(pel(s, x, y), in ? 0xFF0000u : kSentinel) << x << "," << y;
        }
    // The dirty rectangle covers only what was really painted after clipping, and its right and
    // top are exclusive like those of other rectangles: columns 3..5, row 2.
    EXPECT_EQ(s.dirty.xLeft, 3);
    EXPECT_EQ(s.dirty.yBottom, 2);
    EXPECT_EQ(s.dirty.xRight, 6);
    EXPECT_EQ(s.dirty.yTop, 3);
    // New geometry: the same call lands elsewhere.
    os2host::setSurfacePSGeometry(hps, POINTL{0, 5}, RECTL{0, 0, 10, 10});
    // With origin (0,5) the unchanged r covers surface rows 0..5, since its top of 1 becomes 6 and
    // is excluded. That is why row 5 is blue and row 6 keeps the sentinel.
    ASSERT_TRUE(WinFillRect(hps, &r, CLR_BLUE));
    EXPECT_EQ(pel(s, 0, 5), 0x0000FFu);
    EXPECT_EQ(pel(s, 9, 5), 0x0000FFu);
    EXPECT_EQ(pel(s, 0, 6), kSentinel);
    // Destroying the PS ends the handle but not the surface, which belongs to the test. After it,
    // drawing through the old handle fails and the window lookup gives 0.
    os2host::destroySurfacePS(hps);
    EXPECT_FALSE(WinFillRect(hps, &r, CLR_BLUE));
    EXPECT_EQ(os2host::windowOfPS(hps), 0u);
}

TEST(GpiErase, ClearsTheDrawingAreaToWhiteEvenInRgbMode)
{
    os2host::Surface s = makeSurface(4, 4);
    HPS hps = os2host::createSurfacePS(0, &s, 0, POINTL{0, 0}, RECTL{1, 1, 3, 3});
    ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, (PLONG)nullptr));
    // Read as an RGB value, a background index of 0 would paint black, so the erase has to give
    // white whatever the colour mode. It is also held to the clip, which admits only the four pels
    // x 1..2, y 1..2.
    ASSERT_TRUE(GpiErase(hps));
    EXPECT_EQ(pel(s, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(pel(s, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(pel(s, 0, 0), kSentinel);
    EXPECT_EQ(pel(s, 3, 3), kSentinel);
    os2host::destroySurfacePS(hps);
}

TEST(GpiSavePS, RestoreBringsBackColoursModeAndFont)
{
    SurfacePS p(2, 2);
    ASSERT_TRUE(GpiSetColor(p.hps, CLR_RED));
    // Level 1 holds red, index mode and the default font. The lines below change all three before
    // the next save, so each restore has something to prove.
    LONG level = GpiSavePS(p.hps);
    ASSERT_EQ(level, 1);
    ASSERT_TRUE(GpiCreateLogColorTable(p.hps, 0, LCOLF_RGB, 0, 0, (PLONG)nullptr));
    ASSERT_TRUE(GpiSetColor(p.hps, 0x00ABCDEF));
    FATTRS fa{};
    fa.usRecordLength = sizeof fa;
    std::strcpy(fa.szFacename, "Helv");
    fa.lMaxBaselineExt = 20;
    ASSERT_EQ(GpiCreateLogFont(p.hps, nullptr, 5, &fa), FONT_MATCH);
    ASSERT_TRUE(GpiSetCharSet(p.hps, 5));
    // Level 2 holds RGB mode, colour 0x00ABCDEF and character set 5. The return value is the new
    // depth of the stack.
    EXPECT_EQ(GpiSavePS(p.hps), 2);
    ASSERT_TRUE(GpiSetColor(p.hps, 0x000001));
    // A negative argument counts back from the newest save, while the positive 1 used further down
    // names a level outright. Restoring a level also removes it from the stack, which is why the
    // last -1 has nothing to go back to.
    ASSERT_TRUE(GpiRestorePS(p.hps, -1)); // back to level 2
    EXPECT_EQ(GpiQueryColor(p.hps), 0x00ABCDEF);
    EXPECT_EQ(GpiQueryCharSet(p.hps), 5);
    ASSERT_TRUE(GpiRestorePS(p.hps, 1));
    EXPECT_EQ(GpiQueryColor(p.hps), CLR_RED);
    EXPECT_EQ(GpiQueryCharSet(p.hps), LCID_DEFAULT);
    EXPECT_EQ(GpiQueryRGBColor(p.hps, 0, CLR_NEUTRAL), 0); // index mode again
    EXPECT_FALSE(GpiRestorePS(p.hps, -1)); // nothing saved any more
    // Zero is neither a level nor a step back, so it is refused.
    EXPECT_FALSE(GpiRestorePS(p.hps, 0));
}

TEST(GpiAttributes, RefuseValuesTheyCannotMean)
{
    SurfacePS p(1, 1);
    EXPECT_FALSE(GpiSetColor(p.hps, 0x00FFFFFF)); // index mode: no such index
    EXPECT_TRUE(GpiSetColor(p.hps, CLR_DEFAULT));
    EXPECT_FALSE(GpiSetMix(p.hps, 99));
    EXPECT_TRUE(GpiSetMix(p.hps, FM_XOR));
    EXPECT_EQ(GpiQueryMix(p.hps), FM_XOR);
    EXPECT_TRUE(GpiSetBackMix(p.hps, BM_OVERPAINT));
    // A mix refused for the background leaves the earlier one in force, as the query after it
    // checks.
    EXPECT_FALSE(GpiSetBackMix(p.hps, FM_XOR));
    EXPECT_EQ(GpiQueryBackMix(p.hps), BM_OVERPAINT);
}

TEST(GpiLines, LineAndBoxesHitTheirPels)
{
    SurfacePS p(8, 8);
    ASSERT_TRUE(GpiSetColor(p.hps, CLR_BLUE));
    POINTL a{1, 1}, b{6, 1};
    ASSERT_TRUE(GpiMove(p.hps, &a));
    // Both end points are drawn, so the line from x 1 to x 6 covers six pels. It also moves the
    // current position to its end, which the query below reads.
    ASSERT_EQ(GpiLine(p.hps, &b), GPI_OK);
    for (LONG x = 0; x < 8; ++x)
        EXPECT_EQ(pel(p.surface, x, 1), x >= 1 && x <= 6 ? 0x0000FFu : kSentinel) << x;
    POINTL cur;
    ASSERT_TRUE(GpiQueryCurrentPosition(p.hps, &cur));
    EXPECT_EQ(cur.x, 6);
    // Diagonal: both ends drawn, one pel per column.
    POINTL c{0, 7}, d{7, 0};
    // This diagonal crosses the blue line at (6,1) and repaints that pel, so the check of row 1
    // has to come before it.
    GpiMove(p.hps, &c);
    GpiSetColor(p.hps, CLR_RED);
    GpiLine(p.hps, &d);
    for (LONG x = 0; x < 8; ++x)
        EXPECT_EQ(pel(p.surface, x, 7 - x), 0xFF0000u) << x;
    // An outlined box: the border only.
    SurfacePS q(6, 6);
    GpiSetColor(q.hps, CLR_GREEN);
    POINTL from{1, 1}, to{4, 4};
    GpiMove(q.hps, &from);
    // The box runs from the current position to the given corner, and both corners belong to it,
    // unlike the right and top of a RECTL. Here that is x and y 1..4: twelve border pels around
    // four inner ones.
    ASSERT_EQ(GpiBox(q.hps, DRO_OUTLINE, &to, 0, 0), GPI_OK);
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 6; ++x)
        {
            bool inBox = x >= 1 && x <= 4 && y >= 1 && y <= 4;
            bool border = inBox && (x == 1 || x == 4 || y == 1 || y == 4);
            EXPECT_EQ(pel(q.surface, x, y), border ? 0x00FF00u : kSentinel) << x << "," << y;
        }
    // No GpiMove comes before this call, so it relies on GpiBox leaving the current position at
    // (1,1). Had it moved to (4,4), the box would be a single pel and (2,2) would stay untouched.
    ASSERT_EQ(GpiBox(q.hps, DRO_FILL, &to, 0, 0), GPI_OK);
    EXPECT_EQ(pel(q.surface, 2, 2), 0x00FF00u);
    EXPECT_EQ(GpiBox(q.hps, 0, &to, 0, 0), GPI_ERROR);
}

TEST(GpiLines, FarAwayLinesAreClippedQuickly)
{
    SurfacePS p(4, 4);
    // The span is 4,000,000,000 pels, more than a signed 32-bit difference can hold and far too
    // many to step through one by one. Clipping has to come before the walk, with wider
    // arithmetic.
    POINTL a{-2000000000, 2}, b{2000000000, 2};
    GpiMove(p.hps, &a);
    ASSERT_EQ(GpiLine(p.hps, &b), GPI_OK);
    // No colour was set, so the line comes out in the default colour, which is black here.
    EXPECT_EQ(pel(p.surface, 0, 2), 0u);
    EXPECT_EQ(pel(p.surface, 3, 2), 0u);
    // Both ends satisfy y = x - 1, so the line enters the surface at (1,0). Rounding errors over
    // such a distance would move it off that pel.
    POINTL c{-2000000000, -2000000001}, d{2000000000, 1999999999};
    GpiMove(p.hps, &c);
    GpiSetColor(p.hps, CLR_RED);
    ASSERT_EQ(GpiLine(p.hps, &d), GPI_OK); // passes through the surface's diagonal
    EXPECT_EQ(pel(p.surface, 1, 0), 0xFF0000u);
}

TEST(GpiMix, XorInvertsAndLeaveAloneKeeps)
{
    SurfacePS p(2, 1, 0x00F0F0F0);
    GpiSetColor(p.hps, CLR_WHITE);
    GpiSetMix(p.hps, FM_XOR);
    POINTL a{0, 0};
    GpiSetPel(p.hps, &a);
    // White XOR 0xF0F0F0 is 0x0F0F0F, and the unused top byte stays zero.
    EXPECT_EQ(pel(p.surface, 0, 0), 0x000F0F0Fu);
    GpiSetMix(p.hps, FM_LEAVEALONE);
    POINTL b{1, 0};
    GpiSetPel(p.hps, &b);
    EXPECT_EQ(pel(p.surface, 1, 0), 0x00F0F0F0u);
}

TEST(WinDrawBorder, FrameOfTheGivenWidthsAndInterior)
{
    SurfacePS p(7, 6);
    // With right 6 and top 5 excluded, the one-pel frame lies on columns 1 and 5 and rows 1 and 4.
    // The interior is x 2..4, y 2..3.
    RECTL r{1, 1, 6, 5};
    ASSERT_TRUE(WinDrawBorder(p.hps, &r, 1, 1, CLR_BLACK, CLR_YELLOW, DB_INTERIOR));
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 7; ++x)
        {
            bool in = x >= 1 && x < 6 && y >= 1 && y < 5;
            bool edge = in && (x == 1 || x == 5 || y == 1 || y == 4);
            uint32_t want = !in ? kSentinel : edge ? 0u : 0xFFFF00u;
            EXPECT_EQ(pel(p.surface, x, y), want) << x << "," << y;
        }
    SurfacePS q(4, 4);
    RECTL all{0, 0, 4, 4};
    // Both colours passed are black, yet the edges come out white and dark gray: DB_RAISED uses
    // its own pair. Without DB_INTERIOR the middle is not painted.
    ASSERT_TRUE(WinDrawBorder(q.hps, &all, 1, 1, CLR_BLACK, CLR_BLACK, DB_RAISED));
    EXPECT_EQ(pel(q.surface, 0, 3), 0xFFFFFFu); // top-left light
    EXPECT_EQ(pel(q.surface, 3, 0), 0x808080u); // bottom-right dark
    EXPECT_EQ(pel(q.surface, 1, 1), kSentinel);
}

TEST(MemoryDC, OpenCreateAssociateDestroyClose)
{
    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    ASSERT_NE(hdc, 0u);
    SIZEL size{0, 0};
    HPS hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    ASSERT_NE(hps, 0u);
    // A device context takes one PS at a time.
    EXPECT_EQ(GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC), 0u);
    // The device context is detached before the PS is destroyed and is closed last. Repeating
    // either of the last two calls must fail, because the handle has gone stale.
    EXPECT_TRUE(GpiAssociate(hps, 0));
    EXPECT_TRUE(GpiDestroyPS(hps));
    EXPECT_FALSE(GpiDestroyPS(hps));
    EXPECT_EQ(DevCloseDC(hdc), (HMF)DEV_OK);
    EXPECT_EQ(DevCloseDC(hdc), (HMF)DEV_ERROR);
    EXPECT_EQ(DevOpenDC(0, OD_QUEUED, "*", 0, nullptr, 0), 0u);
    // Handles of one kind are not taken for another.
    EXPECT_FALSE(GpiDestroyPS(hdc));
}

TEST(MemoryDC, DrawingIntoASelectedBitmap)
{
    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    SIZEL size{0, 0};
    HPS hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    BITMAPINFOHEADER2 h{};
    h.cbFix = sizeof h;
    h.cx = 3;
    h.cy = 2;
    h.cPlanes = 1;
    h.cBitCount = 24;
    HBITMAP hbm = GpiCreateBitmap(hps, &h, 0, nullptr, nullptr);
    ASSERT_NE(hbm, 0u);
    // The return value is the bitmap that was selected before, so 0 means none. The later call
    // with 0 deselects and hands hbm back, and only then can it be deleted.
    EXPECT_EQ(GpiSetBitmap(hps, hbm), 0u);
    RECTL r{1, 1, 3, 2};
    ASSERT_TRUE(WinFillRect(hps, &r, CLR_RED));
    EXPECT_FALSE(GpiDeleteBitmap(hbm)); // still selected
    // Read it back as 24-bit rows.
    BITMAPINFO2 bi{};
    bi.cbFix = 64;
    bi.cBitCount = 24;
    bi.cPlanes = 1;
    // Three pels of three bytes make 9, and rows are padded to a multiple of four, hence 12. The
    // 0xEE fill tells a padding byte written as zero from one never written.
    uint8_t rows[2][12];
    std::memset(rows, 0xEE, sizeof rows);
    ASSERT_EQ(GpiQueryBitmapBits(hps, 0, 2, &rows[0][0], &bi), 2);
    EXPECT_EQ(rows[0][0], 0); // (0,0) black: a new bitmap is cleared
    EXPECT_EQ(rows[1][3 + 2], 0xFF); // (1,1) red: bytes blue, green, red
    EXPECT_EQ(rows[1][3 + 0], 0x00);
    EXPECT_EQ(rows[1][9], 0); // padding to 4 bytes is written as zero
    EXPECT_EQ(GpiSetBitmap(hps, 0), hbm);
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
    EXPECT_FALSE(GpiDeleteBitmap(hbm));
    GpiAssociate(hps, 0);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
}

TEST(ExtremeCoordinates, EveryDrawingCallStaysInsideAndDefined)
{
    const LONG big = INT32_MAX, small = INT32_MIN;
    // In order: the whole range, the same inverted, one pel at the far high end, one at the far
    // low end, and a narrow strip of full height. Widths such as INT32_MAX - INT32_MIN do not fit
    // in 32 bits.
    const RECTL rects[] = {{small, small, big, big}, {big, big, small, small}, {big - 1, 0, big, 1},
                           {small, 0, small + 1, 1}, {0, small, 3, big}};
    const POINTL points[] = {{small, small}, {big, big}, {small, big}, {big, small}, {1, 1}};
    // The origin is added to every coordinate, so an extreme origin with an extreme rectangle
    // overflows 32 bits unless the sum is made wider.
    for (POINTL origin : {POINTL{0, 0}, POINTL{big, big}, POINTL{small, small}})
    {
        os2host::Surface s = makeSurface(4, 4);
        // This clip is far larger than the 4 by 4 surface, so it gives no protection: drawing must
        // also be bounded by the surface itself.
        HPS hps = os2host::createSurfacePS(0, &s, 0, origin, RECTL{small, small, big, big});
        HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
        SIZEL size{0, 0};
        HPS mem = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
        BITMAPINFOHEADER2 h{};
        h.cbFix = 64;
        h.cx = h.cy = 2;
        h.cPlanes = 1;
        h.cBitCount = 24;
        HBITMAP hbm = GpiCreateBitmap(mem, &h, 0, nullptr, nullptr);
        HPOINTER ptr = WinQuerySysPointer(1, SPTR_ICONERROR, FALSE);
        for (RECTL r : rects)
        {
            // WinDrawText takes a writable rectangle, and DT_QUERYEXTENT stores its result there.
            // Each text call therefore gets a fresh copy, and r keeps its extreme values for the
            // other calls.
            RECTL t = r;
            WinFillRect(hps, &r, CLR_RED);
            WinDrawBorder(hps, &r, 2, 2, CLR_BLACK, CLR_WHITE, DB_INTERIOR);
            WinDrawBorder(hps, &r, big, big, CLR_BLACK, CLR_WHITE, DB_INTERIOR | DB_RAISED);
            WinDrawText(hps, -1, "Wide text", &t, CLR_BLACK, CLR_WHITE, DT_CENTER | DT_VCENTER | DT_ERASERECT);
            t = r;
            WinDrawText(hps, -1, "Wide ~text", &t, CLR_BLACK, CLR_WHITE, DT_RIGHT | DT_BOTTOM | DT_MNEMONIC | DT_WORDBREAK);
            t = r;
            WinDrawText(hps, -1, "Wide text", &t, CLR_BLACK, CLR_WHITE, DT_QUERYEXTENT);
            WinDrawBitmap(hps, hbm, &r, &points[4], 0, 0, DBM_NORMAL);
            // With DBM_STRETCH the target is a rectangle handed over through the POINTL pointer,
            // so the RECTL is passed as its two corner points.
            WinDrawBitmap(hps, hbm, nullptr, (const POINTL*)(const void*)&r, 0, 0, DBM_STRETCH);
        }
        for (POINTL p : points)
        {
            GpiMove(hps, &p);
            GpiLine(hps, &points[1]);
            GpiMove(hps, &p);
            GpiBox(hps, DRO_OUTLINEFILL, &points[0], 0, 0);
            GpiBox(hps, DRO_OUTLINE, &points[3], 0, 0);
            GpiCharStringAt(hps, &p, 4, (PCH) "Text");
            GpiCharString(hps, 4, (PCH) "Text");
            GpiSetPel(hps, &p);
            GpiQueryPel(hps, &p);
            WinDrawBitmap(hps, hbm, nullptr, &p, 0, 0, DBM_NORMAL);
            WinDrawPointer(hps, p.x, p.y, ptr, DP_NORMAL);
            WinDrawPointer(hps, p.x, p.y, ptr, DP_MINI);
            // Points 0 and 1 bound the target and the rest give the source, so a count of 3 copies
            // at equal size and a count of 4 may stretch. Source and target are the same PS, so
            // the areas can overlap as well.
            POINTL blt[4] = {p, points[1], p, points[0]};
            GpiBitBlt(hps, hps, 3, blt, ROP_SRCCOPY, BBO_IGNORE);
            GpiBitBlt(hps, hps, 4, blt, ROP_SRCCOPY, BBO_IGNORE);
        }
        EXPECT_EQ(s.pels.size(), 16u);
        GpiDeleteBitmap(hbm);
        GpiAssociate(mem, 0);
        GpiDestroyPS(mem);
        DevCloseDC(hdc);
        os2host::destroySurfacePS(hps);
    }
}
