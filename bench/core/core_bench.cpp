// Costs of the machine layer's hot calls: path resolution (exact case and
// a case-insensitive folder scan), journal appends, JSON escaping, budget
// charges, fault look-ups and the clock. The program runs itself again on
// a temporary machine of its own, so it needs no set-up.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "host.h"

namespace fs = std::filesystem;

// Times single calls into os2host, with each loop running one call or a matched pair on fixed
// arguments. main runs twice in the same process: with CORE_BENCH_DIR unset it builds a folder
// tree and machine.ini, puts their paths in the environment and replaces itself through execv. The
// second time the variable is set, so it runs the benchmarks and then deletes the folder. Paths
// and fault names in the loops depend on what main writes there.
static void BM_ResolveExactCase(benchmark::State& state)
{
    os2host::ResolvedPath r;
    for (auto _ : state)
        benchmark::DoNotOptimize(os2host::resolvePath("C:\\Alpha\\Beta\\Gamma\\file.txt", &r));
}
BENCHMARK(BM_ResolveExactCase);

// Every component in the wrong case, the last one in a folder of 500 entries.
static void BM_ResolveOtherCase(benchmark::State& state)
{
    os2host::ResolvedPath r;
    for (auto _ : state)
        benchmark::DoNotOptimize(os2host::resolvePath("c:\\ALPHA\\beta\\GAMMA\\FILE.TXT", &r));
}
BENCHMARK(BM_ResolveOtherCase);

static void BM_JournalEvent(benchmark::State& state)
{
    for (auto _ : state)
        os2host::journal("bench",
                         os2host::JsonFields().add("name", "C:\\TEMP\\~INS0463.~MP").add("rc", 0));
}
BENCHMARK(BM_JournalEvent);

static void BM_JsonString(benchmark::State& state)
{
    // 37 is odd, so i * 37 modulo 256 goes through all 256 byte values before it repeats, and the
    // 4096 bytes hold each value 16 times. For example, i = 7 gives 259, stored as 3.
    std::string bytes;
    for (int i = 0; i < 4096; ++i)
        bytes += (char)(i * 37);
    for (auto _ : state)
        benchmark::DoNotOptimize(os2host::jsonString(bytes));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_JsonString);

static void BM_ChargeAndRefund(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The two charges cancel out, so the budget does not drift however many iterations the
        // library picks.
        os2host::chargeDrive(2, 512);
        os2host::chargeDrive(2, -512);
    }
}
BENCHMARK(BM_ChargeAndRefund);

static void BM_FaultMiss(benchmark::State& state)
{
    // machine.ini lists faults for DosOpen on C:\X and for DosDelete, but none for DosRead: the
    // path matches an entry, the call does not.
    long v;
    for (auto _ : state)
        benchmark::DoNotOptimize(os2host::fault("DosRead", "C:\\X", &v));
}
BENCHMARK(BM_FaultMiss);

static void BM_ClockMs(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(os2host::clockMs());
}
BENCHMARK(BM_ClockMs);

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("CORE_BENCH_DIR");
    if (!tmp)
    {
        char tmpl[] = "/tmp/corebench-XXXXXX";
        if (!::mkdtemp(tmpl)) return 1;
        fs::path root = tmpl;
        fs::create_directories(root / "c/Alpha/Beta/Gamma");
        std::ofstream(root / "c/Alpha/Beta/Gamma/file.txt") << "x";
        for (int i = 0; i < 500; ++i)
            std::ofstream(root / ("c/Alpha/Beta/Gamma/entry" + std::to_string(i)));
        std::ofstream(root / "machine.ini") << "[drives]\nC = c\n[drive C]\nfree = 1000000000\n"
                                               "[faults]\nDosOpen C:\\X = 5\nDosDelete = 5\n";
        ::setenv("CORE_BENCH_DIR", tmpl, 1);
        ::setenv("OS2HOST_MACHINE", (root / "machine.ini").c_str(), 1);
        ::setenv("OS2HOST_JOURNAL", (root / "journal.jsonl").c_str(), 1);
        ::unsetenv("OS2HOST_EPOCH");
        ::execv("/proc/self/exe", argv);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The error_code form does not throw, so a failed clean-up leaves the exit status at 0.
    std::error_code ec;
    fs::remove_all(tmp, ec);
    return 0;
}
