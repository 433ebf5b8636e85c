// PNG snapshots: written with the top row first, read back equal.
#include <png.h>

#include "gpi_test_util.h"

using namespace gpitest;

namespace
{

// Reads a PNG with libpng directly (not through the layer), rows as stored.
bool readRaw(const std::string& path, png_uint_32* w, png_uint_32* h, std::vector<std::vector<uint8_t>>* rows,
             int* colorType)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // With no handlers given, libpng's default error routine jumps to the setjmp point below. That
    // point must be set after both structures exist and before the first read, or an error would
    // have nowhere valid to return to.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    *colorType = png_get_color_type(png, info);
    // The row size is known only once png_read_info has parsed the header. For 8-bit RGB it is
    // three bytes a pel, so 15 for a width of 5.
    rows->assign(*h, std::vector<uint8_t>(png_get_rowbytes(png, info)));
    for (auto& r : *rows)
        png_read_row(png, r.data(), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

} // namespace

TEST(WritePng, TopRowFirstAndReadBackEqual)
{
    os2host::Surface s = makeSurface(5, 3);
    // Each pel gets its own colour, for example (3,2) gives red 150, green 200, blue 5, so swapped
    // rows, columns or channels would show up.
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 5; ++x)
            s.pels[(size_t)y * 5 + x] = (uint32_t)((x * 50) << 16 | (y * 100) << 8 | (x + y));
    std::string dir = tempDir();
    std::string path = dir + "/snap.png";
    ASSERT_TRUE(os2host::writePng(s, path));
    png_uint_32 w, h;
    std::vector<std::vector<uint8_t>> rows;
    int type;
    ASSERT_TRUE(readRaw(path, &w, &h, &rows, &type));
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(h, 3u);
    EXPECT_EQ(type, PNG_COLOR_TYPE_RGB);
    // First stored row = the surface's top row (y = 2).
    for (png_uint_32 r = 0; r < h; ++r)
        for (LONG x = 0; x < 5; ++x)
        {
            uint32_t want = pel(s, x, 2 - (LONG)r);
            EXPECT_EQ(rows[r][3 * x], (want >> 16) & 255);
            EXPECT_EQ(rows[r][3 * x + 1], (want >> 8) & 255);
            EXPECT_EQ(rows[r][3 * x + 2], want & 255);
        }
    // Reading back has to undo the row flip, so the pels compare equal in the surface's own
    // bottom-up order.
    os2host::Surface back;
    ASSERT_TRUE(os2host::readPng(path, &back));
    EXPECT_EQ(back.cx, s.cx);
    EXPECT_EQ(back.cy, s.cy);
    EXPECT_EQ(back.pels, s.pels);
}

TEST(WritePng, RefusesEmptySurfacesAndUnwritablePathsLeavingNothing)
{
    std::string dir = tempDir();
    os2host::Surface empty;
    EXPECT_FALSE(os2host::writePng(empty, dir + "/a.png"));
    os2host::Surface s = makeSurface(2, 2);
    EXPECT_FALSE(os2host::writePng(s, dir + "/missing-folder/a.png"));
    os2host::Surface wrong = makeSurface(2, 2);
    // Three pels for a 2 by 2 surface: the size must be checked before the rows are read.
    wrong.pels.pop_back();
    EXPECT_FALSE(os2host::writePng(wrong, dir + "/b.png"));
    // An empty listing shows that no partial file was left by the refused writes. It has to run
    // before c.png is created below.
    EXPECT_EQ(run("ls -A '" + dir + "'"), "");
    os2host::Surface junk;
    writeFile(dir + "/c.png", "not a png");
    EXPECT_FALSE(os2host::readPng(dir + "/c.png", &junk));
}
