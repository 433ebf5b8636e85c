// The decoder against the decoder it replaced (kept as the benchmarks'
// baseline): for every stream and every way of handing it over, the same
// callback calls in the same order, the same record at each call, the same
// output and the same record at the end.
#include "implode.h"
#include "implode_baseline.h"
#include "implode_test_util.h"
#include "implodepack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

using namespace implode_test;

namespace
{

// One callback call and the record's scalar fields as the callback saw them.
struct Call
{
    char kind; // 'R' read, 'W' write
    uint32_t size;
    uint32_t outPos, bitBuf, extraBits, inPos, inCount;
    Bytes written;
    bool operator==(const Call&) const = default;
};

std::string Describe(const Call& c)
{
    std::ostringstream s;
    s << c.kind << " size " << c.size << " outPos " << c.outPos << " bitBuf " << c.bitBuf
      << " extraBits " << c.extraBits << " inPos " << c.inPos << " inCount " << c.inCount;
    return s.str();
}

struct Log
{
    const Bytes* input = nullptr;
    size_t pos = 0;
    uint32_t piece = 2048;
    int readsLeft = -1;   // after this many reads, 0 (the caller stopping a decode)
    uint32_t claim = 0;   // when nonzero, every read claims this many bytes
    ImplodeState* state = nullptr;
    std::vector<Call> calls;
};

Call Snapshot(const Log* log, char kind, uint32_t size)
{
    const ImplodeState* s = log->state;
    return Call{kind, size, s->outPos, s->bitBuf, s->extraBits, s->inPos, s->inCount, {}};
}

uint32_t LogRead(uint8_t* buffer, uint32_t* size, void* user)
{
    Log* log = static_cast<Log*>(user);
    uint32_t n = 0;
    if (log->readsLeft != 0)
    {
        if (log->readsLeft > 0) log->readsLeft--;
        n = static_cast<uint32_t>(std::min<size_t>({*size, log->piece, log->input->size() - log->pos}));
        if (n > 0) std::memcpy(buffer, log->input->data() + log->pos, n);
        log->pos += n;
        if (log->claim != 0 && n > 0) n = log->claim;
    }
    log->calls.push_back(Snapshot(log, 'R', n));
    return n;
}

void LogWrite(uint8_t* buffer, uint32_t* count, void* user)
{
    Log* log = static_cast<Log*>(user);
    Call c = Snapshot(log, 'W', *count);
    c.written.assign(buffer, buffer + *count);
    log->calls.push_back(c);
    *count = 0xDEADBEEF;
}

struct Outcome
{
    int result;
    std::vector<Call> calls;
    std::unique_ptr<ImplodeState, decltype(&std::free)> state{nullptr, &std::free};
};

struct Handover
{
    uint32_t piece = 2048;
    int readsLeft = -1;
    uint32_t claim = 0;
    int history = -1; // when not -1, the window holds this pattern seed before the decode
};

template <typename Decoder>
Outcome Run(Decoder decode, const Bytes& stream, const Handover& h)
{
    Outcome o;
    o.state.reset(static_cast<ImplodeState*>(std::calloc(1, sizeof(ImplodeState))));
    if (h.history >= 0)
        for (size_t i = 0; i < sizeof o.state->window; i++)
            o.state->window[i] = static_cast<uint8_t>(i * 31 + static_cast<size_t>(h.history));
    Log log;
    log.input = &stream;
    log.piece = h.piece;
    log.readsLeft = h.readsLeft;
    log.claim = h.claim;
    log.state = o.state.get();
    o.result = decode(LogRead, LogWrite, o.state.get(), &log);
    o.calls = std::move(log.calls);
    return o;
}

void ExpectSameAsBaseline(const Bytes& stream, const Handover& h, const std::string& what)
{
    ASSERT_EQ(BaselineStateSize(), sizeof(ImplodeState));
    Outcome ours = Run(ImplodeDecode, stream, h);
    Outcome base = Run(BaselineDecode, stream, h);
    ASSERT_EQ(ours.result, base.result) << what;
    size_t n = std::min(ours.calls.size(), base.calls.size());
    for (size_t i = 0; i < n; i++)
        ASSERT_TRUE(ours.calls[i] == base.calls[i])
            << what << ": call " << i << "\n ours " << Describe(ours.calls[i]) << "\n base "
            << Describe(base.calls[i]);
    ASSERT_EQ(ours.calls.size(), base.calls.size()) << what;

    // the record at the end: everything but the window past the last output
    // byte, where a wide copy may have left bytes that no output holds
    const ImplodeState& a = *ours.state;
    const ImplodeState& b = *base.state;
    EXPECT_EQ(a.outPos, b.outPos) << what;
    EXPECT_EQ(a.bitBuf, b.bitBuf) << what;
    EXPECT_EQ(a.extraBits, b.extraBits) << what;
    EXPECT_EQ(a.inPos, b.inPos) << what;
    EXPECT_EQ(a.inCount, b.inCount) << what;
    size_t kept = std::min<size_t>(a.outPos, IMPLODE_WINDOW_SIZE);
    EXPECT_EQ(std::memcmp(a.window, b.window, kept), 0) << what;
    size_t tables = offsetof(ImplodeState, inBuf);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&a) + tables,
                          reinterpret_cast<const uint8_t*>(&b) + tables,
                          sizeof(ImplodeState) - tables),
              0)
        << what << ": inBuf onwards";
}

Bytes PackStream(const Bytes& plain, int mode, int dictSize)
{
    Bytes out(ImplodePackBound(plain.size()));
    size_t length = 0;
    EXPECT_EQ(ImplodePack(plain.data(), plain.size(), mode, dictSize, out.data(), out.size(), &length),
              IMPLODEPACK_OK);
    out.resize(length);
    return out;
}

const uint32_t kPieces[] = {2048, 1, 2, 7, 8, 9, 15, 16, 17, 100, 1000, 2047};

} // namespace

TEST(DecoderCalls, VectorsInEveryPieceSize)
{
    for (const char* name :
         {"elf50000.stormlib.binary.4096.pk", "elf50000.stormlib.ascii.1024.pk",
          "text64009.stormlib.ascii.4096.pk", "text64009.nodepkware.binary.2048.pk",
          "mixed204800.stormlib.binary.4096.pk", "mixed204800.nodepkware.ascii.1024.pk",
          "zeros65536.stormlib.binary.4096.pk", "pattern8k.stormlib.ascii.2048.pk",
          "random4096.stormlib.binary.4096.pk", "aiai.stormlib.binary.4096.pk"})
    {
        Bytes stream = ReadFile(DataPath(name));
        for (uint32_t piece : kPieces)
            ExpectSameAsBaseline(stream, {piece}, std::string(name) + " in pieces of " +
                                                      std::to_string(piece));
    }
}

TEST(DecoderCalls, OurStreamsCutEverywhereThatMatters)
{
    // our streams end exactly after the end code; cut them at the end, at
    // the edges of the input buffer and inside
    Bytes elf = ReadFile(DataPath("elf50000.plain"));
    Bytes text = ReadFile(DataPath("text64009.plain"));
    for (int mode = 0; mode <= 1; mode++)
        for (int dictSize : {1024, 2048, 4096})
        {
            Bytes stream = PackStream(mode ? text : elf, mode, dictSize);
            std::vector<size_t> cuts = {0, 1, 2, 3, 8, 9, 2040, 2047, 2048, 2049, 2056};
            for (size_t c = 0; c < 8; c++)
                cuts.push_back(stream.size() / 8 * c + 5);
            for (size_t cut : cuts)
            {
                if (cut >= stream.size()) continue;
                Bytes part(stream.begin(), stream.end() - static_cast<long>(cut));
                for (uint32_t piece : {2048u, 9u})
                    ExpectSameAsBaseline(part, {piece},
                                         "mode " + std::to_string(mode) + " dictionary " +
                                             std::to_string(dictSize) + " less " +
                                             std::to_string(cut) + " bytes, pieces of " +
                                             std::to_string(piece));
            }
        }
}

TEST(DecoderCalls, ArbitraryBytes)
{
    // hostile streams: copies before the start, every code, every refill
    std::mt19937 rng(2024);
    for (int round = 0; round < 400; round++)
    {
        Bytes stream(5 + rng() % 12000);
        int style = round % 4;
        for (auto& b : stream)
            b = static_cast<uint8_t>(style == 0 ? rng() : style == 1 ? (rng() & 0x11) * 15
                                                      : style == 2 ? ~(rng() & rng() & rng())
                                                                   : (rng() % 3) * 0x7F);
        stream[0] = static_cast<uint8_t>(round % 2);
        stream[1] = static_cast<uint8_t>(4 + round % 3);
        if (round % 50 == 0) stream[1] = static_cast<uint8_t>(rng()); // refused now and then
        Handover h;
        h.piece = kPieces[rng() % std::size(kPieces)];
        h.history = round % 3 == 0 ? round : -1;
        ExpectSameAsBaseline(stream, h, "round " + std::to_string(round));
    }
}

TEST(DecoderCalls, CallersThatStopOrClaimTooMuch)
{
    Bytes stream = ReadFile(DataPath("mixed204800.stormlib.binary.4096.pk"));
    for (int readsLeft : {1, 2, 3, 10, 40})
        for (uint32_t piece : {2048u, 100u})
            ExpectSameAsBaseline(stream, {piece, readsLeft},
                                 std::to_string(readsLeft) + " reads of " + std::to_string(piece));
    // a callback that claims more than the buffer holds
    Bytes noise(3 * 2048, 0xFF);
    noise[0] = 0, noise[1] = 6;
    ExpectSameAsBaseline(noise, {2048, -1, 100000}, "a read claiming 100000 bytes");
}
