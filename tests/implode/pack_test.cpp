// The compressor: round trips in every setting, the size of its streams
// against the reference encoder's and against an exhaustive search, and its
// argument checks.
#include "exhaustive.h"
#include "implode.h"
#include "implode_baseline.h"
#include "implode_test_util.h"
#include "implodepack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace implode_test;

namespace
{

Bytes Pack(const Bytes& input, int mode, int dictSize)
{
    Bytes out(ImplodePackBound(input.size()));
    size_t length = 12345;
    int result =
        ImplodePack(input.data(), input.size(), mode, dictSize, out.data(), out.size(), &length);
    EXPECT_EQ(result, IMPLODEPACK_OK);
    EXPECT_LE(length, out.size());
    out.resize(result == IMPLODEPACK_OK ? length : 0);
    return out;
}

Bytes Random(size_t n, uint32_t seed, int alphabet = 256)
{
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng() % static_cast<uint32_t>(alphabet));
    return out;
}

int DictBits(int dictSize)
{
    return dictSize == 1024 ? 4 : dictSize == 2048 ? 5 : 6;
}

struct Input
{
    std::string name;
    Bytes (*make)();
};

Bytes Text()
{
    return ReadFile(DataPath("text64009.plain"));
}
Bytes Elf()
{
    return ReadFile(DataPath("elf50000.plain"));
}

const Input kInputs[] = {
    {"empty", [] { return Bytes{}; }},
    {"one", [] { return Bytes{0x5A}; }},
    {"two",
     [] {
         return Bytes{0xFF, 0xFF};
     }},
    {"three_same",
     [] {
         return Bytes{7, 7, 7};
     }},
    {"aiai", [] { return Hex("41 49 41 49 41 49 41 49 41 49 41 49 41"); }},
    {"every_byte",
     []
     {
         Bytes b;
         for (int r = 0; r < 3; r++)
             for (int i = 0; i < 256; i++)
                 b.push_back(static_cast<uint8_t>(i));
         return b;
     }},
    {"zeros_70000", [] { return Bytes(70000, 0); }},
    {"runs_517_to_521",
     []
     {
         Bytes b;
         for (int n = 517; n <= 521; n++)
             b.insert(b.end(), static_cast<size_t>(n), static_cast<uint8_t>(n));
         return b;
     }},
    {"repeat_at_4096_and_4097",
     []
     {
         Bytes block = Random(4097, 3);
         Bytes b = block;
         b.insert(b.end(), block.begin(), block.end() - 1); // 4096 apart
         b.insert(b.end(), block.begin(), block.end());     // 4097 apart: out of reach
         return b;
     }},
    {"repeat_at_256_and_257",
     []
     {
         Bytes b = Random(600, 5, 4);
         Bytes r = Random(257, 6);
         b.insert(b.end(), r.begin(), r.end());
         b.insert(b.end(), r.begin(), r.begin() + 2);
         b.push_back(r[0]);
         return b;
     }},
    {"random_5000", [] { return Random(5000, 1); }},
    {"small_alphabet_20000", [] { return Random(20000, 2, 3); }},
    {"text", Text},
    {"elf", Elf},
    {"mixed", [] { return ReadFile(DataPath("mixed204800.plain")); }},
    {"segments_600000",
     []
     {
         // longer than one shortest-path segment, with matches across its edges
         Bytes b;
         Bytes text = Text();
         while (b.size() < 600000)
             b.insert(b.end(), text.begin(), text.end());
         b.resize(600000);
         return b;
     }},
};

struct Setting
{
    int mode;
    int dictSize;
};

const Setting kSettings[] = {{0, 1024}, {0, 2048}, {0, 4096}, {1, 1024}, {1, 2048}, {1, 4096}};

// A case's name: its input's, then the setting's.
std::string CaseName(const std::string& input, const Setting& s)
{
    return input + (s.mode ? "_coded_" : "_raw_") + std::to_string(s.dictSize);
}
template <typename Info> std::string InputCaseName(const Info& info)
{
    return CaseName(std::get<0>(info.param).name, std::get<1>(info.param));
}

} // namespace

class PackRoundTrip : public ::testing::TestWithParam<std::tuple<Input, Setting>>
{
};

TEST_P(PackRoundTrip, DecodesBackToTheInput)
{
    const Input& in = std::get<0>(GetParam());
    const Setting& s = std::get<1>(GetParam());
    Bytes plain = in.make();
    Bytes stream = Pack(plain, s.mode, s.dictSize);
    ASSERT_GE(stream.size(), 4u);
    EXPECT_EQ(stream[0], s.mode);
    EXPECT_EQ(stream[1], DictBits(s.dictSize));
    EXPECT_LE(stream.size(), ImplodePackBound(plain.size()));

    if (stream.size() >= 5)
    {
        DecodeRun run = Decode(stream);
        ASSERT_EQ(run.result, IMPLODE_OK);
        EXPECT_TRUE(run.out == plain) << run.out.size() << " of " << plain.size();
    }
    else
    {
        // only an empty input gives a stream this short: header and end code
        EXPECT_TRUE(plain.empty());
        Bytes header{stream[0], stream[1]};
        EXPECT_EQ(ToHex(stream), ToHex(header) + " 01 FF");
    }
    // the bit-by-bit model needs the end code in full and no reach before
    // the first byte, so that every decoder agrees
    Bytes padded = stream;
    padded.push_back(0);
    ModelResult full = ModelDecode(padded);
    EXPECT_TRUE(full.sawEnd);
    EXPECT_FALSE(full.beforeStart);
    EXPECT_TRUE(full.out == plain);
}

INSTANTIATE_TEST_SUITE_P(Inputs, PackRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kInputs),
                                            ::testing::ValuesIn(kSettings)),
                         [](const auto& info) { return InputCaseName(info); });

// ---------------------------------------------------------------------------
// Against the reference encoder's streams

class PackVersusReference : public ::testing::TestWithParam<std::tuple<std::string, Setting>>
{
};

TEST_P(PackVersusReference, IsNoLarger)
{
    const std::string& name = std::get<0>(GetParam());
    const Setting& s = std::get<1>(GetParam());
    Bytes plain = ReadFile(DataPath(name + ".plain"));
    std::string ref =
        name + ".stormlib." + (s.mode ? "ascii." : "binary.") + std::to_string(s.dictSize) + ".pk";
    Bytes reference = ReadFile(DataPath(ref));
    Bytes ours = Pack(plain, s.mode, s.dictSize);
    EXPECT_LE(ours.size(), reference.size()) << ref;
    // where there is structure to find, the cheapest parse beats the
    // reference encoder's outright
    if (name == "elf50000" || name == "text64009" || name == "mixed204800" || name == "zeros65536")
    {
        EXPECT_LT(ours.size(), reference.size()) << ref;
    }
    RecordProperty("reference", static_cast<int>(reference.size()));
    RecordProperty("ours", static_cast<int>(ours.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, PackVersusReference,
    ::testing::Combine(::testing::Values("aiai", "elf50000", "empty", "mixed204800", "one",
                                         "pattern8k", "random4096", "text64009", "zeros65536"),
                       ::testing::ValuesIn(kSettings)),
    [](const auto& info) { return CaseName(std::get<0>(info.param), std::get<1>(info.param)); });

// ---------------------------------------------------------------------------
// Against the compressor that this one replaced (bench/implode/baseline): a
// faster search must not cost a byte, on any input and in any setting

class PackVersusBaseline : public ::testing::TestWithParam<std::tuple<Input, Setting>>
{
};

TEST_P(PackVersusBaseline, IsNoLarger)
{
    const Setting& s = std::get<1>(GetParam());
    Bytes plain = std::get<0>(GetParam()).make();
    Bytes ours = Pack(plain, s.mode, s.dictSize);
    Bytes before(BaselinePackBound(plain.size()));
    size_t length = 0;
    ASSERT_EQ(BaselinePack(plain.data(), plain.size(), s.mode, s.dictSize, before.data(),
                           before.size(), &length),
              IMPLODEPACK_OK);
    EXPECT_LE(ours.size(), length);
    RecordProperty("baseline", static_cast<int>(length));
    RecordProperty("ours", static_cast<int>(ours.size()));
}

// ---------------------------------------------------------------------------
// Against an exhaustive search over every parse

TEST(PackOptimal, MatchesAnExhaustiveSearch)
{
    std::mt19937 rng(42);
    for (int round = 0; round < 300; round++)
    {
        int mode = round % 2;
        int dictSize = 1024 << (round % 3);
        size_t n = 1 + rng() % 300;
        Bytes data(n);
        int alphabet = 2 + static_cast<int>(rng() % 5);
        for (auto& b : data)
            b = static_cast<uint8_t>(" etaoinshr"[rng() % static_cast<uint32_t>(alphabet)]);
        // now and then a stretch far back, for the dictionary's reach
        if (round % 7 == 0)
        {
            Bytes far = Random(1100, static_cast<uint32_t>(round));
            data.insert(data.begin(), far.begin(), far.end());
            data.insert(data.end(), far.begin(), far.begin() + 40);
        }
        EXPECT_EQ(Pack(data, mode, dictSize).size(), SmallestStream(data, mode, DictBits(dictSize)))
            << "round " << round << ", " << data.size() << " bytes";
    }
}

// Inputs of 60 KB and more where the sources of long copies are many and
// alike: long runs of one byte between short words, and pieces repeated
// from near and far with a few bytes changed.
Bytes Runs(size_t n, uint32_t seed, int longestRun, int longestWord, uint8_t run,
           const char* letters)
{
    std::mt19937 rng(seed);
    Bytes b;
    size_t kinds = std::strlen(letters);
    while (b.size() < n)
    {
        b.insert(b.end(), 1 + rng() % static_cast<uint32_t>(longestRun), run);
        for (uint32_t w = 1 + rng() % static_cast<uint32_t>(longestWord); w > 0; w--)
            b.push_back(static_cast<uint8_t>(letters[rng() % kinds]));
    }
    b.resize(n);
    return b;
}

Bytes Repeats(size_t n, uint32_t seed, uint32_t reach, uint32_t longestPiece)
{
    std::mt19937 rng(seed);
    const char letters[] = "abcdefghijklmnopqrstuvwxyz .,";
    Bytes b;
    while (b.size() < 300)
        b.push_back(static_cast<uint8_t>(letters[rng() % 29]));
    while (b.size() < n)
    {
        size_t d = 1 + rng() % std::min<size_t>(reach, b.size());
        for (uint32_t k = 1 + rng() % longestPiece; k > 0; k--)
            b.push_back(b[b.size() - d]);
        for (uint32_t k = rng() % 3; k > 0; k--)
            b.push_back(static_cast<uint8_t>(letters[rng() % 29]));
    }
    b.resize(n);
    return b;
}

// Runs of several bytes, mostly short and now and then long, each followed
// by a byte or two that often repeat what followed an earlier run: the
// sources of a run's first position lie in the newest earlier runs long
// enough, those of copies longer than a run where an earlier run ends alike.
Bytes RunsOfSeveralBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    const uint8_t runBytes[] = {'x', 'y', 'z', 0};
    const char after[] = "abxy";
    Bytes b;
    while (b.size() < n)
    {
        uint32_t length = rng() % 4 ? 3 + rng() % 22 : 25 + rng() % 676;
        b.insert(b.end(), length, runBytes[rng() % 4]);
        for (uint32_t k = 1 + rng() % 2; k > 0; k--)
            b.push_back(static_cast<uint8_t>(after[rng() % 4]));
    }
    b.resize(n);
    return b;
}

const Input kHardInputs[] = {
    {"x_runs_between_ab_words", [] { return Runs(60000, 1, 300, 6, 'x', "ab"); }},
    {"long_x_runs_two_segments", [] { return Runs(80000, 2, 1000, 3, 'x', "ab"); }},
    {"short_x_runs", [] { return Runs(60000, 3, 40, 4, 'x', "ab"); }},
    {"zero_runs_between_bytes", [] { return Runs(60000, 4, 2000, 8, 0, "\x01\x02\x7F\x80\xFF"); }},
    {"pieces_from_4096_back", [] { return Repeats(60000, 5, 4096, 300); }},
    {"pieces_from_64_back", [] { return Repeats(60000, 6, 64, 40); }},
    {"pieces_from_300_back", [] { return Repeats(60000, 7, 300, 600); }},
    {"two_letters", [] { return Random(60000, 8, 2); }},
    {"runs_of_several_bytes", [] { return RunsOfSeveralBytes(70000, 10); }},
};

class PackNearOptimal : public ::testing::TestWithParam<std::tuple<Input, Setting>>
{
};

TEST_P(PackNearOptimal, WithinHalfAPerCentOfAnExhaustiveSearch)
{
    const Input& in = std::get<0>(GetParam());
    const Setting& s = std::get<1>(GetParam());
    Bytes plain = in.make();
    ASSERT_GE(plain.size(), 60000u);
    Bytes stream = Pack(plain, s.mode, s.dictSize);
    size_t optimum = SmallestStream(plain, s.mode, DictBits(s.dictSize));
    // the pieces of 64 KiB that copies do not cross cost a few bytes
    EXPECT_GE(stream.size(), optimum);
    EXPECT_LE(static_cast<double>(stream.size()), 1.005 * static_cast<double>(optimum))
        << stream.size() << " bytes, the fewest possible " << optimum;
    EXPECT_TRUE(Decode(stream).out == plain);
    RecordProperty("optimum", static_cast<int>(optimum));
    RecordProperty("ours", static_cast<int>(stream.size()));
}

INSTANTIATE_TEST_SUITE_P(Corpus, PackNearOptimal,
                         ::testing::Combine(::testing::ValuesIn(kHardInputs),
                                            ::testing::Values(Setting{0, 4096}, Setting{1, 4096},
                                                              Setting{0, 1024})),
                         [](const auto& info) { return InputCaseName(info); });

INSTANTIATE_TEST_SUITE_P(Inputs, PackVersusBaseline,
                         ::testing::Combine(::testing::ValuesIn(kInputs),
                                            ::testing::ValuesIn(kSettings)),
                         [](const auto& info) { return InputCaseName(info); });

INSTANTIATE_TEST_SUITE_P(Corpus, PackVersusBaseline,
                         ::testing::Combine(::testing::ValuesIn(kHardInputs),
                                            ::testing::ValuesIn(kSettings)),
                         [](const auto& info) { return InputCaseName(info); });

// ---------------------------------------------------------------------------
// Arguments

TEST(PackArguments, AreChecked)
{
    Bytes in{1, 2, 3};
    Bytes out(64, 0xEE);
    size_t length = 99;
    struct
    {
        int mode, dictSize;
        size_t capacity;
        int result;
    } cases[] = {
        {2, 4096, 64, IMPLODEPACK_BAD_MODE},
        {-1, 4096, 64, IMPLODEPACK_BAD_MODE},
        {0, 512, 64, IMPLODEPACK_BAD_DICT},
        {0, 8192, 64, IMPLODEPACK_BAD_DICT},
        {1, 4095, 64, IMPLODEPACK_BAD_DICT},
        {0, 4096, ImplodePackBound(3) - 1, IMPLODEPACK_NO_ROOM},
        {0, 4096, ImplodePackBound(3), IMPLODEPACK_OK},
    };
    for (auto& c : cases)
    {
        length = 99;
        EXPECT_EQ(
            ImplodePack(in.data(), in.size(), c.mode, c.dictSize, out.data(), c.capacity, &length),
            c.result);
        if (c.result != IMPLODEPACK_OK)
        {
            EXPECT_EQ(length, 0u);
        }
    }
    // a null input is fine when it is empty
    EXPECT_EQ(ImplodePack(nullptr, 0, 0, 1024, out.data(), out.size(), &length), IMPLODEPACK_OK);
    EXPECT_EQ(ToHex(Bytes(out.begin(), out.begin() + static_cast<long>(length))), "00 04 01 FF");
}

TEST(PackBound, HoldsForTheWorstInput)
{
    // bytes with the widest coded-literal codes and nothing to copy
    Bytes wide;
    for (int b = 0; b < 256; b++)
        if (LiteralWidths()[static_cast<size_t>(b)] == 13) wide.push_back(static_cast<uint8_t>(b));
    ASSERT_FALSE(wide.empty());
    Bytes data;
    std::mt19937 rng(9);
    while (data.size() < 20000)
        data.push_back(wide[rng() % wide.size()]);
    Bytes stream = Pack(data, 1, 4096);
    EXPECT_LE(stream.size(), ImplodePackBound(data.size()));
    EXPECT_EQ(Decode(stream).out, data);
}

TEST(PackSegments, StreamDependsOnTheInputAlone)
{
    // segments are packed by several threads at once; the stream must not
    // depend on which thread took which segment, nor on earlier calls
    Bytes text = ReadFile(DataPath("text64009.plain"));
    Bytes elf = ReadFile(DataPath("elf50000.plain"));
    Bytes data;
    while (data.size() < 700000)
    {
        data.insert(data.end(), text.begin(), text.end());
        data.insert(data.end(), elf.begin(), elf.end());
    }
    Bytes first = Pack(data, 0, 4096);
    for (int run = 0; run < 3; run++)
        EXPECT_TRUE(Pack(data, 0, 4096) == first) << "run " << run;
    EXPECT_TRUE(Decode(first).out == data);
}

// The stream of data in both literal modes with 1, 2, 3, 8 and as many
// threads as ImplodePack chooses must be one and the same, and decode back.
void ExpectTheSameForAnyNumberOfThreads(const Bytes& data)
{
    for (int mode = 0; mode <= 1; mode++)
    {
        Bytes one(ImplodePackBound(data.size()));
        size_t oneLength = 0;
        ASSERT_EQ(ImplodePackThreads(data.data(), data.size(), mode, 4096, 1, one.data(), one.size(),
                                     &oneLength),
                  IMPLODEPACK_OK);
        one.resize(oneLength);
        for (unsigned threads : {2u, 3u, 8u, 0u})
        {
            Bytes many(ImplodePackBound(data.size()));
            size_t length = 0;
            ASSERT_EQ(ImplodePackThreads(data.data(), data.size(), mode, 4096, threads, many.data(),
                                         many.size(), &length),
                      IMPLODEPACK_OK);
            many.resize(length);
            EXPECT_TRUE(many == one) << threads << " threads, mode " << mode;
        }
        EXPECT_TRUE(Decode(one).out == data);
    }
}

TEST(PackThreads, StreamIsTheSameForAnyNumberOfThreads)
{
    // a thread that goes on with the segment after its last one keeps its
    // trees, one that jumps fills them anew: the stream must not tell
    Bytes text = ReadFile(DataPath("text64009.plain"));
    Bytes elf = ReadFile(DataPath("elf50000.plain"));
    Bytes runs = Runs(60000, 9, 700, 3, 'x', "ab");
    Bytes data;
    while (data.size() < 720000)
    {
        data.insert(data.end(), text.begin(), text.end());
        data.insert(data.end(), runs.begin(), runs.end());
        data.insert(data.end(), elf.begin(), elf.end());
    }
    ExpectTheSameForAnyNumberOfThreads(data);
}

TEST(PackThreads, RunsAcrossSegmentsAreTheSameForAnyNumberOfThreads)
{
    // a thread that jumps to a segment meets the runs before it anew, also
    // one that began in the segment before and one longer than a copy;
    // the input ends inside a run
    Bytes data = RunsOfSeveralBytes(400000, 11);
    for (size_t edge = 65536; edge + 1000 < data.size(); edge += 65536)
    {
        size_t from = edge - 300 * (edge / 65536);
        std::fill(data.begin() + static_cast<long>(from), data.begin() + static_cast<long>(edge + 400),
                  static_cast<uint8_t>(edge / 65536 % 2 ? 'z' : 'x'));
        data[edge + 400] = 'a';
    }
    data.insert(data.end(), 600, 'y');
    ExpectTheSameForAnyNumberOfThreads(data);
}
