// Costs of the file calls that the programs lean on: DosWrite of payload
// chunks, text-mode line output and input, finding files in a full folder,
// opening and closing, and page memory. The program sets up a temporary
// machine and runs itself again on it, since the layer reads its machine
// when it loads.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>


namespace fs = std::filesystem;

namespace
{
// Times OS/2 file, search and memory calls, plus C stream calls on drive paths, against a
// throwaway drive C:. main first finds DOS_BENCH_DIR unset and calls prepareMachine, which fills a
// folder, sets the environment and replaces the process; the second pass runs the benchmarks and
// deletes the folder. The write and text benchmarks create and delete their own files, while the
// search and open ones need the files that prepareMachine put in c/many.
void writeChunks(benchmark::State& state)
{
    std::vector<char> chunk((size_t)state.range(0), 'p');
    HFILE h;
    ULONG action, done;
    DosOpen("C:\\PAYLOAD.BIN", &h, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
            OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr);
    int n = 0;
    for (auto _ : state) {
        // Seeking to the end makes each write an append, and after the truncation below it brings
        // the position back to 0.
        DosSetFilePtr(h, 0, FILE_END, &done);
        DosWrite(h, chunk.data(), (ULONG)chunk.size(), &done);
        // Caps the file at 256 chunks, which is 1 MiB for 4096-byte chunks and 16 MiB for
        // 65536-byte ones. The truncation is kept out of the measured time.
        if (++n % 256 == 0) {
            state.PauseTiming();
            DosSetFileSize(h, 0);
            state.ResumeTiming();
        }
    }
    DosClose(h);
    DosDelete("C:\\PAYLOAD.BIN");
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void textLinesOut(benchmark::State& state)
{
    FILE* f = fopen("C:\\ANSWER.TXT", "w+t");
    for (auto _ : state)
        fputs("C:\\TARIX\\BIN\n", f);
    fclose(f);
    DosDelete("C:\\ANSWER.TXT");
    // 13 is the length of the string passed in: 12 characters and the newline.
    state.SetBytesProcessed((int64_t)state.iterations() * 13);
}

void textLinesIn(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "Line of an options file\r\n";
    // Written in binary mode so that the \r\n pairs reach the file as they stand; the text-mode
    // stream opened below then reads them.
    FILE* w = fopen("C:\\OPTIONS.TXT", "wb");
    fputs(text.c_str(), w);
    fclose(w);
    FILE* f = fopen("C:\\OPTIONS.TXT", "rt");
    char line[256];
    for (auto _ : state) {
        if (!fgets(line, sizeof line, f)) {
            state.PauseTiming();
            // Rewinding also clears the end-of-file state, so the next fgets starts again at the
            // first line.
            fseek(f, 0, SEEK_SET);
            state.ResumeTiming();
        }
    }
    fclose(f);
    DosDelete("C:\\OPTIONS.TXT");
    // Counts bytes as stored in the file: 23 characters plus \r\n make 25 per line.
    state.SetBytesProcessed((int64_t)state.iterations() * 25);
}

void findAll(benchmark::State& state)
{
    FILEFINDBUF3 buf;
    for (auto _ : state) {
        HDIR h = HDIR_SYSTEM;
        ULONG count = 1;
        APIRET rc = DosFindFirst("C:\\MANY\\*", &h, FILE_ARCHIVED, &buf, sizeof buf, &count, FIL_STANDARD);
        while (rc == NO_ERROR) {
            // count is both input and output: it asks for one entry and comes back as the number
            // found, so it is set again before each call.
            count = 1;
            rc = DosFindNext(h, &buf, sizeof buf, &count);
        }
        DosFindClose(h);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * 500);
}

// One name, as the launcher looks for its script: in another case than the
// file's (a folder scan) and in its own.
void findOne(benchmark::State& state)
{
    // The file on disk is c/many/setup.ins, so argument 1 gives its own case and argument 0 the
    // other one.
    const char* name = state.range(0) ? "C:\\many\\setup.ins" : "C:\\MANY\\SETUP.INS";
    FILEFINDBUF3 buf;
    for (auto _ : state) {
        HDIR h = HDIR_SYSTEM;
        ULONG count = 1;
        benchmark::DoNotOptimize(DosFindFirst(name, &h, FILE_ARCHIVED, &buf, sizeof buf, &count, FIL_STANDARD));
    }
}

void openClose(benchmark::State& state)
{
    HFILE h;
    ULONG action;
    for (auto _ : state) {
        DosOpen("C:\\MANY\\file250", &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr);
        DosClose(h);
    }
}

void pageMemory(benchmark::State& state)
{
    // The loop writes just the first byte of the block, so filling 64 KiB or 1 MiB is no part of
    // what it adds to the cost.
    for (auto _ : state) {
        PVOID p;
        DosAllocMem(&p, (ULONG)state.range(0), PAG_COMMIT | PAG_READ | PAG_WRITE);
        ((char*)p)[0] = 1;
        DosFreeMem(p);
    }
}

// A machine of its own: drive C: with a folder of 500 files.
bool prepareMachine(char** argv)
{
    char tmpl[] = "/tmp/dosbench-XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    fs::path root = tmpl;
    fs::create_directories(root / "c/many");
    for (int i = 0; i < 500; ++i)
        std::ofstream(root / ("c/many/file" + std::to_string(i))) << i;
    std::ofstream(root / "c/many/setup.ins") << "script";
    std::ofstream(root / "machine.ini") << "[drives]\nC = c\n";
    // Marks the second pass for main and tells it which folder to delete. It must be set before
    // execv, which hands the environment on.
    setenv("DOS_BENCH_DIR", tmpl, 1);
    setenv("OS2HOST_MACHINE", (root / "machine.ini").c_str(), 1);
    unsetenv("OS2HOST_JOURNAL");
    unsetenv("OS2HOST_EPOCH");
    // execv returns only on failure, so reaching the next line means that no second pass started.
    // argv goes along unchanged, which keeps the benchmark flags.
    execv("/proc/self/exe", argv);
    return false;
}
} // namespace

BENCHMARK(writeChunks)->Arg(4096)->Arg(65536);
BENCHMARK(textLinesOut);
BENCHMARK(textLinesIn);
BENCHMARK(findAll);
BENCHMARK(findOne)->Arg(0)->Arg(1);
BENCHMARK(openClose);
BENCHMARK(pageMemory)->Arg(65536)->Arg(1 << 20);

int main(int argc, char** argv)
{
    const char* dir = std::getenv("DOS_BENCH_DIR");
    if (!dir)
        return prepareMachine(argv) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
