// os2rc on a script with one binary resource of 1, 4 and 16 MiB: the
// compile alone, and compile plus assembling the generated file (what a
// build does for a program's resources). Then findResource among 4096
// entries.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "output.h"
#include "resources.h"

namespace fs = std::filesystem;

namespace
{

// Writes a script and its binary into a temporary folder named after the process id, times os2rc
// on them as a shell command, and separately times lookups in a blob built in memory. run calls
// this before timing and removes the folder after the loop. The data is a computed pattern: byte 8
// is 8 * 131 >> 3 = 131. Each stream is a temporary, closed at the end of its statement, before
// os2rc starts.
fs::path setUp(size_t megabytes)
{
    fs::path dir = fs::temp_directory_path() / ("rc-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string bytes(megabytes << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char)(i * 131 >> 3);
    std::ofstream(dir / "big.bin", std::ios::binary) << bytes;
    std::ofstream(dir / "big.rc") << "RESOURCE 3000 500 \"big.bin\"\n";
    return dir;
}

void run(benchmark::State& state, bool assemble)
{
    fs::path dir = setUp((size_t)state.range(0));
    std::string cmd = std::string(OS2RC) + " --cc " + RC_CC + " -o " + (dir / "big.res").string() + " --asm " +
                      (dir / "big.S").string() + " " + (dir / "big.rc").string();
    // With && the assembler starts only after os2rc succeeds, and a failure of either gives a
    // nonzero status.
    if (assemble)
        cmd += std::string(" && ") + RC_CC + " -c " + (dir / "big.S").string() + " -o " + (dir / "big.o").string();
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("os2rc failed");
    state.SetBytesProcessed((int64_t)state.iterations() * (state.range(0) << 20));
    fs::remove_all(dir);
}

void BM_CompileBinaryResource(benchmark::State& state)
{
    run(state, false);
}
void BM_CompileAndAssemble(benchmark::State& state)
{
    run(state, true);
}
// Real time, because the work happens in child processes, whose CPU time is not this process's
// own.
BENCHMARK(BM_CompileBinaryResource)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompileAndAssemble)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindResource(benchmark::State& state)
{
    static std::string blob = [] {
        rc::ResourceSet set;
        // Odd ids get type 5 and even ids 3000, with 0 to 63 bytes: id 131 becomes type 5 with 3
        // bytes.
        for (uint32_t id = 0; id < 4096; ++id)
            set.entries[{id % 2 ? 5u : 3000u, id}] = std::string(id % 64, 'x');
        std::string error;
        return rc::buildBlob(set, &error);
    }();
    static bool registered = os2host::registerResources(9, blob.data(), blob.size());
    if (!registered)
        state.SkipWithError("blob refused");
    uint32_t id = 0;
    for (auto _ : state)
    {
        os2host::Resource r;
        // Follows the blob's type rule, so each lookup names an entry that was put in.
        benchmark::DoNotOptimize(os2host::findResource(9, id % 2 ? 5u : 3000u, id, &r));
        id = (id + 1) % 4096;
    }
}
BENCHMARK(BM_FindResource);

} // namespace

BENCHMARK_MAIN();
