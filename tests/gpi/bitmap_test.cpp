// Bitmaps made through a memory device context and drawn with
// WinDrawBitmap; bitmap resources decoded from bitmap files; pointers.
#include <unistd.h>

#include "gpi_test_util.h"

using namespace gpitest;

namespace
{

// A memory PS as a program makes it to create a bitmap, and its teardown.
struct MemoryPS
{
    HDC hdc = 0;
    HPS hps = 0;
    MemoryPS()
    {
        hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
        SIZEL size{0, 0};
        hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    }
    ~MemoryPS()
    {
        GpiAssociate(hps, 0);
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
    }
};

// Header plus palette, as one block: it serves as both BITMAPINFOHEADER2 and
// BITMAPINFO2.
struct Info
{
    std::vector<uint8_t> bytes;
    BITMAPINFOHEADER2* header() { return (BITMAPINFOHEADER2*)bytes.data(); }
    BITMAPINFO2* info() { return (BITMAPINFO2*)bytes.data(); }
};

Info makeInfo(ULONG cx, ULONG cy, USHORT bits, const std::vector<uint32_t>& palette)
{
    Info i;
    i.bytes.assign(64 + 4 * palette.size(), 0);
    BITMAPINFOHEADER2 h{};
    h.cbFix = 64;
    h.cx = cx;
    h.cy = cy;
    h.cPlanes = 1;
    h.cBitCount = bits;
    std::memcpy(i.bytes.data(), &h, sizeof h);
    for (size_t k = 0; k < palette.size(); ++k)
    {
        RGB2 e{(BYTE)palette[k], (BYTE)(palette[k] >> 8), (BYTE)(palette[k] >> 16), 0};
        std::memcpy(i.bytes.data() + 64 + 4 * k, &e, 4);
    }
    return i;
}

std::vector<uint32_t> grayPalette(size_t n)
{
    std::vector<uint32_t> p(n);
    for (size_t k = 0; k < n; ++k)
        p[k] = (uint32_t)(k * 0x010101 % 0x1000000);
    return p;
}

struct DepthCase
{
    USHORT bits;
    std::vector<uint8_t> data; // two rows, bottom row first, each padded to 4 bytes
    // Colours expected at (0,0) (1,0) (0,1) (1,1): bottom row first.
    uint32_t expected[4];
};

} // namespace

TEST(WinDrawBitmap, TwoByTwoOfEachDepthLandsBottomRowFirst)
{
    // Palettes with distinct colours at the indices used.
    std::vector<uint32_t> pal1 = {0x0000FF, 0xFFFF00};
    std::vector<uint32_t> pal4 = grayPalette(16);
    pal4[1] = 0xFF0000, pal4[2] = 0x00FF00, pal4[9] = 0x0000FF, pal4[15] = 0x123457;
    std::vector<uint32_t> pal8 = grayPalette(256);
    pal8[3] = 0xA00000, pal8[200] = 0x00A000, pal8[77] = 0x0000A0, pal8[255] = 0xABCDEF;
    const DepthCase cases[] = {
        // 1 bit: bottom row "10", top row "01" (high bit = left pel).
        {1, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, {0xFFFF00, 0x0000FF, 0x0000FF, 0xFFFF00}},
        // 4 bits: bottom row indices 1,2; top row 9,15 (high nibble = left pel).
        {4, {0x12, 0, 0, 0, 0x9F, 0, 0, 0}, {0xFF0000, 0x00FF00, 0x0000FF, 0x123457}},
        // 8 bits: bottom 3,200; top 77,255.
        {8, {3, 200, 0, 0, 77, 255, 0, 0}, {0xA00000, 0x00A000, 0x0000A0, 0xABCDEF}},
        // 24 bits: blue, green, red bytes per pel; rows of 6 bytes padded to 8.
        {24,
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0, 0},
         {0x030201, 0x060504, 0x090807, 0x0C0B0A}},
    };
    for (const DepthCase& c : cases)
    {
        SCOPED_TRACE(c.bits);
        std::vector<uint32_t> pal = c.bits == 1 ? pal1 : c.bits == 4 ? pal4 : c.bits == 8 ? pal8 : std::vector<uint32_t>{};
        Info info = makeInfo(2, 2, c.bits, pal);
        HBITMAP hbm;
        {
            MemoryPS mem;
            hbm = GpiCreateBitmap(mem.hps, info.header(), CBM_INIT, c.data.data(), info.info());
        }
        ASSERT_NE(hbm, 0u);
        SurfacePS screen(5, 4);
        POINTL at{2, 1};
        ASSERT_TRUE(WinDrawBitmap(screen.hps, hbm, nullptr, &at, CLR_NEUTRAL, CLR_BACKGROUND, DBM_NORMAL));
        for (LONG y = 0; y < 4; ++y)
            for (LONG x = 0; x < 5; ++x)
            {
                bool in = x >= 2 && x < 4 && y >= 1 && y < 3;
                uint32_t want = in ? c.expected[(y - 1) * 2 + (x - 2)] : kSentinel;
                EXPECT_EQ(pel(screen.surface, x, y), want) << x << "," << y;
            }
        BITMAPINFOHEADER2 q{};
        q.cbFix = 64;
        ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &q));
        EXPECT_EQ(q.cx, 2u);
        EXPECT_EQ(q.cy, 2u);
        EXPECT_EQ(q.cBitCount, c.bits);
        EXPECT_TRUE(GpiDeleteBitmap(hbm));
    }
}

TEST(WinDrawBitmap, SourceRectangleStretchAndHalftone)
{
    Info info = makeInfo(2, 1, 24, {});
    const uint8_t data[] = {0, 0, 0xFF, 0xFF, 0, 0, 0, 0}; // red, blue
    MemoryPS mem;
    HBITMAP hbm = GpiCreateBitmap(mem.hps, info.header(), CBM_INIT, data, info.info());
    ASSERT_NE(hbm, 0u);
    SurfacePS s(4, 2);
    RECTL src{1, 0, 2, 1}; // the blue pel only
    POINTL at{0, 0};
    ASSERT_TRUE(WinDrawBitmap(s.hps, hbm, &src, &at, 0, 0, DBM_NORMAL));
    EXPECT_EQ(pel(s.surface, 0, 0), 0x0000FFu);
    EXPECT_EQ(pel(s.surface, 1, 0), kSentinel);
    RECTL target{0, 0, 4, 2};
    ASSERT_TRUE(WinDrawBitmap(s.hps, hbm, nullptr, (const POINTL*)(const void*)&target, 0, 0, DBM_STRETCH));
    EXPECT_EQ(pel(s.surface, 0, 1), 0xFF0000u);
    EXPECT_EQ(pel(s.surface, 1, 0), 0xFF0000u);
    EXPECT_EQ(pel(s.surface, 2, 1), 0x0000FFu);
    EXPECT_EQ(pel(s.surface, 3, 0), 0x0000FFu);
    EXPECT_FALSE(WinDrawBitmap(s.hps, 0, nullptr, &at, 0, 0, DBM_NORMAL));
    GpiDeleteBitmap(hbm);
}

TEST(GpiCreateBitmap, RefusesWhatCannotBeMadeWithZero)
{
    MemoryPS mem;
    struct Bad
    {
        ULONG cbFix, cx, cy;
        USHORT planes, bits;
    };
    const Bad bad[] = {
        {64, 0xFFFFFFFF, 0xFFFFFFFF, 1, 24}, // negative as 2.0 values
        {64, 1u << 20, 1u << 20, 1, 24},     // far beyond memory for one bitmap
        {64, 0x7FFFFFFF, 2, 1, 1},           // row size wraps
        {64, 0, 5, 1, 8},                    // empty
        {64, 5, 5, 1, 3},                    // no such depth
        {64, 5, 5, 2, 8},                    // planes
        {8, 5, 5, 1, 8},                     // header too short
        {65, 5, 5, 1, 8},                    // header too long
    };
    for (const Bad& b : bad)
    {
        BITMAPINFOHEADER2 h{};
        h.cbFix = b.cbFix;
        h.cx = b.cx;
        h.cy = b.cy;
        h.cPlanes = b.planes;
        h.cBitCount = b.bits;
        EXPECT_EQ(GpiCreateBitmap(mem.hps, &h, 0, nullptr, nullptr), 0u) << b.cx << "x" << b.cy << " " << b.bits;
    }
    // CBM_INIT without data, and no PS.
    Info ok = makeInfo(1, 1, 24, {});
    EXPECT_EQ(GpiCreateBitmap(mem.hps, ok.header(), CBM_INIT, nullptr, ok.info()), 0u);
    EXPECT_EQ(GpiCreateBitmap(0, ok.header(), 0, nullptr, nullptr), 0u);
}

TEST(GpiQueryBitmapInfoHeader, FillsOnlyTheBytesAskedFor)
{
    MemoryPS mem;
    Info info = makeInfo(3, 7, 8, grayPalette(256));
    std::vector<uint8_t> data(4 * 7, 0);
    HBITMAP hbm = GpiCreateBitmap(mem.hps, info.header(), CBM_INIT, data.data(), info.info());
    ASSERT_NE(hbm, 0u);
    BITMAPINFOHEADER2 q;
    std::memset(&q, 0xAB, sizeof q);
    q.cbFix = 16;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &q));
    EXPECT_EQ(q.cbFix, 16u);
    EXPECT_EQ(q.cx, 3u);
    EXPECT_EQ(q.cy, 7u);
    EXPECT_EQ(q.cBitCount, 8);
    EXPECT_EQ(q.ulCompression, 0xABABABABu); // beyond cbFix: untouched
    q.cbFix = 64;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &q));
    EXPECT_EQ(q.ulCompression, (ULONG)BCA_UNCOMP);
    EXPECT_EQ(q.cbImage, 4u * 7u);
    q.cbFix = 3;
    EXPECT_FALSE(GpiQueryBitmapInfoHeader(hbm, &q));
    GpiDeleteBitmap(hbm);
    EXPECT_FALSE(GpiQueryBitmapInfoHeader(hbm, &q));
}

namespace
{

struct FileCase
{
    const char* file;
    const char* md5; // of the picture as R,G,B rows top to bottom; null = refused
};

// What the test corpus says each file shows (or that it must be refused).
const FileCase fileCases[] = {
    {"gen-win-1.bmp", "532c236c6023085362e9d1c47cbeb5b1"},
    {"gen-win-4.bmp", "53c7ec1a024d31fe4fa6496552a7a712"},
    {"gen-win-8.bmp", "77cfe2126380ec7f36911aec390413eb"},
    {"gen-win-24.bmp", "b0ccb88ad6c172e392e27f9ddb422f7e"},
    {"gen-os2-1.bmp", "532c236c6023085362e9d1c47cbeb5b1"},
    {"gen-os2-4.bmp", "53c7ec1a024d31fe4fa6496552a7a712"},
    {"gen-os2-8.bmp", "77cfe2126380ec7f36911aec390413eb"},
    {"gen-os2-24.bmp", "b0ccb88ad6c172e392e27f9ddb422f7e"},
    {"gen-os2v2-1.bmp", "532c236c6023085362e9d1c47cbeb5b1"},
    {"gen-os2v2-24.bmp", "b0ccb88ad6c172e392e27f9ddb422f7e"},
    {"gen-os2v2h16-24.bmp", "b0ccb88ad6c172e392e27f9ddb422f7e"},
    {"gen-os2v2h36-4.bmp", "53c7ec1a024d31fe4fa6496552a7a712"},
    {"gen-dib12-8.dib", "77cfe2126380ec7f36911aec390413eb"},
    {"gen-dib40-4.dib", "53c7ec1a024d31fe4fa6496552a7a712"},
    {"gen-ba1-multi.bmp", "532c236c6023085362e9d1c47cbeb5b1"},
    {"gen-ba2-multi.bmp", "b0ccb88ad6c172e392e27f9ddb422f7e"},
    {"bs-x-ba-bm.bmp", "2728f60f231380906e53a4786fb3c601"},
    {"gen-win-24-topdown.bmp", "b0ccb88ad6c172e392e27f9ddb422f7e"},
    {"bs-g-pal4rle.bmp", nullptr}, // compressed: not decoded
    {"hos-ba-nested.bmp", nullptr},
    {"hos-ba-badsig.bmp", nullptr},
    {"hos-empty.bmp", nullptr},
    {"hos-bm-only.bmp", nullptr},
    {"hos-trunc-fh.bmp", nullptr},
    {"hos-trunc-ih40.bmp", nullptr},
    {"hos-trunc-pal.bmp", nullptr},
    {"hos-trunc-bits.bmp", nullptr},
    {"hos-huge-os2.bmp", nullptr},
    {"hos-huge-os2v2.bmp", nullptr},
    {"hos-intmin-height.bmp", nullptr},
    {"hos-stride-overflow.bmp", nullptr},
    {"hos-zero-width.bmp", nullptr},
    {"hos-zero-height-os2.bmp", nullptr},
    {"hos-os2-cy-neg.bmp", nullptr},
    {"hos-palcount-huge.bmp", nullptr},
    {"hos-offbits-eof.bmp", nullptr},
    {"hos-offbits-inhdr.bmp", nullptr},
    {"hos-bpp3-os2.bmp", nullptr},
    {"hos-hdrsize-huge.bmp", nullptr},
    {"hos-hdrsize-8.bmp", nullptr},
    {"hos-dib40-trunc.dib", nullptr},
};

std::string pictureRgb(const os2host::Surface& s, LONG cx, LONG cy)
{
    std::string rgb;
    for (LONG y = cy - 1; y >= 0; --y)
        for (LONG x = 0; x < cx; ++x)
        {
            uint32_t v = pel(s, x, y);
            rgb.push_back((char)(v >> 16));
            rgb.push_back((char)(v >> 8));
            rgb.push_back((char)v);
        }
    return rgb;
}

} // namespace

TEST(GpiLoadBitmap, DecodesBitmapFileResourcesAndRefusesBrokenOnes)
{
    std::vector<BlobEntry> entries;
    ULONG id = 100;
    for (const FileCase& c : fileCases)
        entries.push_back({RT_BITMAP, id++, readFile(std::string(GPI_TEST_DATA) + "/bmp/" + c.file)});
    registerBlob(entries);
    std::string tmp = tempDir();
    SurfacePS screen(200, 100);
    id = 100;
    for (const FileCase& c : fileCases)
    {
        SCOPED_TRACE(c.file);
        HBITMAP hbm = GpiLoadBitmap(screen.hps, 0, id++, 0, 0);
        if (!c.md5)
        {
            EXPECT_EQ(hbm, 0u);
            continue;
        }
        ASSERT_NE(hbm, 0u);
        BITMAPINFOHEADER2 h{};
        h.cbFix = 64;
        ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &h));
        ASSERT_LE(h.cx, 200u);
        ASSERT_LE(h.cy, 100u);
        POINTL at{0, 0};
        ASSERT_TRUE(WinDrawBitmap(screen.hps, hbm, nullptr, &at, CLR_NEUTRAL, CLR_BACKGROUND, DBM_NORMAL));
        EXPECT_EQ(md5Of(pictureRgb(screen.surface, (LONG)h.cx, (LONG)h.cy), tmp), c.md5);
        EXPECT_TRUE(GpiDeleteBitmap(hbm));
    }
    EXPECT_EQ(GpiLoadBitmap(screen.hps, 0, 9999, 0, 0), 0u); // no such resource
}

TEST(GpiLoadBitmap, GivenSizeStretches)
{
    registerBlob({{RT_BITMAP, 7, readFile(std::string(GPI_TEST_DATA) + "/bmp/gen-win-24.bmp")}});
    SurfacePS p(30, 20);
    HBITMAP hbm = GpiLoadBitmap(p.hps, 0, 7, 26, 14);
    ASSERT_NE(hbm, 0u);
    BITMAPINFOHEADER2 h{};
    h.cbFix = 64;
    GpiQueryBitmapInfoHeader(hbm, &h);
    EXPECT_EQ(h.cx, 26u);
    EXPECT_EQ(h.cy, 14u);
    EXPECT_EQ(GpiLoadBitmap(p.hps, 0, 7, -1, 0), 0u);
    GpiDeleteBitmap(hbm);
}

namespace
{

void put16(std::string& s, uint16_t v)
{
    s.push_back((char)v);
    s.push_back((char)(v >> 8));
}
void put32(std::string& s, uint32_t v)
{
    put16(s, (uint16_t)v);
    put16(s, (uint16_t)(v >> 16));
}

// A 2 x 2 mono icon file: file header "IC", 12-byte header (cy = 4: XOR
// rows then AND rows, bottom-up), black/white palette, rows of 4 bytes.
std::string monoIcon(uint8_t xorBottom, uint8_t xorTop, uint8_t andBottom, uint8_t andTop)
{
    std::string s = "IC";
    put32(s, 0);
    put16(s, 1); // hot spot
    put16(s, 1);
    put32(s, 14 + 12 + 6); // pels follow the palette
    put32(s, 12);
    put16(s, 2);
    put16(s, 4);
    put16(s, 1);
    put16(s, 1);
    s += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
    for (uint8_t row : {xorBottom, xorTop, andBottom, andTop})
    {
        s.push_back((char)row);
        s += std::string(3, '\0');
    }
    return s;
}

// Draws monoIcon(0x40, 0x40, 0x00, 0xC0) at (1, 1) of a 4 x 4 surface: its
// four pels are black, white, transparent and inverted.
void expectMonoIconDrawn(HPOINTER ptr)
{
    SurfacePS s(4, 4);
    ASSERT_TRUE(WinDrawPointer(s.hps, 1, 1, ptr, DP_NORMAL));
    EXPECT_EQ(pel(s.surface, 1, 1), 0x000000u);
    EXPECT_EQ(pel(s.surface, 2, 1), 0xFFFFFFu);
    EXPECT_EQ(pel(s.surface, 1, 2), kSentinel);
    EXPECT_EQ(pel(s.surface, 2, 2), kSentinel ^ 0xFFFFFFu);
    EXPECT_EQ(pel(s.surface, 0, 0), kSentinel);
    EXPECT_EQ(pel(s.surface, 3, 3), kSentinel);
}

} // namespace

TEST(WinLoadPointer, MonoIconMasksGiveBlackWhiteTransparentAndInverted)
{
    // Left pel = high bit. Bottom row: (AND 0, XOR 0) black, (AND 0, XOR 1)
    // white; top row: (AND 1, XOR 0) transparent, (AND 1, XOR 1) inverted.
    registerBlob({{RT_POINTER, 1000, monoIcon(0x40, 0x40, 0x00, 0xC0)},
                  {RT_POINTER, 1001, readFile(std::string(GPI_TEST_DATA) + "/bmp/gen-win-24.bmp")},
                  {RT_POINTER, 1002, "IC"}});
    HPOINTER ptr = WinLoadPointer(1, 0, 1000);
    ASSERT_NE(ptr, 0u);
    SIZEL sz = os2host::pointerSize(ptr);
    EXPECT_EQ(sz.cx, 2);
    EXPECT_EQ(sz.cy, 2);
    expectMonoIconDrawn(ptr);
    EXPECT_TRUE(WinDestroyPointer(ptr));
    EXPECT_FALSE(WinDestroyPointer(ptr));
    // A bitmap file is no pointer, on OS/2 as here.
    EXPECT_EQ(WinLoadPointer(1, 0, 1001), 0u);
    EXPECT_EQ(WinLoadPointer(1, 0, 1002), 0u); // cut short
    EXPECT_EQ(WinLoadPointer(1, 0, 4242), 0u); // missing
}

// A bitmap array of pointers: its first element is the pointer (the offsets
// of an element count from the start of the file).
TEST(WinLoadPointer, FirstPointerOfABitmapArray)
{
    std::string icon = monoIcon(0x40, 0x40, 0x00, 0xC0);
    std::string element = icon;
    element[10] = (char)(icon[10] + 14); // offBits, behind the array's header
    std::string array = "BA";
    put32(array, 14);
    put32(array, 0); // no next element
    put16(array, 0);
    put16(array, 0);
    registerBlob({{RT_POINTER, 2000, array + element},
                  {RT_POINTER, 2001, array + readFile(std::string(GPI_TEST_DATA) + "/bmp/gen-win-24.bmp")}});
    HPOINTER ptr = WinLoadPointer(1, 0, 2000);
    ASSERT_NE(ptr, 0u);
    expectMonoIconDrawn(ptr);
    WinDestroyPointer(ptr);
    EXPECT_EQ(WinLoadPointer(1, 0, 2001), 0u); // an array of bitmaps
}

TEST(WinQuerySysPointer, SystemIconsAreSharedUnlessCopied)
{
    HPOINTER a = WinQuerySysPointer(1, SPTR_ICONERROR, FALSE);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(WinQuerySysPointer(1, SPTR_ICONERROR, FALSE), a);
    EXPECT_FALSE(WinDestroyPointer(a));
    HPOINTER copy = WinQuerySysPointer(1, SPTR_ICONERROR, TRUE);
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, a);
    EXPECT_TRUE(WinDestroyPointer(copy));
    EXPECT_EQ(WinQuerySysPointer(1, 4711, FALSE), 0u);
    SurfacePS s(32, 32);
    ASSERT_TRUE(WinDrawPointer(s.hps, 0, 0, a, DP_NORMAL));
    EXPECT_EQ(pel(s.surface, 0, 0), kSentinel);      // corner outside the disc
    EXPECT_NE(pel(s.surface, 16, 4), kSentinel);     // inside it
}

TEST(WinLoadPointer, ColourIconShowsItsColoursWhereTheMaskLetsThem)
{
    // Mask: XOR all 0, AND 1 only at the top-left pel; colours: 4 bits per
    // pel, palette entry k = blue 3k, green 3k+1, red 3k+2.
    std::string bytes = readFile(std::string(GPI_TEST_DATA) + "/color-2x2.ico");
    os2host::Surface s;
    ASSERT_TRUE(os2host::decodePointerBytes(bytes.data(), bytes.size(), &s));
    ASSERT_EQ(s.cx, 2);
    ASSERT_EQ(s.cy, 2);
    EXPECT_EQ(pel(s, 0, 0), 0x050403u);
    EXPECT_EQ(pel(s, 1, 0), 0x080706u);
    EXPECT_EQ(pel(s, 0, 1), 0xFF000000u); // transparent
    EXPECT_EQ(pel(s, 1, 1), 0x0E0D0Cu);
    // Any cut of it is refused or decoded, never read beyond its end.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        os2host::Surface part;
        std::vector<char> cut(bytes.begin(), bytes.begin() + (long)n);
        if (os2host::decodePointerBytes(cut.data(), cut.size(), &part))
        {
            EXPECT_EQ(part.pels.size(), (size_t)part.cx * part.cy);
        }
    }
}
