// A host program on the graphics library for the catalogue tests: it runs on
// the machine and code page its environment names and prints what it sees.
//   gpiprobe fonts FACE|*          one line per record: face height asc desc avg lMatch
//   gpiprobe width FACE HEIGHT HEX text-box width of the bytes HEX in that font
//   gpiprobe wrap HEX WIDTH        bytes used by one DT_WORDBREAK line
//   gpiprobe ink FACE HEIGHT HEX   ink box of drawn text, text-box width, height, ascender
//   gpiprobe memdc x               whether a memory DC, PS and bitmap can be made
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "const_api.h"
#include "gpi_host.h"

namespace
{

std::string unhex(const char* h)
{
    std::string s;
    for (size_t i = 0; h[i] && h[i + 1]; i += 2)
        s.push_back((char)std::strtol(std::string(h + i, 2).c_str(), nullptr, 16));
    return s;
}

bool select(HPS hps, const char* face, LONG height)
{
    FATTRS fa{};
    fa.usRecordLength = sizeof fa;
    std::snprintf(fa.szFacename, sizeof fa.szFacename, "%s", face);
    fa.lMaxBaselineExt = height;
    return GpiCreateLogFont(hps, nullptr, 1, &fa) != GPI_ERROR && GpiSetCharSet(hps, 1);
}

LONG width(HPS hps, const std::string& s)
{
    POINTL box[TXTBOX_COUNT];
    GpiQueryTextBox(hps, (LONG)s.size(), (PCH)s.data(), TXTBOX_COUNT, box);
    return box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    os2host::Surface s;
    s.cx = 400;
    s.cy = 60;
    s.pels.assign((size_t)s.cx * s.cy, 0xFFFFFF);
    HPS hps = os2host::createSurfacePS(0, &s, 0, POINTL{0, 0}, RECTL{0, 0, s.cx, s.cy});
    std::string cmd = argv[1];
    if (cmd == "fonts")
    {
        const char* face = std::strcmp(argv[2], "*") == 0 ? nullptr : argv[2];
        LONG n = 0;
        LONG total = GpiQueryFonts(hps, QF_PUBLIC | QF_PRIVATE, face, &n, sizeof(FONTMETRICS), nullptr);
        std::printf("count %d\n", (int)total);
        if (total <= 0)
            return 0;
        std::vector<FONTMETRICS> fm(total);
        n = total;
        GpiQueryFonts(hps, QF_PUBLIC | QF_PRIVATE, face, &n, sizeof(FONTMETRICS), fm.data());
        for (const FONTMETRICS& m : fm)
            std::printf("%s|%d|%d|%d|%d|%d\n", m.szFacename, (int)m.lMaxBaselineExt, (int)m.lMaxAscender,
                        (int)m.lMaxDescender, (int)m.lAveCharWidth, (int)m.lMatch);
    }
    else if (cmd == "width" && argc == 5)
    {
        if (!select(hps, argv[2], std::atoi(argv[3])))
            return 3;
        std::printf("%d\n", (int)width(hps, unhex(argv[4])));
    }
    else if (cmd == "wrap" && argc == 4)
    {
        std::string t = unhex(argv[2]);
        RECTL r{0, 0, std::atoi(argv[3]), 60};
        std::printf("%d\n", (int)WinDrawText(hps, (LONG)t.size(), t.data(), &r, CLR_BLACK, CLR_WHITE,
                                              DT_WORDBREAK | DT_QUERYEXTENT));
    }
    else if (cmd == "ink" && argc == 5)
    {
        if (!select(hps, argv[2], std::atoi(argv[3])))
            return 3;
        RECTL r{0, 0, s.cx, s.cy};
        std::string text = unhex(argv[4]);
        WinDrawText(hps, (LONG)text.size(), text.data(), &r, CLR_BLACK, CLR_WHITE, 0);
        LONG x0 = s.cx, x1 = 0, y0 = s.cy, y1 = 0;
        for (LONG y = 0; y < s.cy; ++y)
            for (LONG x = 0; x < s.cx; ++x)
                if (s.pels[(size_t)y * s.cx + x] != 0xFFFFFF)
                    x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
        FONTMETRICS m{};
        GpiQueryFontMetrics(hps, sizeof m, &m);
        std::printf("%d %d %d %d %d %d %d\n", (int)x0, (int)y0, (int)x1, (int)y1, (int)width(hps, text),
                    (int)m.lMaxBaselineExt, (int)m.lMaxAscender);
    }
    else if (cmd == "memdc")
    {
        HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
        SIZEL size{0, 0};
        HPS mem = hdc ? GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC) : 0;
        BITMAPINFOHEADER2 h{};
        h.cbFix = sizeof h;
        h.cx = h.cy = 1;
        h.cPlanes = 1;
        h.cBitCount = 24;
        HBITMAP hbm = mem ? GpiCreateBitmap(mem, &h, 0, nullptr, nullptr) : 0;
        std::printf("%u %u %u\n", hdc ? 1u : 0u, mem ? 1u : 0u, hbm ? 1u : 0u);
    }
    else
        return 2;
    os2host::destroySurfacePS(hps);
    return 0;
}
