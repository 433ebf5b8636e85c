// The logo window's file readers, run through a probe program on temporary
// machines: description lines and the items they give, the description file
// look-up, and bitmap files of every accepted layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

#include "probe_runner.h"
#include "test_tools.h"

namespace
{

struct ItemCase
{
    const char* line;
    const char* item; // the probe's item line
};

// Lines and the items they give.
const ItemCase kItems[] = {
    {"Welcome to the installation",
     "item type=1 height=-1 text=[Welcome to the installation] face=[] textcolor=000000 backcolor=000000"},
    {"<Helv,18>Version 2", "item type=1 height=18 text=[Version 2] face=[Helv] textcolor=000000 backcolor=000000"},
    {"<Helv, 24>Setup", "item type=1 height=24 text=[Setup] face=[Helv] textcolor=000000 backcolor=000000"},
    {"<Helv>Setup", "item type=1 height=-1 text=[] face=[Helv] textcolor=000000 backcolor=000000"},
    {"<Helv,20>", "item type=1 height=20 text=[] face=[Helv] textcolor=000000 backcolor=000000"},
    {"<Helv,20>a,b<c>=#", "item type=1 height=20 text=[a,b<c>=#] face=[Helv] textcolor=000000 backcolor=000000"},
    {"<Helv,20", "item type=1 height=20 text=[] face=[Helv] textcolor=000000 backcolor=000000"},
    {"<Helv,x>T", "item type=1 height=0 text=[T] face=[Helv] textcolor=000000 backcolor=000000"},
    {"<Helv;20>T", "item type=1 height=-1 text=[] face=[Helv;20] textcolor=000000 backcolor=000000"},
    {"#background=0,0,128", "item type=2 height=-1 text=[] face=[] textcolor=000000 backcolor=000080"},
    {"#TEXT=255,255,0", "item type=3 height=-1 text=[] face=[] textcolor=FFFF00 backcolor=FFFFFF"},
    {"#text=300,0,0", "item type=3 height=-1 text=[] face=[] textcolor=2C0000 backcolor=FFFFFF"},
    {"#text=-1,256,7", "item type=3 height=-1 text=[] face=[] textcolor=FF0007 backcolor=FFFFFF"},
    {"#background=255", "item type=2 height=-1 text=[] face=[] textcolor=000000 backcolor=FFFFFF"},
    {"#background=1,2", "item type=2 height=-1 text=[] face=[] textcolor=000000 backcolor=FFFFFF"},
    {"#background", "item type=2 height=-1 text=[] face=[] textcolor=000000 backcolor=FFFFFF"},
    {"#background 0,0,128", "item type=4 height=-1 text=[] face=[] textcolor=000000 backcolor=FFFFFF"},
    {"# a comment", "item type=4 height=-1 text=[] face=[] textcolor=000000 backcolor=FFFFFF"},
    {"#", "item type=4 height=-1 text=[] face=[] textcolor=000000 backcolor=FFFFFF"},
    {"#Raised", "item type=5 height=-1 text=[] face=[] textcolor=000000 backcolor=FFFFFF"},
    {"  #raised", "item type=1 height=-1 text=[  #raised] face=[] textcolor=000000 backcolor=000000"},
    {" <Helv,18>x", "item type=1 height=-1 text=[ <Helv,18>x] face=[] textcolor=000000 backcolor=000000"},
    {"a<b", "item type=1 height=-1 text=[a<b] face=[] textcolor=000000 backcolor=000000"},
};

class LogoProbe : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m.mkdir("disk");
        m.mkdir("c");
        m.machineFile("[drives]\nA = disk\nC = c\n");
        m.env["PROBE"] = LOGOPROBE;
    }
    ProbeResult Run(const std::vector<std::string>& args)
    {
        ProbeResult r = m.run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }
    TempMachine m;
};

TEST_F(LogoProbe, EachLineGivesItsItem)
{
    for (const ItemCase& c : kItems)
    {
        ProbeResult r = Run({"parse", c.line});
        EXPECT_EQ(lineOf(r.out, "item"), c.item) << "line: " << c.line;
    }
}

TEST_F(LogoProbe, RaisedAnywhereRaisesEveryLine)
{
    ProbeResult r = Run({"parse", "Tarix", "Setup", "#raised"});
    EXPECT_EQ(linesOf(r.out, "item").size(), 3u);
    EXPECT_EQ(lineOf(r.out, "raised"), "raised 1");
    r = Run({"parse", "Tarix", "#rais"});
    EXPECT_EQ(lineOf(r.out, "raised"), "raised 0");
}

TEST_F(LogoProbe, TokensStopAtDelimitersAndKeepBlanks)
{
    ProbeResult r = Run({"tokens", " ab <c,>"});
    std::vector<std::string> expected = {
        "token [ ab ] end=0 pos=4", "token [<] end=0 pos=5", "token [c] end=0 pos=6",
        "token [,] end=0 pos=7",    "token [>] end=0 pos=8", "token [] end=1 pos=8",
    };
    EXPECT_EQ(linesOf(r.out, "token"), expected);
    r = Run({"tokens", "run"});
    EXPECT_EQ(linesOf(r.out, "token"), std::vector<std::string>{"token [run] end=1 pos=3"});
}

TEST_F(LogoProbe, OverlongTextAndFaceAreCutNeverOverrun)
{
    std::string longText(140, 'x');
    ProbeResult r = Run({"parse", longText, "<" + std::string(70, 'F') + ",20>x", "<F,20>" + longText});
    std::vector<std::string> items = linesOf(r.out, "item");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_NE(items[0].find("text=[" + std::string(99, 'x') + "]"), std::string::npos);
    EXPECT_NE(items[1].find("height=20 text=[x] face=[" + std::string(51, 'F') + "]"), std::string::npos);
    EXPECT_NE(items[2].find("height=20 text=[" + std::string(99, 'x') + "]"), std::string::npos);
}

TEST_F(LogoProbe, DoubleByteCharactersAreNeverSplit)
{
    // Code page 932: 0x82 0xA0 is one character.
    m.env["OS2HOST_CODEPAGE"] = "932";
    std::string face = "\x82\xA0\x82\xA1";
    ProbeResult r = Run({"parse", "<" + face + ",16>ok"});
    EXPECT_EQ(lineOf(r.out, "item"),
              "item type=1 height=16 text=[ok] face=[" + face + "] textcolor=000000 backcolor=000000");
    // A text cut at 99 bytes keeps only whole characters.
    std::string text = "a";
    for (int i = 0; i < 60; i++)
        text += "\x82\xA0";
    r = Run({"parse", text});
    std::string item = lineOf(r.out, "item");
    size_t open = item.find("text=[") + 6, close = item.find("] face");
    EXPECT_EQ(close - open, 99u); // "a" and 49 whole characters
    // A cut is a cut: a short character after one that did not fit stays out.
    r = Run({"parse", std::string(98, 'a') + "\x82\xA0" + "Z"});
    EXPECT_NE(lineOf(r.out, "item").find("text=[" + std::string(98, 'a') + "] face"), std::string::npos);
}

TEST_F(LogoProbe, ReadsSetupBeforeInstallWithTextModeLines)
{
    m.write("disk/setup.lgo", "First\r\n\r\n#raised\r\n" + std::string(200, 'y') + "\n");
    m.write("disk/INSTALL.LGO", "Other\n");
    ProbeResult r = Run({"read", "A:\\"});
    std::vector<std::string> items = linesOf(r.out, "item");
    ASSERT_EQ(items.size(), 5u) << r.out;
    EXPECT_NE(items[0].find("text=[First]"), std::string::npos);
    EXPECT_NE(items[1].find("text=[ ]"), std::string::npos); // an empty line is a blank text line
    EXPECT_NE(items[2].find("type=5"), std::string::npos);
    // 200 characters arrive as a piece of 144 and one of 56, each cut to 99.
    EXPECT_NE(items[3].find("text=[" + std::string(99, 'y') + "]"), std::string::npos);
    EXPECT_NE(items[4].find("text=[" + std::string(56, 'y') + "]"), std::string::npos);
    EXPECT_EQ(lineOf(r.out, "raised"), "raised 1");
}

TEST_F(LogoProbe, FallsBackToInstallAndReportsNeither)
{
    m.write("disk/install.lgo", "Other\n");
    EXPECT_NE(lineOf(Run({"read", "A:\\"}).out, "item").find("text=[Other]"), std::string::npos);
    m.write("disk/setup.lgo", "");
    ProbeResult r = Run({"read", "A:\\"}); // an empty file is an empty list, not a failure
    EXPECT_TRUE(linesOf(r.out, "item").empty());
    EXPECT_EQ(lineOf(r.out, "raised"), "raised 0");
    EXPECT_EQ(lineOf(Run({"read", "C:\\"}).out, "null"), "null");
}

TEST_F(LogoProbe, AFifoAsTheDescriptionIsPassedOverAtOnce)
{
    ASSERT_EQ(mkfifo(m.path("disk/setup.lgo").c_str(), 0644), 0);
    m.write("disk/install.lgo", "Other\n");
    EXPECT_NE(lineOf(Run({"read", "A:\\"}).out, "item").find("text=[Other]"), std::string::npos);
}

// ---- Bitmap files --------------------------------------------------------------

std::string Md5Of(const std::string& path)
{
    std::string cmd = "md5sum '" + path + "'";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[64] = {0};
    if (p && fgets(buf, sizeof buf, p))
        buf[32] = 0;
    if (p)
        pclose(p);
    return buf;
}

struct BitmapCase
{
    const char* file;
    const char* result; // the probe's bitmap line
    const char* md5;    // of the pels as R,G,B rows from the top; null: not checked
};

const BitmapCase kBitmaps[] = {
    {"gen-win-1.bmp", "bitmap 13x7 bits=1", "532c236c6023085362e9d1c47cbeb5b1"},
    {"gen-win-4.bmp", "bitmap 13x7 bits=4", "53c7ec1a024d31fe4fa6496552a7a712"},
    {"gen-win-8.bmp", "bitmap 13x7 bits=8", "77cfe2126380ec7f36911aec390413eb"},
    {"gen-win-24.bmp", "bitmap 13x7 bits=24", "b0ccb88ad6c172e392e27f9ddb422f7e"},
    {"gen-os2-1.bmp", "bitmap 13x7 bits=1", "532c236c6023085362e9d1c47cbeb5b1"},
    {"gen-os2-4.bmp", "bitmap 13x7 bits=4", "53c7ec1a024d31fe4fa6496552a7a712"},
    {"gen-os2-8.bmp", "bitmap 13x7 bits=8", "77cfe2126380ec7f36911aec390413eb"},
    {"gen-os2-24.bmp", "bitmap 13x7 bits=24", "b0ccb88ad6c172e392e27f9ddb422f7e"},
    {"gen-dib40-8.dib", "bitmap 13x7 bits=8", "77cfe2126380ec7f36911aec390413eb"},
    {"gen-dib12-4.dib", "bitmap 13x7 bits=4", "53c7ec1a024d31fe4fa6496552a7a712"},
    {"gen-dib12-24.dib", "bitmap 13x7 bits=24", "b0ccb88ad6c172e392e27f9ddb422f7e"},
    {"gen-os2v2-1.bmp", "bitmap 13x7 bits=1", "532c236c6023085362e9d1c47cbeb5b1"},
    {"gen-os2v2-24.bmp", "bitmap 13x7 bits=24", "b0ccb88ad6c172e392e27f9ddb422f7e"},
    {"gen-os2v2h16-24.bmp", "bitmap 13x7 bits=24", "b0ccb88ad6c172e392e27f9ddb422f7e"},
    {"gen-os2v2h24-8.bmp", "bitmap 13x7 bits=8", "77cfe2126380ec7f36911aec390413eb"},
    {"gen-ba1-multi.bmp", "bitmap 13x7 bits=1", "532c236c6023085362e9d1c47cbeb5b1"},
    {"gen-ba2-multi.bmp", "bitmap 13x7 bits=24", "b0ccb88ad6c172e392e27f9ddb422f7e"},
    {"gen-ba-mixed.bmp", "bitmap 13x7 bits=8", "77cfe2126380ec7f36911aec390413eb"},
    {"bs-x-ba-bm.bmp", "bitmap 127x64 bits=8", "2728f60f231380906e53a4786fb3c601"},
    {"hos-ba-loop.bmp", "bitmap 13x7 bits=1", "532c236c6023085362e9d1c47cbeb5b1"},
    // A pixel offset that cannot be used: the pixels follow the palette.
    {"hos-offbits-eof.bmp", "bitmap 13x7 bits=8", "77cfe2126380ec7f36911aec390413eb"},
    {"hos-offbits-inhdr.bmp", "bitmap 13x7 bits=4", "53c7ec1a024d31fe4fa6496552a7a712"},
    // Malformed files are refused...
    {"hos-empty.bmp", "bitmap none", nullptr},
    {"hos-bm-only.bmp", "bitmap none", nullptr},
    {"hos-ba-nested.bmp", "bitmap none", nullptr},
    {"hos-ba-badsig.bmp", "bitmap none", nullptr},
    {"hos-huge-os2.bmp", "bitmap none", nullptr},
    {"hos-huge-os2v2.bmp", "bitmap none", nullptr},
    {"hos-stride-overflow.bmp", "bitmap none", nullptr},
    {"hos-intmin-height.bmp", "bitmap none", nullptr},
    {"hos-hdrsize-huge.bmp", "bitmap none", nullptr},
    {"hos-hdrsize-8.bmp", "bitmap none", nullptr},
    {"bs-b-reallybig.bmp", "bitmap none", nullptr},
    {"bs-b-badrle.bmp", "bitmap none", nullptr},
    {"hos-palcount-huge.bmp", "bitmap none", nullptr},   // names more colours than fit
    {"hos-palcount-os2v2.bmp", "bitmap none", nullptr},
    // ...while a file cut short in its pixels loads, the missing rows zero.
    {"hos-trunc-bits.bmp", "bitmap 13x7 bits=24", nullptr},
};

TEST_F(LogoProbe, LoadsEveryLayoutWithItsPels)
{
    m.mkdir("disk/bmp");
    for (const BitmapCase& c : kBitmaps)
    {
        std::ifstream in(std::string(BMP_DATA) + "/" + c.file, std::ios::binary);
        ASSERT_TRUE(in) << c.file;
        std::stringstream bytes;
        bytes << in.rdbuf();
        m.write(std::string("disk/bmp/") + c.file, bytes.str());
        m.write("disk/pels.rgb", "");
        ProbeResult r = Run({"bitmap", std::string("A:\\BMP\\") + c.file, "A:\\pels.rgb"});
        EXPECT_EQ(lineOf(r.out, "bitmap"), c.result) << c.file << "\n" << r.out << r.err;
        if (c.md5)
        {
            EXPECT_EQ(Md5Of(m.path("disk/pels.rgb")), c.md5) << c.file;
        }
    }
}

TEST_F(LogoProbe, TruncatedPixelsStayZero)
{
    std::ifstream in(std::string(BMP_DATA) + "/gen-win-24.bmp", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string file = bytes.str();
    // 13 x 7 at 24 bits: rows of 40 bytes from offset 54; keep two rows and a bit.
    m.write("disk/cut.bmp", file.substr(0, 54 + 85));
    ProbeResult r = Run({"convert", "A:\\cut.bmp"});
    EXPECT_EQ(lineOf(r.out, "image"), "image 13x7 bits=24 planes=1 cbImage=280 info=64 copied=85");

    // An OS/2 2.0 file takes its pixels at the file header's offset: one
    // beyond the end of the file copies nothing.
    std::ifstream in2(std::string(BMP_DATA) + "/gen-os2v2-24.bmp", std::ios::binary);
    std::stringstream bytes2;
    bytes2 << in2.rdbuf();
    std::string v2 = bytes2.str();
    v2[10] = '\x00', v2[11] = '\xFF', v2[12] = '\xFF', v2[13] = '\xFF';
    m.write("disk/far.bmp", v2);
    r = Run({"convert", "A:\\far.bmp"});
    EXPECT_EQ(lineOf(r.out, "image"), "image 13x7 bits=24 planes=1 cbImage=280 info=64 copied=0");
}

// An 8-bit "BM" file made to order, and its pels as R,G,B rows from the
// top. The pixels use only the palette entries that are written.
struct PaletteFile
{
    int header = 40;     // information header size: 12, 40 or 64
    int cx = 13, cy = 7;
    int entries = 256;   // palette entries written
    int entrySize = 0;   // their size; 0: 3 after a 12-byte header, else 4
    long named = -1;     // the colours-used field (none in a 12-byte header); -1: entries
    int gap = 0;         // bytes between the palette and the pixels
    unsigned offset = 0; // the file header's pixel offset; 0: where the pixels are
};

std::string PaletteBmp(const PaletteFile& p, std::string* rgb)
{
    auto le = [](std::string* out, unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out->push_back((char)(v >> (8 * i) & 0xFF));
    };
    const int entrySize = p.entrySize ? p.entrySize : p.header == 12 ? 3 : 4;
    const int row = (p.cx + 3) / 4 * 4;
    const unsigned pixelsAt = 14 + p.header + p.entries * entrySize + p.gap;
    std::string f = "BM";
    le(&f, pixelsAt + row * p.cy, 4);
    le(&f, 0, 4);
    le(&f, p.offset ? p.offset : pixelsAt, 4);
    le(&f, p.header, 4);
    le(&f, p.cx, p.header == 12 ? 2 : 4);
    le(&f, p.cy, p.header == 12 ? 2 : 4);
    le(&f, 1, 2);
    le(&f, 8, 2);
    if (p.header > 12)
    {
        le(&f, 0, 4); // uncompressed
        le(&f, row * p.cy, 4);
        le(&f, 2835, 4);
        le(&f, 2835, 4);
        le(&f, p.named < 0 ? p.entries : (unsigned)p.named, 4);
        le(&f, 0, 4);
        f.append((size_t)(p.header - 40), '\0');
    }
    auto colour = [](int i) { return std::array<int, 3>{(i * 7) % 256, 255 - i, (i * 5 + 40) % 256}; };
    for (int i = 0; i < p.entries; ++i)
    {
        auto c = colour(i);
        f.push_back((char)c[2]); // blue, green, red
        f.push_back((char)c[1]);
        f.push_back((char)c[0]);
        if (entrySize == 4)
            f.push_back(0);
    }
    f.append((size_t)p.gap, '\x55');
    std::vector<std::string> rows(p.cy);
    for (int y = 0; y < p.cy; ++y) // bottom-up in the file
        for (int x = 0; x < row; ++x)
        {
            int index = (x * 7 + y * 3) % p.entries;
            f.push_back(x < p.cx ? (char)index : 0);
            if (x < p.cx)
                for (int v : colour(index))
                    rows[y].push_back((char)v);
        }
    rgb->clear();
    for (int y = p.cy - 1; y >= 0; --y)
        *rgb += rows[y];
    return f;
}

PaletteFile With(std::function<void(PaletteFile&)> change)
{
    PaletteFile p;
    change(p);
    return p;
}

// The pixels lie at the file header's offset where it lies after the
// headers and leaves a row of pixels in the file, else right after the
// palette entries the header names (its colours used, else 2 to the power
// of the bits per pel). Those entries must fit before a usable offset, as
// 4-byte entries or, where exactly that many fit, as 3-byte ones; a file
// whose header names more is refused, so it is never shown in wrong colours.
TEST_F(LogoProbe, PaletteAndPixelsWhereTheHeadersPlaceThem)
{
    struct
    {
        const char* name;
        PaletteFile file;
        bool loads;
    } cases[] = {
        {"40-byte header, 252 entries named and there", With([](PaletteFile& p) { p.entries = 252; }), true},
        {"a gap of 6 bytes after 200 entries",
         With([](PaletteFile& p) { p.entries = 200, p.gap = 6; }), true},
        {"full palette and a gap", With([](PaletteFile& p) { p.header = 12, p.gap = 10; }), true},
        {"OS/2 2.0 header and its full palette", With([](PaletteFile& p) { p.header = 64; }), true},
        {"pixel offset inside the information header",
         With([](PaletteFile& p) { p.entries = 252, p.offset = 30; }), true},
        {"pixel offset inside a 12-byte header", With([](PaletteFile& p) { p.header = 12, p.offset = 20; }),
         true},
        {"pixel offset beyond the end of the file",
         With([](PaletteFile& p) { p.entries = 252, p.offset = 0xFFFFFF00; }), true},
        {"pixel offset that leaves less than a row",
         With([](PaletteFile& p) { p.offset = 14 + 40 + 1024 + 16 * 6 + 1; }), true},
        {"64-byte header naming 256 with exactly 256 three-byte entries",
         With([](PaletteFile& p) { p.header = 64, p.entrySize = 3, p.named = 0; }), true},
        {"40-byte header naming 256 with exactly 256 three-byte entries",
         With([](PaletteFile& p) { p.entrySize = 3, p.named = 256; }), true},
        {"OS/2 1.x 300x200 naming 256, of 236 colours",
         With([](PaletteFile& p) { p.header = 12, p.cx = 300, p.cy = 200, p.entries = 236; }), false},
        {"12-byte header naming 256, 252 entries", With([](PaletteFile& p) { p.header = 12, p.entries = 252; }),
         false},
        {"40-byte header naming 256, room for 200", With([](PaletteFile& p) { p.entries = 200, p.named = 0; }),
         false},
        {"colours used beyond the room", With([](PaletteFile& p) { p.entries = 16, p.named = 1000; }), false},
        {"pixel offset right after the header",
         With([](PaletteFile& p) { p.entries = 16, p.offset = 14 + 40; }), false},
    };
    for (auto& c : cases)
    {
        std::string rgb;
        m.write("disk/pal.bmp", PaletteBmp(c.file, &rgb));
        m.write("disk/pels.rgb", "");
        ProbeResult r = Run({"bitmap", "A:\\pal.bmp", "A:\\pels.rgb"});
        if (!c.loads)
        {
            EXPECT_EQ(lineOf(r.out, "bitmap"), "bitmap none") << c.name;
            continue;
        }
        EXPECT_EQ(lineOf(r.out, "bitmap"),
                  "bitmap " + std::to_string(c.file.cx) + "x" + std::to_string(c.file.cy) + " bits=8")
            << c.name;
        EXPECT_TRUE(m.read("disk/pels.rgb") == rgb) << c.name;
    }
}

TEST_F(LogoProbe, ConversionSizes)
{
    struct
    {
        const char* file;
        const char* image;
    } cases[] = {
        {"gen-win-8.bmp", "image 13x7 bits=8 planes=1 cbImage=112 info=1088 copied=112"},
        {"gen-os2-1.bmp", "image 13x7 bits=1 planes=1 cbImage=28 info=72 copied=28"},
        {"gen-os2v2-24.bmp", "image 13x7 bits=24 planes=1 cbImage=280 info=64 copied=280"},
        // A pixel offset beyond the end of the file or inside the headers
        // cannot be used: the pixels follow the palette.
        {"hos-offbits-eof.bmp", "image 13x7 bits=8 planes=1 cbImage=112 info=1088 copied=112"},
        {"hos-offbits-inhdr.bmp", "image 13x7 bits=4 planes=1 cbImage=56 info=128 copied=56"},
        {"hos-trunc-fh.bmp", "image none"},
    };
    for (auto& c : cases)
    {
        std::ifstream in(std::string(BMP_DATA) + "/" + c.file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        m.write("disk/f.bmp", bytes.str());
        ProbeResult r = Run({"convert", "A:\\f.bmp"});
        EXPECT_EQ(lineOf(r.out, "image"), c.image) << c.file << "\n" << r.out;
    }
}

} // namespace

namespace
{

// A 13 x 7 picture of `colours` colours as a binary PPM; the pels are
// returned as R,G,B rows from the top.
std::string MakePpm(int colours, std::string* rgb)
{
    const int cx = 13, cy = 7;
    rgb->clear();
    for (int y = 0; y < cy; y++)
        for (int x = 0; x < cx; x++)
        {
            int c = (x * 7 + y * 3) % colours;
            rgb->push_back((char)(c * 37 % 256));
            rgb->push_back((char)(255 - c * 11 % 256));
            rgb->push_back((char)(c * 90 % 256));
        }
    return "P6\n13 7\n255\n" + *rgb;
}

int Shell(const std::string& cmd)
{
    return system(cmd.c_str());
}

TEST_F(LogoProbe, LoadsBitmapsWrittenByOtherTools)
{
    // netpbm writes Windows 3 and OS/2 1.x files of every depth; ImageMagick
    // Windows 3 files. The pels must come back as the picture has them.
    QM_NEEDS(qmtest::missingPrograms({{"ppmtobmp", "Debian package netpbm"}, {"convert", "Debian package imagemagick"}}));
    struct
    {
        int bits;
        int colours;
    } depths[] = {{1, 2}, {4, 16}, {8, 200}, {24, 1000}};
    for (auto& d : depths)
    {
        std::string rgb;
        m.write("disk/pic.ppm", MakePpm(d.colours, &rgb));
        std::vector<std::pair<std::string, std::string>> makers = {
            {"win", "ppmtobmp -windows -bpp " + std::to_string(d.bits)},
            {"os2", "ppmtobmp -os2 -bpp " + std::to_string(d.bits)},
        };
        for (auto& [name, tool] : makers)
        {
            std::string out = "disk/" + name + ".bmp";
            ASSERT_EQ(Shell(tool + " '" + m.path("disk/pic.ppm") + "' > '" + m.path(out) + "' 2>/dev/null"), 0)
                << "netpbm is needed: " << tool;
            m.write("disk/pels.rgb", "");
            ProbeResult r = Run({"bitmap", "A:\\" + name + ".bmp", "A:\\pels.rgb"});
            EXPECT_EQ(lineOf(r.out, "bitmap"), "bitmap 13x7 bits=" + std::to_string(d.bits)) << tool;
            EXPECT_EQ(m.read("disk/pels.rgb"), rgb) << tool;
        }
        if (d.bits == 24)
        {
            // ImageMagick's own default: a header of the later Windows kind.
            ASSERT_EQ(Shell("convert '" + m.path("disk/pic.ppm") + "' BMP:'" + m.path("disk/v5.bmp") + "' 2>/dev/null"),
                      0);
            m.write("disk/pels.rgb", "");
            ProbeResult r = Run({"bitmap", "A:\\v5.bmp", "A:\\pels.rgb"});
            EXPECT_EQ(lineOf(r.out, "bitmap"), "bitmap 13x7 bits=24") << "ImageMagick default";
            EXPECT_EQ(m.read("disk/pels.rgb"), rgb) << "ImageMagick default";
        }
        if (d.bits >= 8)
        {
            std::string type = d.bits == 8 ? "-type Palette -compress None " : "-type TrueColor -compress None ";
            ASSERT_EQ(Shell("convert '" + m.path("disk/pic.ppm") + "' " + type + "BMP3:'" + m.path("disk/im.bmp") +
                            "' 2>/dev/null"),
                      0)
                << "ImageMagick is needed";
            m.write("disk/pels.rgb", "");
            ProbeResult r = Run({"bitmap", "A:\\im.bmp", "A:\\pels.rgb"});
            EXPECT_NE(lineOf(r.out, "bitmap"), "bitmap none") << "ImageMagick " << d.bits;
            EXPECT_EQ(m.read("disk/pels.rgb"), rgb) << "ImageMagick " << d.bits;
        }
    }
}

TEST_F(LogoProbe, TinyAndTextFilesAreNoBitmaps)
{
    for (const char* bytes : {"AB\n", "Hello, this is text.\r\n", "B"})
    {
        m.write("disk/t.bmp", bytes);
        EXPECT_EQ(lineOf(Run({"convert", "A:\\t.bmp"}).out, "layout"), "layout 0") << bytes;
        EXPECT_EQ(lineOf(Run({"bitmap", "A:\\t.bmp"}).out, "bitmap"), "bitmap none") << bytes;
    }
}

} // namespace

namespace
{

// The pels of every snapshot the probe wrote, in order.
std::vector<std::string> SnapshotBytes(const TempMachine& m)
{
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(m.path("snap")))
        files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> bytes;
    for (const std::string& f : files)
    {
        std::ifstream in(f, std::ios::binary);
        std::stringstream b;
        b << in.rdbuf();
        bytes.push_back(b.str());
    }
    return bytes;
}

TEST_F(LogoProbe, PaintedManyTimesItsFontsStayRight)
{
    // Three fonts a paint: well beyond the 154 local identifiers in all.
    m.write("disk/setup.lgo", "#background=0,0,128\n<Helv,28>Tarix\n<Tms Rmn,20>Modem\n<Courier,16>Setup\n");
    m.mkdir("snap");
    m.env["OS2HOST_SNAPSHOTS"] = m.path("snap");
    ProbeResult r = Run({"logo", "A:\\", "80"});
    EXPECT_EQ(lineOf(r.out, "logo"), "logo shown");
    std::vector<std::string> shots = SnapshotBytes(m);
    ASSERT_GT(shots.size(), 60u);
    for (size_t i = 1; i < shots.size(); i++)
        EXPECT_EQ(shots[i], shots[0]) << "snapshot " << i << " differs from the first";
}

TEST_F(LogoProbe, WithoutFontsTheRequestIsUsed)
{
    // No face can be listed at all: the logo is still shown, its lines in
    // fonts made from the requested face and height alone.
    m.machineFile("[drives]\nA = disk\nC = c\n[faults]\nGpiQueryFonts = -1\n");
    m.write("disk/setup.lgo", "<Helv,20>Tarix\n");
    ProbeResult r = Run({"logo", "A:\\", "1"});
    EXPECT_EQ(lineOf(r.out, "logo"), "logo shown");
}

} // namespace
