// implodepack.cpp -- shortest-path compressor for the implode format
//
// The input is parsed in segments.  Within a segment every position is a
// node; a literal is an edge to the next position and a copy of length L an
// edge L positions on, each weighted with its exact size in bits under the
// format's fixed codes.  The cheapest path through the segment is the stream.
// For each copy length only the nearest source matters, because the size of
// a copy never shrinks as its distance grows, so the match finder reports,
// at each position, the nearest source for every length it can reach.
//
// The match finder keeps the positions of the dictionary in binary search
// trees ordered by the bytes at them, one tree for each hash of the leading
// three bytes, with newer positions above older ones.  Searching for the
// current position (and inserting it as the new root on the way) passes the
// nearest position sharing any given number of leading bytes, so one walk
// down the tree finds the nearest source for every length of 3 or more.
// Copies of length 2 take the newest position of the same byte pair.
//
// Each segment starts with trees that hold just the dictionary's reach of
// bytes before it, so segments depend on the input alone and several threads
// can work on them at once; the stream is the same for any number of threads.
#include "implodepack.h"

#include "implode.h"

#include <atomic>
#include <memory>
#include <new>
#include <string.h>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

constexpr int kMaxCopy = 518;           // 519 is the end code
constexpr uint32_t kShortReach = 256;   // length-2 copies send 2 low distance bits
constexpr uint32_t kSegment = 1u << 16; // positions per shortest-path run
constexpr unsigned kMaxThreads = 8;
constexpr uint32_t kRing = 8192; // longer than the largest distance
constexpr uint32_t kHashBits = 16;
constexpr int kTreeDepth = 48; // nodes visited per position at most
constexpr uint32_t kNone = 0xFFFFFFFFu;
// The trees hold positions plus kRing, so that 0, their empty link, lies out
// of reach of every position and one comparison tests both.
constexpr uint32_t kNoNode = 0;

// Bits of every item under the fixed codes.
struct Costs
{
    uint16_t literal[256];
    uint16_t length[kMaxCopy + 1]; // flag, length code and extra bits
    uint16_t distance[4097];       // distance code and low bits, copies of 3 or more
    uint16_t shortDistance[257];   // the same for copies of length 2
    uint8_t lengthSymbol[kMaxCopy + 2];
};

void BuildCosts(Costs& c, int literalMode, int dictBits)
{
    for (int b = 0; b < 256; b++)
        c.literal[b] = static_cast<uint16_t>(1 + (literalMode ? ImplodeLiteralWidths[b] : 8));
    for (int s = 0; s < 16; s++)
    {
        int first = 2 + ImplodeLengthBases[s];
        for (int e = 0; e < (1 << ImplodeLengthExtraBits[s]); e++)
        {
            int length = first + e;
            c.lengthSymbol[length] = static_cast<uint8_t>(s);
            if (length <= kMaxCopy)
                c.length[length] =
                    static_cast<uint16_t>(1 + ImplodeLengthWidths[s] + ImplodeLengthExtraBits[s]);
        }
    }
    for (uint32_t d = 1; d <= 4096; d++)
    {
        uint32_t symbol = (d - 1) >> dictBits;
        c.distance[d] =
            symbol < 64 ? static_cast<uint16_t>(ImplodeDistanceWidths[symbol] + dictBits) : 0xFFFF;
    }
    for (uint32_t d = 1; d <= kShortReach; d++)
        c.shortDistance[d] = static_cast<uint16_t>(ImplodeDistanceWidths[(d - 1) >> 2] + 2);
}

struct BitWriter
{
    uint8_t* out;
    size_t pos;
    uint64_t acc;
    int count;

    // value has no bits set above the lowest bits (at most 32)
    void Put(uint32_t value, int bits)
    {
        acc |= static_cast<uint64_t>(value) << count;
        count += bits;
        while (count >= 8)
        {
            out[pos++] = static_cast<uint8_t>(acc);
            acc >>= 8;
            count -= 8;
        }
    }
    void Flush()
    {
        if (count > 0) out[pos++] = static_cast<uint8_t>(acc);
        acc = 0;
        count = 0;
    }
};

// One reachable length range [from, to] with the nearest source for it.
struct Match
{
    uint32_t to;
    uint32_t distance;
};

struct Packer
{
    const uint8_t* in;
    uint32_t size;
    uint32_t dictSize;
    int literalMode;
    int dictBits;
    Costs costs;
    uint32_t root[1u << kHashBits]; // newest node by hash of the leading three bytes
    uint32_t child[2 * kRing];      // per node: the trees below it, lesser then greater
    uint32_t lastPair[1u << 16];    // newest node of each byte pair
    // per segment position: the cheapest way there so far, as its bits times
    // 1024 plus the length of the last item (1 for a literal), so that one
    // unsigned comparison weighs both; a segment's bits stay below 2^22
    std::vector<uint32_t> cost;
    uint32_t packedLength[kMaxCopy + 1]; // bits of a copy's length part * 1024 + length
    // the match ranges found at each position of the segment: rangeCount of
    // them are in use, and room for one position's more is kept ahead
    std::unique_ptr<Match[]> ranges;
    uint32_t rangeRoom;
    uint32_t rangeCount;
    std::vector<uint32_t> firstRange;
    std::vector<uint32_t> ends; // of the chosen items, last first
};

// Bits of the cheapest way to the position, from its cost entry.
inline uint32_t Bits(uint32_t packed)
{
    return packed >> 10;
}

inline uint32_t Load16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

inline uint32_t Hash3(const uint8_t* p)
{
    return ((Load16(p) << 8 | p[2]) * 2654435761u) >> (32 - kHashBits);
}

// Length of the common run at a and b, at most limit.
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit)
{
    uint32_t n = 0;
    while (n + 8 <= limit)
    {
        uint64_t x, y;
        memcpy(&x, a + n, 8);
        memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<uint32_t>(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        n++;
    return n;
}

// Inserts pos into its tree and appends the nearest source for each length
// of 3 or more that it reaches to ranges, as ranges of increasing length.
// Needs at least 3 bytes at pos.
void FindMatches(Packer& pk, uint32_t pos)
{
    uint32_t limit = pk.size - pos < kMaxCopy ? pk.size - pos : kMaxCopy;
    const uint8_t* here = pk.in + pos;
    uint32_t* rootSlot = &pk.root[Hash3(here)];
    uint32_t node = pos + kRing;
    uint32_t candidate = *rootSlot;
    *rootSlot = node;
    // where the next lesser and greater nodes go, and how much of the key
    // every node on each side is known to share
    uint32_t* lesser = &pk.child[2 * (pos % kRing)];
    uint32_t* greater = lesser + 1;
    // a tree may mix leading bytes that share a hash, so nothing is known yet
    uint32_t lesserLength = 0, greaterLength = 0;
    uint32_t best = 2;
    for (int depth = 0;; depth++)
    {
        uint32_t distance = node - candidate;
        if (distance > pk.dictSize || depth == kTreeDepth)
        {
            *lesser = kNoNode;
            *greater = kNoNode;
            break;
        }
        uint32_t known = lesserLength < greaterLength ? lesserLength : greaterLength;
        const uint8_t* there = here - distance;
        uint32_t length = known + CommonLength(here + known, there + known, limit - known);
        uint32_t* pair = &pk.child[2 * (candidate % kRing)];
        if (length > best)
        {
            best = length;
            pk.ranges[pk.rangeCount++] = Match{length, distance};
        }
        if (length == limit)
        {
            // the same bytes as far as they count: pos takes its place
            *lesser = pair[0];
            *greater = pair[1];
            break;
        }
        if (there[length] < here[length])
        {
            *lesser = candidate;
            lesser = &pair[1];
            candidate = pair[1];
            lesserLength = length;
        }
        else
        {
            *greater = candidate;
            greater = &pair[0];
            candidate = pair[0];
            greaterLength = length;
        }
    }
}

inline void Relax(uint32_t& slot, uint32_t packed)
{
    if (packed < slot) slot = packed;
}

// Offers slot[length] the copy of each length in [from, to]; add is the
// packed cost of reaching the copy's start plus its distance part.
inline void RelaxLengths(uint32_t* __restrict slot, const uint32_t* __restrict packedLength,
                         uint32_t add, uint32_t from, uint32_t to)
{
    size_t count = to - from + 1;
    slot += from;
    packedLength += from;
    size_t k = 0;
#if defined(__SSE2__)
    // four at a time; SSE2 compares signed, so both sides are biased
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i offer = _mm_set1_epi32(static_cast<int>(add));
    for (; k + 4 <= count; k += 4)
    {
        __m128i packed = _mm_add_epi32(
            offer, _mm_loadu_si128(reinterpret_cast<const __m128i*>(packedLength + k)));
        __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slot + k));
        __m128i less = _mm_cmplt_epi32(_mm_xor_si128(packed, bias), _mm_xor_si128(old, bias));
        __m128i best = _mm_or_si128(_mm_and_si128(less, packed), _mm_andnot_si128(less, old));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(slot + k), best);
    }
#endif
    for (; k < count; k++)
    {
        uint32_t packed = add + packedLength[k];
        slot[k] = packed < slot[k] ? packed : slot[k];
    }
}

void PutItem(const Packer& pk, BitWriter& bw, uint32_t pos, uint32_t length, uint32_t distance)
{
    if (length == 1)
    {
        uint8_t b = pk.in[pos];
        bw.Put(0, 1);
        if (pk.literalMode)
            bw.Put(ImplodeLiteralCodes[b], ImplodeLiteralWidths[b]);
        else
            bw.Put(b, 8);
        return;
    }
    int s = pk.costs.lengthSymbol[length];
    bw.Put(1, 1);
    bw.Put(ImplodeLengthCodes[s], ImplodeLengthWidths[s]);
    bw.Put(length - 2 - ImplodeLengthBases[s], ImplodeLengthExtraBits[s]);
    int low = length == 2 ? 2 : pk.dictBits;
    uint32_t symbol = (distance - 1) >> low;
    bw.Put(ImplodeDistanceCodes[symbol], ImplodeDistanceWidths[symbol]);
    bw.Put((distance - 1) & ((1u << low) - 1), low);
}

// Doubles the room for match ranges, keeping those found so far.
void GrowRanges(Packer& pk)
{
    uint32_t room = 2 * pk.rangeRoom + kMaxCopy + 1;
    std::unique_ptr<Match[]> grown(new Match[room]);
    memcpy(grown.get(), pk.ranges.get(), pk.rangeCount * sizeof(Match));
    pk.ranges = std::move(grown);
    pk.rangeRoom = room;
}

// Finds the cheapest parse of [start, end) and writes it.
void PackSegment(Packer& pk, BitWriter& bw, uint32_t start, uint32_t end)
{
    uint32_t n = end - start;
    uint32_t* cost = pk.cost.data();
    cost[0] = 0;
    for (uint32_t i = 1; i <= n; i++)
        cost[i] = kNone;
    pk.rangeCount = 0;
    pk.firstRange.resize(n + 1);

    for (uint32_t i = 0; i < n; i++)
    {
        uint32_t pos = start + i;
        uint32_t base = Bits(cost[i]);
        Relax(cost[i + 1], ((base + pk.costs.literal[pk.in[pos]]) << 10) + 1);
        uint32_t first = pk.rangeCount;
        pk.firstRange[i] = first;
        // a position adds at most one range per length
        if (pk.rangeRoom < first + kMaxCopy + 1) GrowRanges(pk);
        if (pos + 1 >= pk.size) continue;
        uint32_t* pair = &pk.lastPair[Load16(pk.in + pos)];
        uint32_t pairDistance = pos + kRing - *pair;
        *pair = pos + kRing;
        if (pairDistance <= kShortReach) pk.ranges[pk.rangeCount++] = Match{2, pairDistance};
        if (pos + 2 < pk.size) FindMatches(pk, pos);
        uint32_t count = pk.rangeCount - first;
        const Match* m = pk.ranges.get() + first;
        // copies end inside the segment
        uint32_t room = n - i;
        uint32_t k = 0;
        if (count > 0 && m[0].to == 2)
        {
            if (room >= 2)
                Relax(cost[i + 2],
                      ((base + pk.costs.shortDistance[m[0].distance]) << 10) + pk.packedLength[2]);
            k = 1;
        }
        for (uint32_t length = 3; k < count && length <= room; k++)
        {
            uint32_t withDistance = (base + pk.costs.distance[m[k].distance]) << 10;
            uint32_t to = m[k].to < room ? m[k].to : room;
            RelaxLengths(cost + i, pk.packedLength, withDistance, length, to);
            length = to + 1;
        }
    }
    pk.firstRange[n] = pk.rangeCount;

    // Walk back from the end to collect the chosen items, then write them
    // in stream order.  A copy's distance is that of the first range at its
    // start that reaches its length, as in the search above.
    std::vector<uint32_t>& ends = pk.ends;
    ends.clear();
    for (uint32_t at = n; at > 0; at -= cost[at] & 1023)
        ends.push_back(at);
    for (size_t k = ends.size(); k-- > 0;)
    {
        uint32_t to = ends[k];
        uint32_t length = cost[to] & 1023;
        uint32_t from = to - length;
        uint32_t distance = 0;
        if (length >= 2)
        {
            uint32_t r = pk.firstRange[from];
            while (pk.ranges[r].to < length)
                r++;
            distance = pk.ranges[r].distance;
        }
        PutItem(pk, bw, start + from, length, distance);
    }
}

// Fills the trees and the byte-pair table with the positions before start
// that a copy from the segment can reach.
void PrimeSegment(Packer& pk, uint32_t start)
{
    memset(pk.root, 0, sizeof pk.root); // kNoNode
    memset(pk.lastPair, 0, sizeof pk.lastPair);
    uint32_t from = start > pk.dictSize ? start - pk.dictSize : 0;
    for (uint32_t pos = from; pos < start; pos++)
    {
        pk.lastPair[Load16(pk.in + pos)] = pos + kRing;
        if (pos + 2 < pk.size)
        {
            pk.rangeCount = 0;
            FindMatches(pk, pos);
        }
    }
    pk.rangeCount = 0;
}

// One segment's items: whole bytes, then the bits of a last, partial byte.
struct SegmentBits
{
    std::unique_ptr<uint8_t[]> bytes;
    size_t length = 0;
    uint64_t acc = 0;
    int count = 0;
};

struct Job
{
    const uint8_t* in;
    uint32_t size;
    int literalMode;
    int dictBits;
    uint32_t dictSize;
    uint32_t segments;
    std::atomic<uint32_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<SegmentBits> out;
};

// Packs segments, taking the next free one each time, until none is left.
void Work(Job& job)
{
    try
    {
        std::unique_ptr<Packer> pk(new Packer);
        pk->in = job.in;
        pk->size = job.size;
        pk->dictSize = job.dictSize;
        pk->literalMode = job.literalMode;
        pk->dictBits = job.dictBits;
        BuildCosts(pk->costs, job.literalMode, job.dictBits);
        for (uint32_t length = 2; length <= kMaxCopy; length++)
            pk->packedLength[length] =
                (static_cast<uint32_t>(pk->costs.length[length]) << 10) + length;
        size_t positions = (job.size < kSegment ? job.size : kSegment) + 1;
        pk->cost.resize(positions);
        pk->firstRange.reserve(positions);
        pk->rangeRoom = static_cast<uint32_t>(4 * positions + kMaxCopy + 1);
        pk->ranges.reset(new Match[pk->rangeRoom]);
        pk->ends.reserve(positions);
        for (;;)
        {
            uint32_t segment = job.next++;
            if (segment >= job.segments || job.failed) break;
            uint32_t start = segment * kSegment;
            uint32_t end = job.size - start > kSegment ? start + kSegment : job.size;
            PrimeSegment(*pk, start);
            SegmentBits& bits = job.out[segment];
            bits.bytes.reset(new uint8_t[((end - start) * 14 + 7) / 8 + 8]);
            BitWriter bw{bits.bytes.get(), 0, 0, 0};
            PackSegment(*pk, bw, start, end);
            bits.length = bw.pos;
            bits.acc = bw.acc;
            bits.count = bw.count;
        }
    }
    catch (const std::bad_alloc&)
    {
        job.failed = true;
    }
}

} // namespace

size_t ImplodePackBound(size_t size)
{
    // header, 14 bits for the widest literal, 16 for the end code, padding
    return 2 + (size * 14 + 16 + 7) / 8;
}

int ImplodePack(const uint8_t* input, size_t size, int literalMode, int dictSize, uint8_t* output,
                size_t outCapacity, size_t* outLength)
{
    *outLength = 0;
    if (literalMode != 0 && literalMode != 1) return IMPLODEPACK_BAD_MODE;
    int dictBits = dictSize == 1024 ? 4 : dictSize == 2048 ? 5 : dictSize == 4096 ? 6 : 0;
    if (dictBits == 0) return IMPLODEPACK_BAD_DICT;
    if (size > 0xFFFFFFFFu - 2 * kRing) // positions plus kRing must fit
        return IMPLODEPACK_TOO_LARGE;
    if (outCapacity < ImplodePackBound(size)) return IMPLODEPACK_NO_ROOM;

    Job job;
    job.in = input;
    job.size = static_cast<uint32_t>(size);
    job.literalMode = literalMode;
    job.dictBits = dictBits;
    job.dictSize = static_cast<uint32_t>(dictSize);
    job.segments = static_cast<uint32_t>((size + kSegment - 1) / kSegment);
    try
    {
        job.out.resize(job.segments);
    }
    catch (const std::bad_alloc&)
    {
        return IMPLODEPACK_NO_MEMORY;
    }

    // helpers for the other segments, as far as the machine has threads for
    // them; this thread works too, so a refused thread costs only time
    unsigned threads = std::thread::hardware_concurrency();
    if (threads > kMaxThreads) threads = kMaxThreads;
    if (threads > job.segments) threads = job.segments;
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; t++)
    {
        try
        {
            helpers.emplace_back(Work, std::ref(job));
        }
        catch (const std::exception&)
        {
            break;
        }
    }
    Work(job);
    for (std::thread& helper : helpers)
        helper.join();
    if (job.failed) return IMPLODEPACK_NO_MEMORY;

    output[0] = static_cast<uint8_t>(literalMode);
    output[1] = static_cast<uint8_t>(dictBits);
    BitWriter bw{output, 2, 0, 0};
    for (const SegmentBits& bits : job.out)
    {
        // whole bytes four at a time, then the rest
        const uint8_t* p = bits.bytes.get();
        size_t k = 0;
        for (; k + 4 <= bits.length; k += 4)
            bw.Put(static_cast<uint32_t>(p[k]) | static_cast<uint32_t>(p[k + 1]) << 8 |
                       static_cast<uint32_t>(p[k + 2]) << 16 |
                       static_cast<uint32_t>(p[k + 3]) << 24,
                   32);
        for (; k < bits.length; k++)
            bw.Put(p[k], 8);
        bw.Put(static_cast<uint32_t>(bits.acc), bits.count);
    }
    // end code: a copy of length 519
    bw.Put(1, 1);
    bw.Put(ImplodeLengthCodes[15], ImplodeLengthWidths[15]);
    bw.Put(0xFF, 8);
    bw.Flush();
    *outLength = bw.pos;
    return IMPLODEPACK_OK;
}
