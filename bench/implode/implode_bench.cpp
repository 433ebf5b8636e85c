// Speed of the implode decoder and compressor, and the compressor's ratio.
//
// Data sets: "exe" is an executable of about 600 KB: the file named by
// QM_BENCH_EXE, or else this benchmark program itself, cut to 614400 bytes
// (a program built by the project, so present wherever the bench runs);
// "text" is the English text of the test data; "random" is 600 KB of
// pseudo-random bytes.
#include "implode.h"
#include "implodepack.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;
constexpr size_t kExeSize = 614400;

Bytes ReadFile(const std::string& path, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() > limit) b.resize(limit);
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
    else
    {
        std::mt19937 rng(1);
        b.resize(kExeSize);
        for (auto& x : b)
            x = static_cast<uint8_t>(rng());
    }
    return cache[name] = b;
}

Bytes Pack(const Bytes& in, int mode, int dict)
{
    Bytes out(ImplodePackBound(in.size()));
    size_t length = 0;
    if (ImplodePack(in.data(), in.size(), mode, dict, out.data(), out.size(), &length) !=
        IMPLODEPACK_OK)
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

void Decode(benchmark::State& state, std::string name, int mode, int dict)
{
    const Bytes& plain = Data(name);
    Bytes stream = Pack(plain, mode, dict);
    Bytes out(plain.size() + 4096);
    ImplodeState* s = static_cast<ImplodeState*>(std::calloc(1, sizeof(ImplodeState)));
    for (auto _ : state)
    {
        Feed f{&stream, 0, out.data(), 0};
        ImplodeDecode(Read, Write, s, &f);
        if (f.written != plain.size()) state.SkipWithError("decoded size differs");
        benchmark::DoNotOptimize(out.data());
    }
    std::free(s);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
    state.counters["input"] = static_cast<double>(plain.size());
}

void Encode(benchmark::State& state, std::string name, int mode, int dict)
{
    const Bytes& plain = Data(name);
    Bytes out(ImplodePackBound(plain.size()));
    size_t length = 0;
    for (auto _ : state)
    {
        ImplodePack(plain.data(), plain.size(), mode, dict, out.data(), out.size(), &length);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
    state.counters["input"] = static_cast<double>(plain.size());
    state.counters["output"] = static_cast<double>(length);
    state.counters["ratio_pct"] =
        100.0 * static_cast<double>(length) / static_cast<double>(plain.size());
}

int Register()
{
    for (const char* name : {"exe", "text", "random"})
        for (int mode = 0; mode <= 1; mode++)
        {
            std::string label = std::string(name) + (mode ? "/coded" : "/raw") + "/4096";
            benchmark::RegisterBenchmark(("Decode/" + label).c_str(), Decode, name, mode, 4096)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            // the compressor works on segments in several threads: count the
            // time that passes, not this thread's processor time
            benchmark::RegisterBenchmark(("Encode/" + label).c_str(), Encode, name, mode, 4096)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    for (int dict : {1024, 2048})
        benchmark::RegisterBenchmark(("Encode/exe/raw/" + std::to_string(dict)).c_str(), Encode,
                                     "exe", 0, dict)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return 0;
}

const int registered = Register();

} // namespace

BENCHMARK_MAIN();
