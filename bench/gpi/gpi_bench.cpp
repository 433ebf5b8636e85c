// What painting a dialog-sized window costs in the software renderer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "gpi_host.h"

namespace
{

// Measures drawing calls on an in-memory window, from plain fills and text to bitmaps and PNG
// output. Window ties a pel buffer to a presentation space that draws into it, and the benchmarks
// build theirs before the timed loop. The presentation space is given the address of s, so it is
// destroyed in the destructor body, before s goes. Pass a Window by reference, since a copy would
// destroy the same hps twice.
struct Window
{
    os2host::Surface s;
    HPS hps = 0;
    Window(LONG cx, LONG cy)
    {
        s.cx = cx;
        s.cy = cy;
        // The cast widens before the multiplication; 640 x 480 gives 307200 entries, one per pel.
        s.pels.assign((size_t)cx * cy, 0xCCCCCC);
        hps = os2host::createSurfacePS(0, &s, 0, POINTL{0, 0}, RECTL{0, 0, cx, cy});
    }
    ~Window() { os2host::destroySurfacePS(hps); }
};

void selectHelv(HPS hps, LONG height)
{
    FATTRS fa{};
    fa.usRecordLength = sizeof fa;
    std::strcpy(fa.szFacename, "Helv");
    fa.lMaxBaselineExt = height;
    fa.fsSelection = FATTR_SEL_BOLD;
    // This defines the font under id 1; text uses it only once GpiSetCharSet has selected that id.
    GpiCreateLogFont(hps, nullptr, 1, &fa);
    GpiSetCharSet(hps, 1);
}

void BM_FillWindow(benchmark::State& st)
{
    Window w(640, 480);
    RECTL r{0, 0, 640, 480};
    for (auto _ : st)
        WinFillRect(w.hps, &r, CLR_PALEGRAY);
    st.SetItemsProcessed(st.iterations() * 640 * 480);
}
BENCHMARK(BM_FillWindow);

// One line of dialog text (the glyphs are cached after the first call).
void BM_DrawTextLine(benchmark::State& st)
{
    Window w(640, 100);
    selectHelv(w.hps, (LONG)st.range(0));
    char text[] = "Setup is initializing. Please wait ...";
    RECTL r{0, 0, 640, 100};
    for (auto _ : st)
        WinDrawText(w.hps, -1, text, &r, CLR_BLACK, CLR_PALEGRAY, DT_CENTER | DT_VCENTER);
    st.SetItemsProcessed(st.iterations() * (int64_t)std::strlen(text));
}
BENCHMARK(BM_DrawTextLine)->Arg(13)->Arg(28);

void BM_QueryTextBox(benchmark::State& st)
{
    Window w(10, 10);
    selectHelv(w.hps, 20);
    POINTL box[TXTBOX_COUNT];
    const char* text = "Tarix Modem Installation";
    for (auto _ : st)
        GpiQueryTextBox(w.hps, (LONG)std::strlen(text), (PCH)text, TXTBOX_COUNT, box);
}
BENCHMARK(BM_QueryTextBox);

// A 640 x 480 logo bitmap of 8 bits per pel: creation and one draw.
void BM_BitmapCreateAndDraw(benchmark::State& st)
{
    // Header of 64 bytes, 256 colours of 4 bytes and 307200 pels make 308288 bytes. Rows of 640
    // bytes are already a multiple of 4, so they need no padding.
    std::vector<uint8_t> block(64 + 256 * 4 + 640 * 480, 0);
    BITMAPINFOHEADER2 h{};
    h.cbFix = 64;
    h.cx = 640;
    h.cy = 480;
    h.cPlanes = 1;
    h.cBitCount = 8;
    std::memcpy(block.data(), &h, sizeof h);
    for (size_t i = 0; i < 640 * 480; ++i)
        block[64 + 1024 + i] = (uint8_t)i;
    Window w(660, 500);
    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    SIZEL size{0, 0};
    HPS mem = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    POINTL at{3, 3};
    for (auto _ : st)
    {
        HBITMAP hbm = GpiCreateBitmap(mem, (PBITMAPINFOHEADER2)block.data(), CBM_INIT, block.data() + 64 + 1024,
                                      (PBITMAPINFO2)block.data());
        WinDrawBitmap(w.hps, hbm, nullptr, &at, CLR_NEUTRAL, CLR_BACKGROUND, DBM_NORMAL);
        // Deleted in each pass, so bitmaps do not pile up over the run.
        GpiDeleteBitmap(hbm);
    }
    // Taken down in reverse order: detach the presentation space, destroy it, then close its
    // device context.
    GpiAssociate(mem, 0);
    GpiDestroyPS(mem);
    DevCloseDC(hdc);
}
BENCHMARK(BM_BitmapCreateAndDraw)->Unit(benchmark::kMillisecond);

void BM_WritePng(benchmark::State& st)
{
    Window w(640, 480);
    // The process id keeps runs at the same time from writing to one file.
    std::string path = "/tmp/gpi_bench_" + std::to_string(getpid()) + ".png";
    for (auto _ : st)
        os2host::writePng(w.s, path);
    std::remove(path.c_str());
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
