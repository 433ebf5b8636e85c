// The hand-off's cost: writing the payload groups from the launcher's own
// resources (decode each chunk, one DosWrite per chunk), against copying
// the same decoded bytes with DosWrite alone (the baseline). Page memory is counted at
// DosAllocMem, so the peak that the extraction needs is reported too.
//
// BM_WritePayloadFilesBaseline is the hand-off as it was: the same
// WritePayloadFile and store code with the decoder it replaced
// (bench/implode/baseline).
//
// Arg 0: our own payload; arg 1: a group of the shipped engine's size.
//
// Runs on the machine named by OS2HOST_MACHINE (default machine otherwise)
// and writes into C:\QMBENCH.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <map>
#include <string>
#include <vector>
#include <sys/resource.h>


#include "handoff.h"
#include "launcher_state.h"

// WritePayloadFile compiled against the baseline decoder.
int BaselineWritePayloadFile(const char* dir, ULONG group, const char* name);

namespace
{
std::map<void*, ULONG> g_blocks;
ULONG g_current, g_peak;

template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag)
{
    APIRET rc = next<APIRET (*)(PPVOID, ULONG, ULONG)>("DosAllocMem")(ppb, cb, flag);
    if (rc == NO_ERROR)
    {
        g_blocks[*ppb] = cb;
        g_current += cb;
        if (g_current > g_peak)
            g_peak = g_current;
    }
    return rc;
}

APIRET DosFreeMem(PVOID pb)
{
    auto it = g_blocks.find(pb);
    if (it != g_blocks.end())
    {
        g_current -= it->second;
        g_blocks.erase(it);
    }
    return next<APIRET (*)(PVOID)>("DosFreeMem")(pb);
}

namespace
{
const char kDir[] = "C:\\QMBENCH\\";

void setUp()
{
    static bool done;
    if (done)
        return;
    done = true;
    LauncherStateReset();
    g_launcher.hab = WinInitialize(0);
    WinCreateMsgQueue(g_launcher.hab, 0);
    DosCreateDir("C:\\QMBENCH", 0);
}

std::string readAll(const char* path)
{
    HFILE f = 0;
    ULONG action = 0;
    std::string bytes;
    if (DosOpen(path, &f, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, 0) != NO_ERROR)
        return bytes;
    char buf[65536];
    ULONG got = 0;
    while (DosRead(f, buf, sizeof buf, &got) == NO_ERROR && got > 0)
        bytes.append(buf, got);
    DosClose(f);
    return bytes;
}

long maxRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

#define SIZED_GROUP 700 // the shipped engine's size: 12 chunks

// Groups written per iteration: ours (the deleter and the engine) or the
// engine-sized one.
std::vector<std::pair<ULONG, const char*>> groupsOf(int which)
{
    if (which == 0)
        return {{DELETER_GROUP, DELETER_FILE}, {ENGINE_GROUP, ENGINE_FILE}};
    return {{SIZED_GROUP, "SIZED.BIN"}};
}

using WriteGroupFn = int (*)(const char* dir, ULONG group, const char* name);

// Writes the groups with `write` per iteration; the files are read back
// once, after the timed runs (reading is no part of the hand-off), and
// compared with what WritePayloadFile writes.
void writeGroups(benchmark::State& state, WriteGroupFn write)
{
    setUp();
    g_peak = g_current;
    ULONG base = g_current;
    size_t bytes = 0;
    auto groups = groupsOf((int)state.range(0));
    for (auto _ : state)
    {
        for (const auto& [group, file] : groups)
            if (!write(kDir, group, file))
                state.SkipWithError("the payload could not be written");
    }
    ULONG peak = g_peak - base;
    for (const auto& [group, file] : groups)
    {
        std::string written = readAll((std::string(kDir) + file).c_str());
        bytes += written.size();
        WritePayloadFile(kDir, group, file);
        if (readAll((std::string(kDir) + file).c_str()) != written)
            state.SkipWithError("the bytes differ from WritePayloadFile's");
    }
    state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
    state.counters["payload_bytes"] = (double)bytes;
    state.counters["peak_page_memory"] = (double)peak;
    state.counters["max_rss_kb"] = (double)maxRssKb();
}

void BM_WritePayloadFiles(benchmark::State& state)
{
    writeGroups(state, WritePayloadFile);
}
BENCHMARK(BM_WritePayloadFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WritePayloadFilesBaseline(benchmark::State& state)
{
    writeGroups(state, BaselineWritePayloadFile);
}
BENCHMARK(BM_WritePayloadFilesBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same bytes, already decoded in memory, written in 50,000-byte pieces.
void BM_CopyDecodedWithDosWrite(benchmark::State& state)
{
    setUp();
    std::vector<std::string> sources;
    for (const auto& [group, file] : groupsOf((int)state.range(0)))
    {
        WritePayloadFile(kDir, group, file);
        sources.push_back(readAll((std::string(kDir) + file).c_str()));
    }
    size_t total = 0;
    for (const std::string& s : sources)
        total += s.size();
    for (auto _ : state)
    {
        int k = 0;
        for (const std::string* src = sources.data(); src != sources.data() + sources.size(); ++src)
        {
            std::string target = std::string(kDir) + "COPY" + std::to_string(k++);
            const char* name = target.c_str();
            HFILE f = 0;
            ULONG action = 0;
            DosOpen(name, &f, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                    OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, 0);
            for (size_t at = 0; at < src->size(); at += 50000)
            {
                ULONG n = (ULONG)std::min<size_t>(50000, src->size() - at), wrote = 0;
                DosWrite(f, const_cast<char*>(src->data()) + at, n, &wrote);
            }
            DosClose(f);
        }
    }
    state.SetBytesProcessed((int64_t)(total * state.iterations()));
    state.counters["payload_bytes"] = (double)total;
    state.counters["held_in_memory"] = (double)total;
}
BENCHMARK(BM_CopyDecodedWithDosWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
