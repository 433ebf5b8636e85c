// os2ptr [-t RRGGBB] PICTURE OUTPUT: writes PICTURE (any bitmap file the
// host layer reads) as an OS/2 colour icon file, the form of PM's pointer
// and icon resources: a "CI" header of the 1-bit AND/XOR mask bitmap (twice
// the picture's height: XOR rows first, then AND) and a "CI" header of the
// colour bitmap, with OS/2 1.x bitmap headers and palettes, then the mask
// and colour rows. Pels of the colour given with -t are transparent (AND 1,
// XOR 0, black in the colour bitmap); every other pel is opaque (AND 0,
// XOR 0) and shows its colour. The colour bitmap has 4 or 8 bits per pel
// with a palette of the colours in the order they first appear, or 24 bits
// when there are more than 256. The output appears complete or not at all.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "gpi_host.h"

namespace
{

void put16(std::string& out, uint32_t v)
{
    out += (char)(v & 0xFF);
    out += (char)(v >> 8 & 0xFF);
}

void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

size_t rowBytes(LONG cx, uint32_t bits)
{
    return ((size_t)cx * bits + 31) / 32 * 4;
}

// BITMAPFILEHEADER with its 12-byte BITMAPINFOHEADER (OS/2 1.x).
void fileHeader(std::string& out, uint32_t offBits, LONG cx, LONG cy, uint32_t bits)
{
    put16(out, BFT_COLORICON);
    put32(out, 26); // the size of the two headers
    put16(out, 0);  // hot spot: the lower left corner
    put16(out, 0);
    put32(out, offBits);
    put32(out, 12);
    put16(out, (uint32_t)cx);
    put16(out, (uint32_t)cy);
    put16(out, 1);
    put16(out, bits);
}

void putRgb(std::string& out, uint32_t rgb)
{
    out += (char)(rgb & 0xFF);
    out += (char)(rgb >> 8 & 0xFF);
    out += (char)(rgb >> 16 & 0xFF);
}

// Transparent pels: none, or those of one colour.
struct Transparency
{
    bool any = false;
    uint32_t rgb = 0;
    bool of(uint32_t pel) const { return any && pel == rgb; }
};

bool makeIcon(const os2host::Surface& s, Transparency clear, std::string* out, std::string* why)
{
    if (s.cx <= 0 || s.cy <= 0 || s.cx > 0xFFFF || 2 * s.cy > 0xFFFF)
    {
        *why = "the picture is too large for an icon";
        return false;
    }
    std::vector<uint32_t> palette;
    std::map<uint32_t, uint32_t> index;
    auto colourOf = [&](uint32_t pel) { return clear.of(pel) ? 0u : pel; };
    for (uint32_t pel : s.pels)
        if (index.emplace(colourOf(pel), (uint32_t)palette.size()).second)
            palette.push_back(colourOf(pel));
    uint32_t bits = palette.size() <= 16 ? 4 : palette.size() <= 256 ? 8 : 24;
    if (bits == 24)
        palette.clear();
    else
        palette.resize((size_t)1 << bits, 0);

    const size_t maskRow = rowBytes(s.cx, 1), colorRow = rowBytes(s.cx, bits);
    const uint32_t maskHeaders = 26 + 2 * 3, colorHeaders = 26 + 3 * (uint32_t)palette.size();
    const uint32_t maskBits = maskHeaders + colorHeaders;
    const uint32_t colorBits = maskBits + (uint32_t)(maskRow * 2 * s.cy);

    std::string f;
    fileHeader(f, maskBits, s.cx, 2 * s.cy, 1);
    putRgb(f, 0x000000);
    putRgb(f, 0xFFFFFF);
    fileHeader(f, colorBits, s.cx, s.cy, bits);
    for (uint32_t rgb : palette)
        putRgb(f, rgb);
    // XOR mask: all zero. AND mask: 1 where the screen shows through.
    f.append(maskRow * s.cy, '\0');
    for (LONG y = 0; y < s.cy; ++y)
    {
        std::string row(maskRow, '\0');
        for (LONG x = 0; x < s.cx; ++x)
            if (clear.of(s.pels[(size_t)y * s.cx + x]))
                row[x / 8] = (char)(row[x / 8] | 0x80 >> (x % 8));
        f += row;
    }
    for (LONG y = 0; y < s.cy; ++y)
    {
        std::string row(colorRow, '\0');
        for (LONG x = 0; x < s.cx; ++x)
        {
            uint32_t pel = colourOf(s.pels[(size_t)y * s.cx + x]);
            if (bits == 24)
            {
                row[3 * x] = (char)(pel & 0xFF);
                row[3 * x + 1] = (char)(pel >> 8 & 0xFF);
                row[3 * x + 2] = (char)(pel >> 16 & 0xFF);
            }
            else if (bits == 8)
                row[x] = (char)index[pel];
            else
                row[x / 2] = (char)(row[x / 2] | index[pel] << (x % 2 ? 0 : 4));
        }
        f += row;
    }
    *out = std::move(f);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Transparency clear;
    if (argc == 5 && std::string(argv[1]) == "-t")
    {
        char* end = nullptr;
        unsigned long rgb = std::strtoul(argv[2], &end, 16);
        if (std::strlen(argv[2]) != 6 || *end != 0)
        {
            std::fprintf(stderr, "os2ptr: -t takes a colour RRGGBB, not '%s'\n", argv[2]);
            return 2;
        }
        clear.any = true;
        clear.rgb = (uint32_t)rgb;
        argv += 2;
        argc -= 2;
    }
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: os2ptr [-t RRGGBB] PICTURE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof())
    {
        std::fprintf(stderr, "os2ptr: cannot read %s\n", argv[1]);
        return 1;
    }
    os2host::Surface picture;
    if (!os2host::decodeBitmapBytes(bytes.data(), bytes.size(), &picture))
    {
        std::fprintf(stderr, "os2ptr: %s is not a bitmap file\n", argv[1]);
        return 1;
    }
    std::string icon, why;
    if (!makeIcon(picture, clear, &icon, &why))
    {
        std::fprintf(stderr, "os2ptr: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(icon.data(), (std::streamsize)icon.size());
        if (!out.flush())
        {
            std::remove(tmp.c_str());
            std::fprintf(stderr, "os2ptr: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0)
    {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "os2ptr: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
