// Costs of the window services on the headless display (no snapshots).
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>

#include <benchmark/benchmark.h>

#include <string>


namespace
{
// Times message passing, dialogs, message boxes and entry-field painting through the window calls,
// all on one thread. main fills this handle and creates the message queue before any benchmark
// runs; the window classes are registered on first use, so they already see the filled handle.
// Benchmarks that need a window of their own create it before the timed loop and destroy it
// afterwards.
HAB hab;

MRESULT EXPENTRY Counter(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Answering here keeps default processing out of the post and send timings.
    if (msg == WM_USER)
        return (MRESULT)1;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HWND makeWindow()
{
    // The static initialiser runs once per process, however often the library re-enters a
    // benchmark with another iteration count.
    static bool registered = WinRegisterClass(hab, "BenchCounter", Counter, 0, 0);
    (void)registered;
    return WinCreateWindow(HWND_DESKTOP, "BenchCounter", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1,
                           nullptr, nullptr);
}

void BM_PostPeekDispatch(benchmark::State& state)
{
    HWND w = makeWindow();
    QMSG q;
    for (auto _ : state)
    {
        WinPostMsg(w, WM_USER, 0, 0);
        // The zero filter accepts any message; one removal per post keeps the queue from growing
        // over the iterations.
        WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE);
        benchmark::DoNotOptimize(WinDispatchMsg(hab, &q));
    }
    WinDestroyWindow(w);
}
BENCHMARK(BM_PostPeekDispatch);

void BM_SendMsg(benchmark::State& state)
{
    HWND w = makeWindow();
    for (auto _ : state)
        benchmark::DoNotOptimize(WinSendMsg(w, WM_USER, 0, 0));
    WinDestroyWindow(w);
}
BENCHMARK(BM_SendMsg);

MRESULT EXPENTRY EndAtOnce(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Posted, not sent: the command waits in the queue until the dialog's own loop fetches it
    // after initialisation, and WinDefDlgProc then dismisses the dialog.
    if (msg == WM_INITDLG)
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Template 100 holds eleven controls: load, lay out, paint, dismiss, destroy.
void BM_DialogBox(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, EndAtOnce, NULLHANDLE, 100, 0));
}
BENCHMARK(BM_DialogBox)->Unit(benchmark::kMicrosecond);

void BM_MessageBox(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP,
                                               "Target directory could not be created. To continue "
                                               "with the installation, you must enter a valid target "
                                               "directory.",
                                               "Target Directory", 0, MB_OK | MB_ERROR | MB_MOVEABLE));
}
BENCHMARK(BM_MessageBox)->Unit(benchmark::kMicrosecond);

// An entry field holding N bytes (its limit raised), painted with the
// cursor at the start, then at the end: the layout, the scroll over the
// whole text and the drawing of two paints.
void BM_EntryFieldPaint(benchmark::State& state)
{
    const size_t n = (size_t)state.range(0);
    ULONG fcf = FCF_TITLEBAR;
    HWND client = 0;
    static bool registered = WinRegisterClass(hab, "BenchHost", WinDefWindowProc, 0, 0);
    (void)registered;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "BenchHost", "", 0, NULLHANDLE, 0, &client);
    WinSetWindowPos(frame, HWND_TOP, 10, 10, 400, 100, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    HWND entry = WinCreateWindow(client, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL, 10, 10, 300, 20,
                                 client, HWND_TOP, 1, nullptr, nullptr);
    // An entry field takes 32 characters by default, so the limit must rise before the longer
    // texts are set.
    WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(65535), 0);
    std::string text(n, 'x');
    WinSetWindowText(entry, text.c_str());
    WinSetFocus(HWND_DESKTOP, entry);
    for (auto _ : state)
    {
        WinSendMsg(entry, EM_SETSEL, MPFROM2SHORT(0, 0), 0);
        // Painting at once keeps this paint apart from the next one; otherwise both selection
        // changes could merge into a single paint.
        WinUpdateWindow(entry);
        WinSendMsg(entry, EM_SETSEL, MPFROM2SHORT(n, n), 0);
        WinUpdateWindow(entry);
    }
    state.SetComplexityN((int64_t)n);
    WinDestroyWindow(frame);
}
// Runs with n = 32, 64, 512, 4096 and 32768: the lower bound, then powers of 8.
BENCHMARK(BM_EntryFieldPaint)->RangeMultiplier(8)->Range(32, 32768)->Complexity()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
