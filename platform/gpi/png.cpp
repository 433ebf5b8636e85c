// PNG files of surfaces (libpng): snapshots of windows, and reading them
// back for tests and tools. Row 0 of a surface is its bottom row, a PNG's
// first row its top one.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "gpi_host.h"

namespace os2host
{

namespace
{

// Errors come back through longjmp; nothing with a destructor may live
// across the setjmp in these functions' frames.
bool writeRows(FILE* f, const Surface& s, png_bytep row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // A libpng error in any later call jumps back here, and a null info takes the same exit. The
    // row buffer stays with the caller, which frees it either way.
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)s.cx, (png_uint_32)s.cy, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows go out from the highest index down: with cy = 3 the order is 2, 1, 0.
    for (LONG y = s.cy - 1; y >= 0; --y)
    {
        const uint32_t* src = s.pels.data() + (size_t)y * s.cx;
        for (LONG x = 0; x < s.cx; ++x)
        {
            // A pel 0x00C0A000 becomes the bytes C0, A0, 00; bits 24 to 31 are dropped.
            row[3 * x] = (png_byte)(src[x] >> 16);
            row[3 * x + 1] = (png_byte)(src[x] >> 8);
            row[3 * x + 2] = (png_byte)src[x];
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool readRows(FILE* f, Surface* out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    png_bytep row = nullptr;
    if (!info || setjmp(png_jmpbuf(png)))
    {
        free(row);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    // Beyond 65536 pels on a side, libpng raises an error while reading the header, before any pel
    // memory is allocated.
    png_set_user_limits(png, 1 << 16, 1 << 16);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    // These conversions bring the input to 8-bit RGB, three bytes a pel. They must be requested
    // before png_read_update_info, which works them into the row size tested below.
    if (depth == 16)
        png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (depth < 8)
        png_set_packing(png);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    // The area is capped as well as the sides: 65536 x 256 is exactly 2^24 pels and passes, 65536
    // x 257 fails. png_error leaves through the setjmp above.
    if (png_get_rowbytes(png, info) != (size_t)w * 3 || (uint64_t)w * h > ((uint64_t)1 << 24))
        png_error(png, "unexpected layout");
    row = (png_bytep)malloc((size_t)w * 3);
    out->cx = (LONG)w;
    out->cy = (LONG)h;
    out->pels.assign((size_t)w * h, 0);
    for (png_uint_32 y = 0; y < h; ++y)
    {
        png_read_row(png, row, nullptr);
        uint32_t* dst = out->pels.data() + (size_t)(h - 1 - y) * w;
        for (png_uint_32 x = 0; x < w; ++x)
            dst[x] = (uint32_t)row[3 * x] << 16 | (uint32_t)row[3 * x + 1] << 8 | row[3 * x + 2];
    }
    // An error in the chunks after the pels still fails the whole read.
    png_read_end(png, nullptr);
    free(row);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool writePng(const Surface& s, const std::string& hostPath)
{
    // writeRows indexes pels by cx and cy unchecked, so their count must match here.
    if (s.cx <= 0 || s.cy <= 0 || s.pels.size() != (size_t)s.cx * s.cy)
        return false;
    // Writing beside the target and renaming at the end keeps an existing file intact until the
    // new one is complete; the process id keeps processes apart.
    std::string tmp = hostPath + ".tmp" + std::to_string(getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    png_bytep row = (png_bytep)malloc((size_t)s.cx * 3);
    bool ok = row && writeRows(f, s, row);
    free(row);
    // fclose comes first in the expression so that it runs even after a failure; it also reports
    // buffered data that could not be written.
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(tmp.c_str(), hostPath.c_str()) == 0)
        return true;
    std::remove(tmp.c_str());
    return false;
}

bool readPng(const std::string& hostPath, Surface* out)
{
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f)
        return false;
    // Decoding into a local leaves *out untouched when the read fails.
    Surface s;
    bool ok = readRows(f, &s);
    std::fclose(f);
    if (ok)
        *out = std::move(s);
    return ok;
}

} // namespace os2host
