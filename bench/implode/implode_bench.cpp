// Speed of the implode decoder, the compressor and the implode tool, each
// beside the baseline codec (bench/implode/baseline: the decoder and the
// compressor that today's replaced) in the same run, the compressor on one
// core also beside the reference compressor (StormLib's implode, see
// reference.h), and the compressor's sizes against the baseline's.
//
// Data sets: "exe" is an executable of about 600 KB: the file named by
// QM_BENCH_EXE, or else this benchmark program itself, cut to 614400 bytes
// (a program built by the project, so present wherever the bench runs);
// "text" is the English text of the test data; "random" is 600 KB of
// pseudo-random bytes.  For the one-core compressor, "elf" is the first
// 3 MiB of a larger program: the file named by QM_BENCH_ELF, or else the
// cmake program that configured the build; "source" is 2.5 MiB of the
// project's own source text (its code, build files, scripts and documents,
// in the order of their paths, again from the start if they are fewer);
// "prose" is 2.5 MiB of the English text, again and again.
//
// Names: Decode/... and Encode/... are today's codec, Baseline.../... the
// baseline on the same data, Reference... the reference compressor;
// EncodeOneCore runs the compressors as on a machine of one processor: one
// thread, held to one processor; OneCoreSideBySide runs all three so in
// turn on the elf, source and prose data.  ExpandTool times whole runs of `implode -x`
// and of the baseline tool on a stream of at least 16 MB made from the data.
// bench/implode/onecore.sh sums the side-by-side runs up in a table.
#include "implode.h"
#include "implode_baseline.h"
#include "implodepack.h"
#include "reference.h"
#include "whole_buffer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using Bytes = std::vector<uint8_t>;
constexpr size_t kExeSize = 614400;
constexpr size_t kElfSize = 3u << 20;
constexpr size_t kSourceSize = 5u << 19;
constexpr int kSideBySideTurns = 9;

Bytes ReadFile(const std::string& path, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() > limit) b.resize(limit);
    return b;
}

// The project's source text, kSourceSize bytes of it.
Bytes SourceText()
{
    namespace fs = std::filesystem;
    const std::string top = QM_SOURCE_DIR;
    std::vector<std::string> paths;
    std::error_code error;
    for (const char* folder : {"bench", "cmake", "fuzz", "install_tool", "launcher",
                               "payload_programs", "platform", "scripts", "tests", "tools"})
        for (fs::recursive_directory_iterator it(top + "/" + folder, error), end;
             !error && it != end; it.increment(error))
        {
            const std::string path = it->path().string();
            const std::string ext = it->path().extension().string();
            if (path.find("/tests/data/") != std::string::npos ||
                path.find("/node_modules/") != std::string::npos)
                continue;
            if (it->is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".md" ||
                                          ext == ".txt" || ext == ".cmake" || ext == ".sh"))
                paths.push_back(path);
        }
    paths.push_back(top + "/CMakeLists.txt");
    paths.push_back(top + "/README.md");
    std::sort(paths.begin(), paths.end());
    Bytes all;
    for (const std::string& path : paths)
    {
        Bytes b = ReadFile(path, SIZE_MAX);
        all.insert(all.end(), b.begin(), b.end());
    }
    Bytes b;
    while (!all.empty() && b.size() < kSourceSize)
        b.insert(b.end(), all.begin(), all.end());
    b.resize(std::min(b.size(), kSourceSize));
    return b;
}

const Bytes& Data(const std::string& name)
{
    static std::map<std::string, Bytes> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    Bytes b;
    if (name == "exe")
    {
        const char* path = std::getenv("QM_BENCH_EXE");
        b = ReadFile(path && *path ? path : "/proc/self/exe", kExeSize);
    }
    else if (name == "text")
        b = ReadFile(QM_IMPLODE_TEST_DATA "/text64009.plain", SIZE_MAX);
    else if (name == "elf")
    {
        const char* path = std::getenv("QM_BENCH_ELF");
        b = ReadFile(path && *path ? path : QM_BENCH_CMAKE, kElfSize);
    }
    else if (name == "source")
        b = SourceText();
    else if (name == "prose")
    {
        // the copies reach 4 KiB back at most, so a text again and again
        // packs as a longer text of its kind would
        const Bytes text = ReadFile(QM_IMPLODE_TEST_DATA "/text64009.plain", SIZE_MAX);
        while (!text.empty() && b.size() < kSourceSize)
            b.insert(b.end(), text.begin(), text.end());
        b.resize(std::min(b.size(), kSourceSize));
    }
    else
    {
        std::mt19937 rng(1);
        b.resize(kExeSize);
        for (auto& x : b)
            x = static_cast<uint8_t>(rng());
    }
    return cache[name] = b;
}

using PackFn = int (*)(const uint8_t*, size_t, int, int, uint8_t*, size_t, size_t*);

Bytes Pack(PackFn pack, const Bytes& in, int mode, int dict)
{
    Bytes out(ImplodePackBound(in.size()));
    size_t length = 0;
    if (pack(in.data(), in.size(), mode, dict, out.data(), out.size(), &length) != IMPLODEPACK_OK)
        std::abort();
    out.resize(length);
    return out;
}

// The decode callbacks: input from memory, output to a sink, as the launcher's
// extraction does it.
struct Feed
{
    const Bytes* stream;
    size_t pos;
    uint8_t* out;
    size_t written;
};

uint32_t Read(uint8_t* buffer, uint32_t* size, void* user)
{
    Feed* f = static_cast<Feed*>(user);
    size_t n = f->stream->size() - f->pos;
    if (n > *size) n = *size;
    std::memcpy(buffer, f->stream->data() + f->pos, n);
    f->pos += n;
    return static_cast<uint32_t>(n);
}

void Write(uint8_t* buffer, uint32_t* count, void* user)
{
    Feed* f = static_cast<Feed*>(user);
    std::memcpy(f->out + f->written, buffer, *count);
    f->written += *count;
}

using DecodeFn = int (*)(ImplodeReadFn, ImplodeWriteFn, ImplodeState*, void*);

int BaselineDecodeRecord(ImplodeReadFn readFn, ImplodeWriteFn writeFn, ImplodeState* state,
                         void* user)
{
    return BaselineDecode(readFn, writeFn, state, user);
}

// Both decoders get the same stream (made by today's compressor) and must
// give the plain bytes back.
void Decode(benchmark::State& state, DecodeFn decode, std::string name, int mode, int dict)
{
    const Bytes& plain = Data(name);
    Bytes stream = Pack(ImplodePack, plain, mode, dict);
    Bytes out(plain.size() + 4096);
    if (BaselineStateSize() != sizeof(ImplodeState)) std::abort();
    ImplodeState* s = static_cast<ImplodeState*>(std::calloc(1, sizeof(ImplodeState)));
    for (auto _ : state)
    {
        Feed f{&stream, 0, out.data(), 0};
        decode(Read, Write, s, &f);
        if (f.written != plain.size()) state.SkipWithError("decoded size differs");
        benchmark::DoNotOptimize(out.data());
    }
    if (std::memcmp(out.data(), plain.data(), plain.size()) != 0)
        state.SkipWithError("decoded bytes differ");
    std::free(s);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
    state.counters["input"] = static_cast<double>(plain.size());
}

} // namespace

// The processor count that the compressors see (through
// std::thread::hardware_concurrency): the machine's, or 1 while a OneCore
// benchmark runs, so that both start one thread, as on a machine of one core.
static int g_oneCore;

extern "C" int get_nprocs(void)
{
    static int (*next)(void) = reinterpret_cast<int (*)(void)>(dlsym(RTLD_NEXT, "get_nprocs"));
    return g_oneCore ? 1 : next();
}

namespace
{

// The measuring stick: the stream, padded, decoded straight into one buffer.
void DecodeWhole(benchmark::State& state, std::string name, int mode, int dict)
{
    const Bytes& plain = Data(name);
    Bytes stream = Pack(ImplodePack, plain, mode, dict);
    stream.resize(stream.size() + 16, 0);
    Bytes out(plain.size() + 1024);
    size_t length = 0;
    for (auto _ : state)
    {
        length = WholeBufferDecode(stream.data(), stream.size(), out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    if (length != plain.size() || std::memcmp(out.data(), plain.data(), plain.size()) != 0)
        state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}

// Holds the process to the processor it runs on, and has the compressors
// see one processor, for as long as it lives.
class OneCore
{
  public:
    OneCore()
    {
        g_oneCore = 1;
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        int cpu = sched_getcpu();
        CPU_SET(cpu < 0 ? 0 : cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneCore()
    {
        sched_setaffinity(0, sizeof saved_, &saved_);
        g_oneCore = 0;
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

  private:
    cpu_set_t saved_;
};

using ThreadsPackFn = int (*)(const uint8_t*, size_t, int, int, unsigned, uint8_t*, size_t,
                              size_t*);

int Reference(const uint8_t* input, size_t size, int mode, int dict, unsigned, uint8_t* output,
              size_t capacity, size_t* length)
{
    return ReferencePack(input, size, mode, dict, output, capacity, length) ? IMPLODEPACK_OK : -1;
}

// The stream size and its difference from the baseline compressor's
// stream for the same input, which must not be positive.  Every stream
// must decode back to the input.  On one core the compressors are told to
// use one thread, and held to one processor.
void Encode(benchmark::State& state, ThreadsPackFn pack, bool oneCore, std::string name, int mode,
            int dict)
{
    const char* why = nullptr;
    if (pack == Reference && !ReferenceAvailable(&why))
    {
        state.SkipWithError(why);
        return;
    }
    const Bytes& plain = Data(name);
    if (plain.empty())
    {
        state.SkipWithError("no input");
        return;
    }
    Bytes out(ImplodePackBound(plain.size()) + 4096);
    size_t length = 0;
    int result = IMPLODEPACK_OK;
    {
        std::unique_ptr<OneCore> pin(oneCore ? new OneCore : nullptr);
        for (auto _ : state)
        {
            result = pack(plain.data(), plain.size(), mode, dict, oneCore ? 1 : 0, out.data(),
                          out.size(), &length);
            benchmark::DoNotOptimize(out.data());
        }
    }
    out.resize(length);
    Bytes back(plain.size() + 4096);
    ImplodeState* s = static_cast<ImplodeState*>(std::calloc(1, sizeof(ImplodeState)));
    Feed f{&out, 0, back.data(), 0};
    ImplodeDecode(Read, Write, s, &f);
    std::free(s);
    if (result != IMPLODEPACK_OK)
        state.SkipWithError("the compressor failed");
    else if (f.written != plain.size() || std::memcmp(back.data(), plain.data(), plain.size()) != 0)
        state.SkipWithError("the stream does not decode to the input");
    static std::map<std::string, size_t> baselineSize;
    std::string key = name + std::to_string(mode) + "/" + std::to_string(dict);
    if (!baselineSize.count(key))
        baselineSize[key] = Pack(BaselinePack, plain, mode, dict).size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
    state.counters["input"] = static_cast<double>(plain.size());
    state.counters["output"] = static_cast<double>(length);
    state.counters["ratio_pct"] =
        100.0 * static_cast<double>(length) / static_cast<double>(plain.size());
    state.counters["vs_baseline"] =
        static_cast<double>(length) - static_cast<double>(baselineSize[key]);
}

// The three compressors side by side on one core: in each iteration each
// packs the input once, in an order that changes from one iteration to the
// next, timed by the processor time of this thread.  On a busy machine the
// load falls on all three alike, so the ratios of one iteration's times
// hold better than the times themselves: the counters give the medians of
// the speeds and of those ratios (today's speed over the baseline's and
// over the reference's), and the sizes.  The time reported is today's.
double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void OneCoreSideBySide(benchmark::State& state, std::string name, int mode, int dict)
{
    const Bytes& plain = Data(name);
    if (plain.empty())
    {
        state.SkipWithError("no input");
        return;
    }
    const char* why = nullptr;
    const bool haveReference = ReferenceAvailable(&why);
    const ThreadsPackFn packs[] = {ImplodePackThreads, BaselinePackThreads, Reference};
    const int kinds = haveReference ? 3 : 2;
    std::vector<Bytes> out(3, Bytes(ImplodePackBound(plain.size()) + 4096));
    size_t length[3] = {0, 0, 0};
    std::vector<double> seconds[3], overBaseline, overReference;
    {
        OneCore pin;
        int turn = 0;
        for (auto _ : state)
        {
            double t[3] = {0, 0, 0};
            for (int k = 0; k < kinds; k++)
            {
                const int which = (turn + k) % kinds;
                const double began = ThreadSeconds();
                if (packs[which](plain.data(), plain.size(), mode, dict, 1, out[which].data(),
                                 out[which].size(), &length[which]) != IMPLODEPACK_OK)
                    state.SkipWithError("a compressor failed");
                t[which] = ThreadSeconds() - began;
            }
            turn++;
            state.SetIterationTime(t[0]);
            for (int k = 0; k < kinds; k++)
                seconds[k].push_back(t[k]);
            overBaseline.push_back(t[1] / t[0]);
            if (haveReference) overReference.push_back(t[2] / t[0]);
        }
    }
    for (int k = 0; k < kinds; k++)
    {
        out[k].resize(length[k]);
        Bytes back(plain.size() + 4096);
        ImplodeState* s = static_cast<ImplodeState*>(std::calloc(1, sizeof(ImplodeState)));
        Feed f{&out[k], 0, back.data(), 0};
        ImplodeDecode(Read, Write, s, &f);
        std::free(s);
        if (f.written != plain.size() || std::memcmp(back.data(), plain.data(), plain.size()) != 0)
            state.SkipWithError("a stream does not decode to the input");
    }
    const double megabytes = static_cast<double>(plain.size()) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
    state.counters["today_MBps"] = megabytes / Median(seconds[0]);
    state.counters["baseline_MBps"] = megabytes / Median(seconds[1]);
    state.counters["today_over_baseline"] = Median(overBaseline);
    state.counters["output"] = static_cast<double>(length[0]);
    state.counters["vs_baseline"] = static_cast<double>(length[0]) - static_cast<double>(length[1]);
    if (haveReference)
    {
        state.counters["reference_MBps"] = megabytes / Median(seconds[2]);
        state.counters["today_over_reference"] = Median(overReference);
        state.counters["reference_output"] = static_cast<double>(length[2]);
    }
    else
        state.SetLabel(std::string("no reference: ") + why);
}

// The expand benchmark's stream: the executable and the text, one after the
// other, until the stream is at least 16 MB.
const std::string& BigStreamPath()
{
    static std::string path;
    if (!path.empty()) return path;
    const Bytes& exe = Data("exe");
    const Bytes& text = Data("text");
    Bytes plain;
    while (plain.size() < 40u << 20)
    {
        plain.insert(plain.end(), exe.begin(), exe.end());
        plain.insert(plain.end(), text.begin(), text.end());
    }
    Bytes stream = Pack(ImplodePack, plain, 0, 4096);
    while (stream.size() < 16u << 20)
    {
        plain.insert(plain.end(), exe.begin(), exe.end());
        stream = Pack(ImplodePack, plain, 0, 4096);
    }
    char dir[] = "/tmp/implode-bench-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    path = std::string(dir) + "/big.pk";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    std::ofstream(std::string(dir) + "/big.plain", std::ios::binary)
        .write(reinterpret_cast<const char*>(plain.data()), static_cast<std::streamsize>(plain.size()));
    std::atexit(
        []
        {
            std::string dir = path.substr(0, path.rfind('/'));
            for (const char* f : {"/big.pk", "/big.plain", "/out"})
                unlink((dir + f).c_str());
            rmdir(dir.c_str());
        });
    return path;
}

int RunTool(const std::string& tool, const std::string& in, const std::string& out)
{
    const char* argv[] = {tool.c_str(), "-x", in.c_str(), out.c_str(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A whole run of the tool: start, read, decode, write the output file, exit.
void ExpandTool(benchmark::State& state, std::string tool)
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) std::abort();
    exe[n] = 0;
    std::string bin(exe);
    bin = bin.substr(0, bin.rfind('/')) + "/" + tool;
    const std::string& in = BigStreamPath();
    std::string dir = in.substr(0, in.rfind('/'));
    std::string out = dir + "/out";
    for (auto _ : state)
        if (RunTool(bin, in, out) != 0) state.SkipWithError("the tool failed");
    if (ReadFile(out, SIZE_MAX) != ReadFile(dir + "/big.plain", SIZE_MAX))
        state.SkipWithError("the tool's output differs");
    size_t plain = static_cast<size_t>(std::ifstream(dir + "/big.plain", std::ios::ate | std::ios::binary).tellg());
    size_t stream = static_cast<size_t>(std::ifstream(in, std::ios::ate | std::ios::binary).tellg());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain));
    state.counters["stream"] = static_cast<double>(stream);
    state.counters["output"] = static_cast<double>(plain);
}

int Register()
{
    const std::pair<const char*, DecodeFn> decoders[] = {{"Decode", ImplodeDecode},
                                                          {"BaselineDecode", BaselineDecodeRecord}};
    for (const char* name : {"exe", "text", "random"})
        for (int mode = 0; mode <= 1; mode++)
            for (int dict : {1024, 2048, 4096})
                for (const auto& [kind, fn] : decoders)
                {
                    std::string label = std::string(kind) + "/" + name +
                                        (mode ? "/coded/" : "/raw/") + std::to_string(dict);
                    benchmark::RegisterBenchmark(label.c_str(), Decode, fn, name, mode, dict)
                        ->Unit(benchmark::kMillisecond);
                }
    for (const char* name : {"exe", "text"})
        for (int mode = 0; mode <= 1; mode++)
            benchmark::RegisterBenchmark(
                (std::string("WholeBufferDecode/") + name + (mode ? "/coded/4096" : "/raw/4096"))
                    .c_str(),
                DecodeWhole, name, mode, 4096)
                ->Unit(benchmark::kMillisecond);
    using Packers = std::vector<std::pair<const char*, ThreadsPackFn>>;
    const Packers packers = {{"Encode", ImplodePackThreads},
                             {"BaselineEncode", BaselinePackThreads}};
    const Packers oneCorePackers = {{"Encode", ImplodePackThreads},
                                    {"BaselineEncode", BaselinePackThreads},
                                    {"ReferenceEncode", Reference}};
    // several threads may work: count the time that passes
    auto encode = [](const std::string& label, ThreadsPackFn fn, bool oneCore, const char* name,
                     int mode, int dict)
    {
        benchmark::RegisterBenchmark(label.c_str(), Encode, fn, oneCore, name, mode, dict)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    auto label = [](const char* kind, bool oneCore, const char* name, int mode, int dict)
    {
        return std::string(kind) + (oneCore ? "OneCore/" : "/") + name +
               (mode ? "/coded/" : "/raw/") + std::to_string(dict);
    };
    for (const char* name : {"elf", "source", "prose"})
        for (int mode = 0; mode <= 1; mode++)
            for (int dict : {1024, 4096})
                benchmark::RegisterBenchmark(
                    (std::string("OneCoreSideBySide/") + name + (mode ? "/coded/" : "/raw/") +
                     std::to_string(dict))
                        .c_str(),
                    OneCoreSideBySide, name, mode, dict)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(kSideBySideTurns);
    for (bool oneCore : {true, false})
        for (const char* name : {"exe", "text", "random"})
            for (int mode = 0; mode <= 1; mode++)
                for (const auto& [kind, fn] : oneCore ? oneCorePackers : packers)
                    encode(label(kind, oneCore, name, mode, 4096), fn, oneCore, name, mode, 4096);
    for (int dict : {1024, 2048})
        for (const auto& [kind, fn] : packers)
            encode(label(kind, false, "exe", 0, dict), fn, false, "exe", 0, dict);
    for (const char* tool : {"implode", "implode_baseline"})
        benchmark::RegisterBenchmark((std::string("ExpandTool/") + tool).c_str(), ExpandTool, tool)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return 0;
}

const int registered = Register();

} // namespace

BENCHMARK_MAIN();
