// The implode decoder against the reference vectors, hand-made streams, a
// bit-by-bit model of the format and hostile input.
#include "implode.h"
#include "implode_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace implode_test;

namespace
{

// The write calls that N output bytes must produce.
std::vector<uint32_t> BlockPattern(size_t n)
{
    // The remainder is pushed even when it is zero, so an exact multiple of 4096 still ends with a
    // write of 0 bytes: 8192 gives {4096, 4096, 0} and empty output gives {0}.
    std::vector<uint32_t> writes(n / 4096, 4096u);
    writes.push_back(static_cast<uint32_t>(n % 4096));
    return writes;
}

// The state comes from calloc, so it has to go back through free; the default deleter of
// unique_ptr would call delete on it.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
using StatePtr = std::unique_ptr<ImplodeState, FreeDeleter>;

// A zero-filled state also means a zero-filled window. ModelDecode gives zero for bytes before the
// start of the output, so the two agree only on such a state.
StatePtr FreshState()
{
    return StatePtr(static_cast<ImplodeState*>(std::calloc(1, sizeof(ImplodeState))));
}

Bytes Repeat(uint8_t byte, size_t count)
{
    // The round brackets choose the fill constructor; with braces this would be a list of the two
    // values count and byte.
    return Bytes(count, byte);
}

} // namespace

// ---------------------------------------------------------------------------
// Code tables

// Stream-order value of a canonical code: reversed and inverted.
static uint32_t SentValue(uint32_t canonical, int width)
{
    // Bit i of the result is the opposite of bit width - 1 - i of the code, so the code's top bit
    // lands lowest, where a reader that takes low bits first meets it first. For example 001 in
    // three bits becomes 011, which is 3.
    uint32_t v = 0;
    for (int i = 0; i < width; i++)
        v |= (((canonical >> (width - 1 - i)) & 1) ^ 1) << i;
    return v;
}

// Checks one pair of product tables against the widths of the test's own list. The codes are
// counted here afresh instead of being taken from the tables, so a wrong entry cannot confirm
// itself. The template lets the code tables differ in element type.
template <typename T>
static void ExpectTable(const std::vector<int>& widths, const uint8_t* productWidths,
                        const T* productCodes)
{
    // canonical codes, counted up by width then symbol
    uint32_t code = 0;
    // Adds up the share of all bit patterns that each code takes, 1/2 for one bit, 1/4 for two and
    // so on. Each term is a power of two, so the sum is exact and a complete code gives precisely
    // 1.
    double kraft = 0;
    for (int w = 1; w <= 16; w++, code <<= 1)
        for (size_t s = 0; s < widths.size(); s++)
            if (widths[s] == w)
            {
                EXPECT_EQ(productWidths[s], w) << "symbol " << s;
                // The code moves on once per symbol, which holds because the macro evaluates its
                // arguments a single time. The shift in the outer loop then makes room for the
                // next width.
                EXPECT_EQ(productCodes[s], SentValue(code++, w)) << "symbol " << s;
                kraft += 1.0 / (1 << w);
            }
    EXPECT_DOUBLE_EQ(kraft, 1.0) << "a code of the format is complete";
}

TEST(ImplodeTables, AreThePublishedCanonicalCodes)
{
    // The reference widths are indexed by symbol, as the product tables must be: the byte itself
    // for literals, and for lengths the rank of the length range, so symbol 1 stands for length 3.
    ExpectTable(LiteralWidths(), ImplodeLiteralWidths, ImplodeLiteralCodes);
    ExpectTable(LengthWidths(), ImplodeLengthWidths, ImplodeLengthCodes);
    ExpectTable(DistanceWidths(), ImplodeDistanceWidths, ImplodeDistanceCodes);
    // the two examples the format's description gives
    EXPECT_EQ(ImplodeLengthWidths[1], 2);
    EXPECT_EQ(ImplodeLengthCodes[1], 3); // length 3: two 1 bits
    EXPECT_EQ(ImplodeLiteralWidths[0x20], 4);
    EXPECT_EQ(ImplodeLiteralCodes[0x20], 15); // space: four 1 bits
    EXPECT_EQ(ImplodeLiteralWidths[0xFF], 13);
    for (int s = 0; s < 16; s++)
    {
        // The bases are stored less the smallest length, 2. Each symbol covers 1 << extra lengths
        // and must end where the next begins. The last one starts at 264 with 8 extra bits and so
        // ends before 520, which takes in 519, the value that serves as the end code.
        int first = 2 + ImplodeLengthBases[s];
        int extra = ImplodeLengthExtraBits[s];
        int next = s < 15 ? 2 + ImplodeLengthBases[s + 1] : 520;
        EXPECT_EQ(first + (1 << extra), next) << "lengths of symbol " << s << " are contiguous";
    }
}

// ---------------------------------------------------------------------------
// Reference vectors

struct Vector
{
    std::string file;
    std::string plain;
};

// Takes the first field of each manifest line and keeps the names ending in .pk. A manifest that
// cannot be opened gives an empty list instead of an error, and it is the count in
// ManifestListsEveryStream that then fails.
static std::vector<Vector> ManifestVectors()
{
    std::vector<Vector> list;
    std::ifstream in(DataPath("MANIFEST.txt"));
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file;
        fields >> file;
        // The size test comes first because size() - 3 would wrap round for a shorter name. The
        // plain file is named by the part before the first dot, so
        // elf50000.stormlib.binary.4096.pk is paired with elf50000.plain, and several streams
        // share one plain file.
        if (file.size() > 3 && file.substr(file.size() - 3) == ".pk")
            list.push_back({file, file.substr(0, file.find('.')) + ".plain"});
    }
    return list;
}

class ImplodeVector : public ::testing::TestWithParam<Vector>
{
};

TEST_P(ImplodeVector, DecodesToItsPlainBytes)
{
    const Vector& v = GetParam();
    Bytes stream = ReadFile(DataPath(v.file));
    Bytes plain = ReadFile(DataPath(v.plain));
    DecodeRun run = Decode(stream);
    EXPECT_TRUE(run.userValueSeen);
    EXPECT_TRUE(run.sizeAlwaysFull);
    // Streams under five bytes are refused on the first read whatever they hold, so their plain
    // bytes are not compared.
    if (stream.size() < 5)
    {
        // the empty-input streams of 0 and 4 bytes and the header-only ones
        EXPECT_EQ(run.result, IMPLODE_SHORT_INPUT);
        EXPECT_TRUE(run.writes.empty());
        EXPECT_EQ(run.reads, 1);
        return;
    }
    ASSERT_EQ(run.result, IMPLODE_OK);
    // Compared with == inside EXPECT_TRUE so that a mismatch reports the two sizes and does not
    // print thousands of bytes.
    EXPECT_TRUE(run.out == plain) << "decoded " << run.out.size() << " of " << plain.size();
    EXPECT_EQ(run.writes, BlockPattern(plain.size()));

    // the same stream handed over in odd small pieces
    DecodeRun pieces = Decode(stream, 7);
    // Seven bytes are enough for the first read to pass the length check. After that the decoder
    // has to take a short read as more to come, and only a read of nothing as the end of the
    // input.
    EXPECT_EQ(pieces.result, IMPLODE_OK);
    EXPECT_TRUE(pieces.out == plain);
}

INSTANTIATE_TEST_SUITE_P(Manifest, ImplodeVector, ::testing::ValuesIn(ManifestVectors()),
                         [](const ::testing::TestParamInfo<Vector>& info)
                         {
                             std::string name = info.param.file;
                             // Test names may hold only letters, digits and underscores, so the
                             // dots of the file name are replaced. Names that differ only in such
                             // characters would collide.
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(ImplodeVectors, ManifestListsEveryStream)
{
    // 9 inputs x 2 encoders x 2 modes x 3 dictionaries
    EXPECT_EQ(ManifestVectors().size(), 108u);
}

// ---------------------------------------------------------------------------
// Small hand-checked streams

struct SmallCase
{
    const char* hex;
    const char* expected; // hex of the output
    // The size of each write call in order; a final write of 0 bytes counts as a call too.
    std::vector<uint32_t> writes;
    int reads;
};

class ImplodeSmall : public ::testing::TestWithParam<SmallCase>
{
};

TEST_P(ImplodeSmall, Decodes)
{
    const SmallCase& c = GetParam();
    DecodeRun run = Decode(Hex(c.hex));
    EXPECT_EQ(run.result, IMPLODE_OK);
    // The expected text goes through Hex and back so that its spacing and letter case do not
    // matter.
    EXPECT_EQ(ToHex(run.out), ToHex(Hex(c.expected)));
    EXPECT_EQ(run.writes, c.writes);
    EXPECT_EQ(run.reads, c.reads);
    EXPECT_TRUE(run.userValueSeen);
}

// The first stream by its bits, low bit first: 0 and eight bits give the literal 0x41. Then come
// 1, the five-bit code 00100 and an extra bit 0 for length 10, and 11 with six zero bits for
// distance 1. Last are 1, seven zeros and eight ones for the end. That is 40 bits, exactly the
// five bytes after the header.
INSTANTIATE_TEST_SUITE_P(
    Streams, ImplodeSmall,
    ::testing::Values(
        // 'A', copy of 10 at distance 1, end code: ending exactly after the end
        // code costs one more read, which finds nothing
        SmallCase{"00 06 82 12 03 01 FF", "4141414141414141414141", {11}, 2},
        // the same with bytes after the end code: they are never looked at
        SmallCase{"00 06 82 12 03 01 FF 12 34 56", "4141414141414141414141", {11}, 1},
        // AIAIAIAIAIAIA with 4 dictionary bits
        SmallCase{"00 04 82 24 25 8F 80 7F", "41494149414941494149414941", {13}, 2},
        // an empty output needs a fifth byte to get past the length check
        SmallCase{"00 06 01 FF 00", "", {0}, 1}));

// ---------------------------------------------------------------------------
// Header refusals, in their order

struct HeaderCase
{
    const char* hex;
    // The same numbers that ModelDecode gives: 3 for fewer than five bytes, 1 for a dictionary
    // byte outside 4 to 6, 2 for a mode byte above 1.
    int result;
};

class ImplodeHeader : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(ImplodeHeader, IsRefusedWithoutWriting)
{
    const HeaderCase& c = GetParam();
    DecodeRun run = Decode(Hex(c.hex));
    EXPECT_EQ(run.result, c.result);
    EXPECT_TRUE(run.writes.empty());
    EXPECT_EQ(run.reads, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ImplodeHeader,
    ::testing::Values(HeaderCase{"", 3}, HeaderCase{"00", 3}, HeaderCase{"00 06", 3},
                      HeaderCase{"00 06 01 FF", 3}, // empty output
                      HeaderCase{"07 09 01 FF", 3}, // short before all else
                      HeaderCase{"00 03 01 FF 00", 1}, HeaderCase{"00 07 01 FF 00", 1},
                      HeaderCase{"00 00 01 FF 00", 1}, HeaderCase{"00 FF 01 FF 00", 1},
                      HeaderCase{"05 07 01 FF 00", 1}, // dictionary first
                      HeaderCase{"02 06 01 FF 00", 2}, HeaderCase{"FF 04 01 FF 00", 2}));

TEST(ImplodeHeader, ShortFirstReadIsRefusedEvenWhenMoreInputFollows)
{
    Bytes stream = Hex("00 06 82 12 03 01 FF");
    // The first read hands over four of the seven bytes. The decoder judges the length by that one
    // read and does not ask again.
    DecodeRun run = Decode(stream, 4);
    EXPECT_EQ(run.result, IMPLODE_SHORT_INPUT);
    EXPECT_EQ(run.reads, 1);
    EXPECT_TRUE(run.writes.empty());
    // five bytes are enough for the first read; the rest may come in pieces
    DecodeRun five = Decode(stream, 5);
    EXPECT_EQ(five.result, IMPLODE_OK);
    EXPECT_EQ(five.out, Repeat(0x41, 11));
}

// ---------------------------------------------------------------------------
// Output blocks

class ImplodeBlocks : public ::testing::TestWithParam<size_t>
{
};

TEST_P(ImplodeBlocks, WritesFullBlocksThenTheRest)
{
    size_t n = GetParam();
    Bytes plain(n);
    // i * 7 alone repeats every 256 bytes and would look the same in every 4096-byte block. The i
    // / 251 term shifts it, so a block that is lost, repeated or swapped shows up: byte 0 is 0 and
    // byte 4096 is 16.
    for (size_t i = 0; i < n; i++)
        plain[i] = static_cast<uint8_t>(i * 7 + i / 251);
    Bytes stream = StreamBuilder(0, 6).Literals(plain).End().Finish();
    DecodeRun run = Decode(stream);
    ASSERT_EQ(run.result, IMPLODE_OK);
    EXPECT_TRUE(run.out == plain);
    EXPECT_EQ(run.writes, BlockPattern(n));
}

// The sizes lie on and next to the block edges. 4096, 8192 and 12288 fill their last block exactly
// and must still end with a write of 0 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, ImplodeBlocks,
                         ::testing::Values(1, 4095, 4096, 4097, 8191, 8192, 12288, 50000));

TEST(ImplodeBlocks, FiftyThousandBytesGiveTwelveBlocksAnd848)
{
    // a stored chunk of the payload has this shape
    Bytes plain = ReadFile(DataPath("elf50000.plain"));
    DecodeRun run = Decode(ReadFile(DataPath("elf50000.stormlib.binary.4096.pk")));
    ASSERT_EQ(run.result, IMPLODE_OK);
    // Written out by hand, 12 * 4096 + 848 = 50000, so this check does not lean on BlockPattern.
    std::vector<uint32_t> expected(12, 4096u);
    expected.push_back(848);
    EXPECT_EQ(run.writes, expected);
    EXPECT_TRUE(run.out == plain);
}

// ---------------------------------------------------------------------------
// Copies at the edges of the window

struct CopyCase
{
    // The stream is literalsBefore literals, the copy, literalsAfter literals and the same copy
    // once more, so the second copy can reach into what the first one produced.
    int literalsBefore;
    int length;
    int distance;
    int literalsAfter;
};

class ImplodeCopy : public ::testing::TestWithParam<CopyCase>
{
};

TEST_P(ImplodeCopy, MatchesTheModel)
{
    const CopyCase& c = GetParam();
    Bytes before(static_cast<size_t>(c.literalsBefore)),
        after(static_cast<size_t>(c.literalsAfter));
    // These values run from 1 to 253 and are never zero, so a copy that reaches before the start,
    // where the model gives zeros, cannot be mistaken for one that hits a literal.
    for (size_t i = 0; i < before.size(); i++)
        before[i] = static_cast<uint8_t>(1 + i % 253);
    for (size_t i = 0; i < after.size(); i++)
        after[i] = static_cast<uint8_t>(0x80 + i);
    Bytes stream = StreamBuilder(0, 6)
                       .Literals(before)
                       .Copy(c.length, c.distance)
                       .Literals(after)
                       .Copy(c.length, c.distance)
                       .End()
                       .Finish();
    ModelResult model = ModelDecode(stream);
    // Without the end code both decoders would merely stop at the end of the input, and their
    // agreement would say nothing about the whole stream.
    ASSERT_TRUE(model.sawEnd);
    DecodeRun run = Decode(stream);
    ASSERT_EQ(run.result, IMPLODE_OK);
    EXPECT_TRUE(run.out == model.out);
    EXPECT_EQ(run.writes, BlockPattern(model.out.size()));
}

// The farthest distance follows from 64 distance codes: with 2 low bits for length 2 they reach 64
// * 4 = 256, and with 6 low bits 64 * 64 = 4096.
INSTANTIATE_TEST_SUITE_P(
    Window, ImplodeCopy,
    ::testing::Values(
        // 518 bytes from outPos 8191: the overshoot of 517 starts the next block
        CopyCase{4095, 518, 1, 10}, CopyCase{4095, 518, 300, 0}, CopyCase{4095, 518, 4096, 3},
        CopyCase{8191, 518, 4096, 600}, CopyCase{4096 + 4095, 518, 2, 1},
        // the farthest reaches: 256 for length 2, 4096 for the rest
        CopyCase{5000, 2, 256, 5}, CopyCase{5000, 3, 4096, 5}, CopyCase{4096, 519 - 1, 4096, 0},
        // reaching before the first byte
        CopyCase{0, 5, 4096, 2}, CopyCase{3, 2, 256, 0}, CopyCase{100, 200, 1000, 100},
        // overlapping copies that repeat a short period
        CopyCase{20, 100, 7, 1}, CopyCase{20, 100, 8, 1}, CopyCase{20, 101, 9, 1},
        CopyCase{20, 517, 15, 1}, CopyCase{20, 3, 8, 1}, CopyCase{8180, 30, 8, 0}));

TEST(ImplodeCopy, BeforeTheFirstByteReadsTheUnclearedWindow)
{
    // length 2 reaches 256 back, longer copies 4096; with 4 dictionary bits 1024
    struct
    {
        int dictBits, length, distance;
    } cases[] = {{6, 2, 256}, {6, 3, 4096}, {6, 10, 1}, {4, 7, 1024}, {5, 40, 2048}};
    for (auto& c : cases)
    {
        // Each case gets a new state, since the decode before it has already written its output
        // into the window.
        StatePtr state = FreshState();
        // Output starts at index 4096, so the bytes below that act as history. The decoder must
        // leave them as they are when it starts, or the values expected below would not appear.
        for (int i = 0; i < IMPLODE_WINDOW_SIZE; i++)
            state->window[i] = static_cast<uint8_t>(i * 13 + 5); // sentinel history
        Bytes stream = StreamBuilder(0, c.dictBits).Copy(c.length, c.distance).End().Finish();
        DecodeRun run = Decode(stream, 2048, state.get());
        ASSERT_EQ(run.result, IMPLODE_OK);
        Bytes expected;
        for (int i = 0; i < c.length; i++)
        {
            // the copy reads its own output once it catches up with it
            int from = 4096 - c.distance + i;
            // With length 10 at distance 1 the first byte comes from index 4095, which holds 4095
            // * 13 + 5 cut to a byte, 248. From the second byte on the source is the output
            // itself, so the result is ten times 248.
            expected.push_back(from < 4096 ? static_cast<uint8_t>(from * 13 + 5)
                                           : expected[static_cast<size_t>(from - 4096)]);
        }
        EXPECT_EQ(ToHex(run.out), ToHex(expected)) << c.length << " at " << c.distance;
    }
    // a fresh zero-filled record gives zero bytes
    DecodeRun fresh = Decode(StreamBuilder(0, 6).Copy(100, 4096).End().Finish());
    EXPECT_EQ(fresh.out, Repeat(0, 100));
}

TEST(ImplodeState, RecordCanBeUsedAgain)
{
    StatePtr state = FreshState();
    // By their names the two streams differ in literal mode and dictionary size, so tables or
    // positions left over from the first decode would spoil the second.
    Bytes a = ReadFile(DataPath("text64009.stormlib.ascii.4096.pk"));
    Bytes b = ReadFile(DataPath("elf50000.stormlib.binary.1024.pk"));
    ASSERT_EQ(Decode(a, 2048, state.get()).out, ReadFile(DataPath("text64009.plain")));
    DecodeRun second = Decode(b, 2048, state.get());
    EXPECT_EQ(second.result, IMPLODE_OK);
    EXPECT_TRUE(second.out == ReadFile(DataPath("elf50000.plain")));
}

// ---------------------------------------------------------------------------
// Coded literals

TEST(ImplodeCoded, EveryByteDecodes)
{
    Bytes all(256);
    for (int i = 0; i < 256; i++)
        all[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
    for (int dictBits = 4; dictBits <= 6; dictBits++)
    {
        // The copy starts 256 back, at the first literal, and is longer than that distance. It
        // therefore repeats all 256 bytes and then 44 of its own, 556 bytes in total. Distance 256
        // is within reach of each of the three dictionary sizes.
        Bytes stream = StreamBuilder(1, dictBits).Literals(all).Copy(300, 256).End().Finish();
        DecodeRun run = Decode(stream);
        ASSERT_EQ(run.result, IMPLODE_OK);
        EXPECT_EQ(run.out, ModelDecode(stream).out);
        EXPECT_TRUE(std::equal(all.begin(), all.end(), run.out.begin()));
    }
    // the 4-bit and the 13-bit code alone
    EXPECT_EQ(Decode(StreamBuilder(1, 6).Literal(0x20).End().Finish()).out, Bytes{0x20});
    EXPECT_EQ(Decode(StreamBuilder(1, 6).Literal(0xFF).End().Finish()).out, Bytes{0xFF});
}

TEST(ImplodeCoded, LookupsSplitTheLiterals69_86_69_32)
{
    StatePtr state = FreshState();
    // This decode is run for the tables it leaves behind in the state. The mode has to be 1 for
    // the literal tables to be built; which literal is sent makes no difference.
    DecodeRun run = Decode(StreamBuilder(1, 6).Literal('x').End().Finish(), 2048, state.get());
    ASSERT_EQ(run.result, IMPLODE_OK);
    int stage[4] = {0, 0, 0, 0};
    for (int s = 0; s < 256; s++)
    {
        int width = ImplodeLiteralWidths[s];
        // ascWidths holds the bits that are still to be dropped once the last lookup has found the
        // literal. The difference to the full width is what earlier stages have dropped, and it
        // tells which table the literal belongs to.
        int remaining = state->ascWidths[s];
        uint32_t code = ImplodeLiteralCodes[s];
        switch (width - remaining)
        {
        case 0:
            stage[0]++;
            // A code of at most 8 bits fits whole into the first index. The space has code 15 in 4
            // bits, so it is found at ascLookup0[15] with nothing dropped before.
            EXPECT_LE(width, 8);
            EXPECT_EQ(state->ascLookup0[code & 0xFF], s);
            break;
        case 4:
            stage[1]++;
            // 0xFF in the first table means that the code goes on in a further table. It cannot be
            // confused with the literal 0xFF, whose own code has 13 bits and so never ends in this
            // table.
            EXPECT_EQ(state->ascLookup0[code & 0xFF], 0xFF);
            EXPECT_GE(remaining, 5);
            EXPECT_LE(remaining, 8);
            EXPECT_EQ(state->ascLookup1[code >> 4], s);
            break;
        case 6:
            stage[2]++;
            EXPECT_EQ(state->ascLookup0[code & 0xFF], 0xFF);
            EXPECT_GE(remaining, 6);
            EXPECT_LE(remaining, 7);
            EXPECT_EQ(state->ascLookup2[code >> 6], s);
            break;
        case 8:
            stage[3]++;
            // Eight zero bits lead to the last table. With the 5 bits that remain, every literal
            // here has a 13-bit code.
            EXPECT_EQ(code & 0xFF, 0u);
            EXPECT_EQ(remaining, 5);
            EXPECT_EQ(state->ascLookup3[code >> 8], s);
            break;
        default:
            ADD_FAILURE() << "literal " << s << " reduced by " << width - remaining;
        }
    }
    // The four counts add up to 256, so each literal is found in exactly one stage.
    EXPECT_EQ(stage[0], 69);
    EXPECT_EQ(stage[1], 86);
    EXPECT_EQ(stage[2], 69);
    EXPECT_EQ(stage[3], 32);
}

TEST(ImplodeLookup, EveryIndexGivesTheSymbolWhoseCodeItStartsWith)
{
    StatePtr state = FreshState();
    // Even a stream with uncoded literals fills the length and distance tables, which are what
    // this test looks at.
    ASSERT_EQ(Decode(Hex("00 06 82 12 03 01 FF"), 2048, state.get()).result, IMPLODE_OK);
    for (uint32_t i = 0; i < 256; i++)
    {
        int len = state->lenLookup[i];
        // The low bits of the index are the next bits of the stream, so they must equal the code
        // of the symbol found, whatever the bits above it are. For example, all 64 indexes that
        // end in binary 11 must give symbol 1, length 3.
        EXPECT_EQ(i & ((1u << ImplodeLengthWidths[len]) - 1), ImplodeLengthCodes[len]) << i;
        int dist = state->distLookup[i];
        EXPECT_EQ(i & ((1u << ImplodeDistanceWidths[dist]) - 1), ImplodeDistanceCodes[dist]) << i;
    }
}

// ---------------------------------------------------------------------------
// Input that ends early or goes on

TEST(ImplodeTruncated, DecodesAsFarAsTheInputGoes)
{
    Bytes plain = ReadFile(DataPath("elf50000.plain"));
    for (const char* name : {"elf50000.stormlib.binary.4096.pk", "elf50000.stormlib.ascii.1024.pk"})
    {
        Bytes stream = ReadFile(DataPath(name));
        // Cutting one or two bytes damages the end code, half the stream stops at an arbitrary
        // item, and five bytes is the shortest input that gets past the length check.
        for (size_t cut : {stream.size() - 1, stream.size() - 2, stream.size() / 2, size_t{5}})
        {
            Bytes part(stream.begin(), stream.begin() + static_cast<long>(cut));
            DecodeRun run = Decode(part);
            ASSERT_EQ(run.result, IMPLODE_OK) << name << " cut at " << cut;
            ASSERT_LE(run.out.size(), plain.size());
            // Whatever comes out must be a true beginning of the plain bytes. The model then
            // settles where exactly it has to stop, since an empty output would pass this check as
            // well.
            EXPECT_TRUE(std::equal(run.out.begin(), run.out.end(), plain.begin()));
            EXPECT_EQ(run.out, ModelDecode(part).out) << name << " cut at " << cut;
            // The five-byte cut is left out because two of its bytes are header and too few items
            // remain to outgrow the input.
            if (cut > 100)
            {
                EXPECT_GT(run.out.size(), cut) << "most of the input was decoded";
            }
        }
    }
}

TEST(ImplodeTrailing, BytesAfterTheEndCodeAreNotRead)
{
    Bytes stream = ReadFile(DataPath("mixed204800.stormlib.binary.4096.pk"));
    Bytes padded = stream;
    padded.insert(padded.end(), 10000, 0xA5);
    DecodeRun run = Decode(padded);
    ASSERT_EQ(run.result, IMPLODE_OK);
    EXPECT_TRUE(run.out == ReadFile(DataPath("mixed204800.plain")));
    // With 2048 bytes to a read this many calls reach the last byte of the stream. Reading on
    // through the 10000 bytes of padding would take at least four more.
    EXPECT_LE(static_cast<size_t>(run.reads), stream.size() / 2048 + 1);
}

// ---------------------------------------------------------------------------
// Hostile input: the decoder must stay in bounds and agree with the model.

struct HostileCase
{
    const char* hex;
    int result;
};

class ImplodeHostile : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(ImplodeHostile, AgreesWithTheModel)
{
    Bytes stream = Hex(GetParam().hex);
    DecodeRun run = Decode(stream);
    ModelResult model = ModelDecode(stream);
    EXPECT_EQ(run.result, GetParam().result);
    // The model's result is also held to the listed number, so that both decoders cannot be wrong
    // in the same way unnoticed.
    EXPECT_EQ(model.result, GetParam().result);
    EXPECT_EQ(ToHex(run.out), ToHex(model.out));
    if (run.result == IMPLODE_OK)
    {
        EXPECT_EQ(run.writes, BlockPattern(run.out.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hex, ImplodeHostile,
    ::testing::Values(HostileCase{"00 06 FF FF FF FF FF FF FF FF",
                                  0}, // copies from before the start
                      HostileCase{"00 06 00 00 00 00 00 00 00 00", 0}, // zero literals
                      HostileCase{"01 06 00 00 00 00 00 00 00 00", 0}, // coded, deepest stage
                      HostileCase{"01 06 FF FF FF FF FF FF FF FF", 0},
                      HostileCase{"01 04 AA 55 AA 55 AA 55 AA 55", 0},
                      HostileCase{"00 04 FE FF FF FF FF FF FF FF FF FF", 0}, // literal then copies
                      HostileCase{"01 05 01 00 01 00 01 00 01 00", 0},
                      HostileCase{"00 06 01 FE 7F 00 00", 0}, // 518 at distance 4096
                      HostileCase{"01 06 00 00 00", 0},       // ends inside a literal
                      HostileCase{"00 05 81 FF", 3}, HostileCase{"00 06 80 00 00 00 00", 0}));

TEST(ImplodeHostile, LongRunsOfEveryByteStayInBounds)
{
    // each filler repeats one bit pattern through several refills of inBuf
    for (int mode = 0; mode <= 1; mode++)
        for (int dict = 4; dict <= 6; dict++)
            for (int fill : {0x00, 0xFF, 0x55, 0xAA, 0x01, 0x80, 0x7E})
            {
                // 9000 bytes need five reads of 2048. The header bytes are then set to valid
                // values, because the filler itself would mostly be refused before any item is
                // decoded.
                Bytes stream(9000, static_cast<uint8_t>(fill));
                stream[0] = static_cast<uint8_t>(mode);
                stream[1] = static_cast<uint8_t>(dict);
                DecodeRun run = Decode(stream);
                ASSERT_EQ(run.result, IMPLODE_OK);
                ModelResult model = ModelDecode(stream);
                EXPECT_TRUE(run.out == model.out) << mode << " " << dict << " " << fill;
                EXPECT_EQ(run.writes, BlockPattern(run.out.size()));
            }
}

TEST(ImplodeHostile, ReadCallbackClaimingTooMuchIsHeldToTheBuffer)
{
    // a callback that reports more than the 2048 bytes it was offered must
    // not make the decoder read past its input buffer
    struct Liar
    {
        // Counts the read calls: the first three deliver data and the fourth ends the input.
        int calls = 0;
        Bytes out;
        static uint32_t Read(uint8_t* buffer, uint32_t* size, void* user)
        {
            Liar* liar = static_cast<Liar*>(user);
            if (++liar->calls > 3) return 0;
            // Only the offered size is written, so the buffer itself is respected and the lie lies
            // solely in the returned count. The header is placed over the first two bytes of the
            // first read.
            std::memset(buffer, 0xFF, *size);
            if (liar->calls == 1) buffer[0] = 0, buffer[1] = 6;
            return 100000;
        }
        static void Write(uint8_t* buffer, uint32_t* count, void* user)
        {
            Liar* liar = static_cast<Liar*>(user);
            liar->out.insert(liar->out.end(), buffer, buffer + *count);
        }
    };
    StatePtr state = FreshState();
    Liar liar;
    EXPECT_EQ(ImplodeDecode(Liar::Read, Liar::Write, state.get(), &liar), IMPLODE_OK);
    EXPECT_EQ(liar.calls, 4); // three reads with data, one that ends it
    // The input the decoder should have seen if it cuts each claim of 100000 down to the 2048
    // bytes offered: three full buffers in a row with the header at the front.
    Bytes seen(3 * 2048, 0xFF);
    seen[0] = 0, seen[1] = 6;
    EXPECT_TRUE(liar.out == ModelDecode(seen).out);
}
