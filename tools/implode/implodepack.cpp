// implodepack.cpp -- shortest-path compressor for the implode format
//
// The input is parsed in segments.  Within a segment every position is a
// node; a literal is an edge to the next position and a copy of length L an
// edge L positions on, each weighted with its exact size in bits under the
// format's fixed codes.  The cheapest path through the segment is the stream.
// For each copy length only the nearest source matters, because the size of
// a copy never shrinks as its distance grows, so the match finder reports,
// at each position, the nearest source for every length it can reach.  The
// parse keeps the cheapest way to each position (its bits and the length of
// the item that ends it) and every position's sources, in which the walk
// back along the cheapest path finds the distance of each copy.
//
// The match finder keeps the positions of the dictionary in binary search
// trees ordered by the bytes at them, one tree for each hash of the leading
// three bytes, with newer positions above older ones.  Searching for the
// current position (and inserting it as the new root on the way) passes the
// nearest position sharing any given number of leading bytes, so one walk
// down the tree finds the nearest source for every length of 3 or more.  The
// walk goes down until it leaves the dictionary's reach, however deep that
// is: a walk cut short would miss sources, and then the path would no longer
// be the cheapest.  Positions whose leading three bytes are alike (runs of
// one byte) stay out of the trees, where a walk would pass every earlier
// run's positions one by one; their sources follow from the runs of the same
// byte met before (see RunMatches).  Copies of length 2 take the nearest
// position of the same byte pair, from a table of the newest position of
// every pair.
//
// A segment starts with trees and runs that hold the dictionary's reach of
// bytes before it: a thread that has just packed the segment before has
// them, any other fills them from those bytes.  Such a tree holds the same
// positions in the same order either way, and a run is told by the bytes
// alone, so the stream depends on the input alone, not on the number of
// threads or on which thread took which segment.
#include "implodepack.h"

#include "implode.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#if defined(__linux__)
#include <sched.h>
#endif
#include <string.h>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

constexpr uint32_t kMaxCopy = 518;      // 519 is the end code
constexpr uint32_t kShortReach = 256;   // length-2 copies send 2 low distance bits
constexpr uint32_t kSegment = 1u << 16; // positions per shortest-path run
constexpr unsigned kMaxThreads = 8;
constexpr uint32_t kRing = 8192; // longer than the largest distance
// Trees by a hash of the leading three bytes: a table small enough to stay
// near the processor; a tree that holds two kinds of leading bytes is
// still searched right.
constexpr uint32_t kHashBits = 14;
// The cost of a position not reached yet.  Costs stay below 2^31 (a
// segment's bits stay below 2^21), so signed comparisons order them.
constexpr uint32_t kNone = 0x7FFFFFFFu;
// A cost entry is its bits above the length of the position's last item
// (1 for a literal, at most kMaxCopy), so one comparison weighs both; after
// the parse the same low bits keep the length and the bits above them link
// to the next item.
constexpr uint32_t kLengthBits = 10;
constexpr uint32_t kLengthMask = (1u << kLengthBits) - 1;
static_assert(kMaxCopy <= kLengthMask);
// Lengths are relaxed eight at a time; the cost and length tables have this
// much room past their last entry for the lanes beyond a range's end.
constexpr uint32_t kLanes = 8;
// The trees hold positions plus kRing, so that 0, their empty link, lies out
// of reach of every position and one comparison tests both.
constexpr uint32_t kNoNode = 0;
// A byte pair not met yet: a position so far back that no copy reaches it.
constexpr uint32_t kNoPair = 0xFFFF0000u;
// Runs of one byte, three bytes or more, newest last; no window holds more
// than a quarter of its bytes' worth of them.
constexpr uint32_t kRunRing = 2048;
constexpr uint32_t kRunCap = kMaxCopy + 1; // run lengths count up to this
constexpr uint32_t kRunPairBits = 12;      // runs by a hash of their byte and the next

// Bits of every item under the fixed codes, and the bits themselves in
// stream order (first bit in bit 0).
struct Costs
{
    uint16_t literal[256];
    uint16_t length[kMaxCopy + 1]; // flag, length code and extra bits
    uint16_t distance[4097];       // distance code and low bits, copies of 3 or more
    uint16_t shortDistance[257];   // the same for copies of length 2
    uint16_t literalCode[256];
    uint16_t lengthCode[kMaxCopy + 1];
    uint16_t distanceCode[4097];
    uint16_t shortDistanceCode[257];
    // the farthest distance that costs the same as each distance
    uint16_t sameCostTo[4097];
};

void BuildCosts(Costs& c, int literalMode, int dictBits)
{
    for (int b = 0; b < 256; b++)
    {
        c.literal[b] = static_cast<uint16_t>(1 + (literalMode ? ImplodeLiteralWidths[b] : 8));
        c.literalCode[b] = static_cast<uint16_t>((literalMode ? ImplodeLiteralCodes[b] : b) << 1);
    }
    for (int s = 0; s < 16; s++)
    {
        uint32_t first = 2u + ImplodeLengthBases[s];
        for (uint32_t e = 0; e < (1u << ImplodeLengthExtraBits[s]) && first + e <= kMaxCopy; e++)
        {
            uint32_t length = first + e;
            c.length[length] =
                static_cast<uint16_t>(1 + ImplodeLengthWidths[s] + ImplodeLengthExtraBits[s]);
            c.lengthCode[length] =
                static_cast<uint16_t>(1u | static_cast<uint32_t>(ImplodeLengthCodes[s]) << 1 |
                                      e << (1 + ImplodeLengthWidths[s]));
        }
    }
    for (uint32_t d = 1; d <= 4096; d++)
    {
        uint32_t symbol = (d - 1) >> dictBits;
        if (symbol >= 64)
        {
            c.distance[d] = 0xFFFF; // out of reach
            c.distanceCode[d] = 0;
            continue;
        }
        c.distance[d] = static_cast<uint16_t>(ImplodeDistanceWidths[symbol] + dictBits);
        c.distanceCode[d] = static_cast<uint16_t>(
            ImplodeDistanceCodes[symbol] |
            ((d - 1) & ((1u << dictBits) - 1)) << ImplodeDistanceWidths[symbol]);
    }
    for (uint32_t d = 4096; d >= 1; d--)
    {
        bool alike = d < 4096 && c.distance[d + 1] == c.distance[d];
        c.sameCostTo[d] = static_cast<uint16_t>(alike ? c.sameCostTo[d + 1] : d);
    }
    for (uint32_t d = 1; d <= kShortReach; d++)
    {
        uint32_t symbol = (d - 1) >> 2;
        c.shortDistance[d] = static_cast<uint16_t>(ImplodeDistanceWidths[symbol] + 2);
        c.shortDistanceCode[d] = static_cast<uint16_t>(
            ImplodeDistanceCodes[symbol] | ((d - 1) & 3) << ImplodeDistanceWidths[symbol]);
    }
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
        if (count >= 32)
        {
            uint32_t word = static_cast<uint32_t>(acc);
            out[pos] = static_cast<uint8_t>(word);
            out[pos + 1] = static_cast<uint8_t>(word >> 8);
            out[pos + 2] = static_cast<uint8_t>(word >> 16);
            out[pos + 3] = static_cast<uint8_t>(word >> 24);
            pos += 4;
            acc >>= 32;
            count -= 32;
        }
    }
    void Flush()
    {
        while (count > 0)
        {
            out[pos++] = static_cast<uint8_t>(acc);
            acc >>= 8;
            count -= 8;
        }
        acc = 0;
        count = 0;
    }
};

// The bits of one segment, into a buffer with 8 bytes to spare at its end:
// every item is stored as a whole 8-byte word, of which only the whole bytes
// count, so no branch asks whether a byte is full.  Fewer than 8 bits wait
// in acc between items.
struct SegmentWriter
{
    uint8_t* out;
    size_t pos;
    uint64_t acc;
    uint32_t count;

    // value has no bits set above the lowest bits (at most 32)
    void Put(uint32_t value, uint32_t bits)
    {
        acc |= static_cast<uint64_t>(value) << count;
        count += bits;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        memcpy(out + pos, &acc, 8);
#else
        for (int k = 0; k < 8; k++)
            out[pos + k] = static_cast<uint8_t>(acc >> 8 * k);
#endif
        pos += count >> 3;
        acc >>= count & ~7u;
        count &= 7;
    }
};

// One reachable length range, up to `to`, with the nearest source for it.
struct Match
{
    uint16_t to;
    uint16_t distance;
};

// An earlier run of the current run's byte whose next bytes match those
// after the current run: a source for copies longer than what is left of
// the current run.  The tails kept are those of no nearer tail as long
// and with as many bytes alike.
struct RunTail
{
    uint16_t alike;    // bytes alike after the two runs
    uint16_t length;   // of the earlier run, up to kRunCap
    uint16_t distance; // between the two runs' ends
};

struct Packer
{
    const uint8_t* in;
    uint32_t size;
    uint32_t dictSize;
    int literalMode;
    int dictBits;
    Costs costs;
    // a copy's length part as a cost entry (its bits, its length); the lanes
    // past 518 are never taken
    uint32_t packedLength[kMaxCopy + 1 + kLanes];
    uint32_t root[1u << kHashBits]; // newest node by hash of the leading three bytes
    uint32_t child[2 * kRing];      // per node: the trees below it, lesser then greater
    // nodes by position modulo twice the dictionary size, which is longer
    // than the largest distance: a smaller dictionary's trees take less room
    uint32_t ringMask;
    // newest position of each byte pair (kNoPair for none)
    uint32_t pairLast[1u << 16];
    // the offers of an item as cost entries, less the cost entry they start
    // from: a literal by its byte, a copy of 2 by its distance (0: none,
    // which never wins), the distance part of a longer copy by its distance
    uint32_t literalOffer[256];
    uint32_t pairOffer[kShortReach + 1];
    uint32_t distanceOffer[4097];
    bool filled;       // the trees and pairs hold the reach before filledTo
    uint32_t filledTo;
    // per segment position: the cheapest way there so far, as a cost entry
    uint32_t cost[kSegment + 1 + kLanes];
    // per segment position: the distance of its copy of 2 (0 for none), and
    // where its sources for copies of 3 or more end in sources
    uint16_t pairFrom[kSegment + 1];
    uint32_t sourcesEnd[kSegment + 2];
    // the sources found at each position of the segment, one after the
    // other: at most one range per length at each
    std::vector<Match> sources;
    // the sources found while priming a segment, which are not kept
    Match found[kMaxCopy + 1];
    // the runs met so far, by count modulo kRunRing: end, length up to
    // kRunCap, and the count plus 1 of the run of the same byte before
    uint32_t runEnd[kRunRing];
    uint32_t runLength[kRunRing];
    uint32_t runBefore[kRunRing];
    uint32_t runPairBefore[kRunRing]; // the same for the hash of the byte and the next
    uint32_t runNewest[256]; // count plus 1 of the newest run of each byte, 0 for none
    uint32_t runPairNewest[1u << kRunPairBits];
    uint32_t runCount;
    // the run of the last run position, not yet among the runs met, and its
    // tails
    bool inRun;
    uint8_t runByte;
    uint32_t runStart, runStop; // runStart lies at most kRunCap before runStop
    uint32_t tailCount;
    RunTail tails[kRunRing];
};

inline uint32_t Load16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

// Needs 4 bytes at p (the fourth does not count).
inline uint32_t Hash3(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v >>= 8;
#else
    v &= 0xFFFFFF;
#endif
    return (v * 2654435761u) >> (32 - kHashBits);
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

// Inserts pos into its tree and writes the nearest source for each length
// of 3 or more that it reaches at out, as ranges of increasing length.
// Returns the end of what it wrote.  Needs at least 3 bytes at pos.
//
// Far from the input's end (kMaxCopy + 8 bytes or more at pos) each node
// is compared by the 8 bytes at its position, whose address depends on the
// candidate alone, and both of its links are loaded at once: the next
// candidate waits on one load, one compare and one select.  Nodes that
// share all 8 bytes go on 8 at a time.
template <bool kFar>
[[gnu::always_inline]] inline Match* FindMatches(Packer& pk, uint32_t pos, uint32_t hash, Match* out)
{
    const uint8_t* here = pk.in + pos;
    uint32_t* child = pk.child;
    uint32_t* rootSlot = &pk.root[hash];
    const uint32_t node = pos + kRing;
    uint32_t candidate = *rootSlot;
    *rootSlot = node;
    // where the next greater ([0]) and lesser ([1]) nodes go
    const uint32_t ringMask = pk.ringMask;
    uint32_t* slot[2] = {&child[2 * (pos & ringMask) + 1], &child[2 * (pos & ringMask)]};
    uint32_t best = 2;
    if (kFar)
    {
        const uint8_t* const base = pk.in - kRing; // a node's bytes
        const uint32_t low = node - pk.dictSize;   // the oldest node in reach
        uint64_t head;
        memcpy(&head, here, 8);
        const uint64_t order = __builtin_bswap64(head);
        while (candidate >= low)
        {
            const uint8_t* there = base + candidate;
            const uint32_t* pair = &child[2 * (candidate & ringMask)];
            const uint32_t nextIfGreater = pair[0]; // after a node above pos
            const uint32_t nextIfLesser = pair[1];  // after a node below pos
            uint64_t y;
            memcpy(&y, there, 8);
            uint32_t length;
            uint32_t less;
            if (__builtin_expect(y != head, 1))
            {
                length = static_cast<uint32_t>(__builtin_ctzll(y ^ head)) >> 3;
                less = __builtin_bswap64(y) < order;
            }
            else
            {
                uint64_t x;
                length = 8;
                for (;;)
                {
                    memcpy(&x, here + length, 8);
                    memcpy(&y, there + length, 8);
                    if (x != y || length + 8 >= kMaxCopy) break;
                    length += 8;
                }
                if (x != y) length += static_cast<uint32_t>(__builtin_ctzll(x ^ y)) >> 3;
                else length += 8;
                if (length >= kMaxCopy)
                {
                    if (kMaxCopy > best)
                        *out++ = Match{static_cast<uint16_t>(kMaxCopy),
                                       static_cast<uint16_t>(node - candidate)};
                    // the same bytes as far as they count: pos takes its place
                    *slot[1] = nextIfGreater;
                    *slot[0] = nextIfLesser;
                    return out;
                }
                less = __builtin_bswap64(y) < __builtin_bswap64(x);
            }
            out->to = static_cast<uint16_t>(length);
            out->distance = static_cast<uint16_t>(node - candidate);
            out += length > best;
            best = length > best ? length : best;
            // the step down, without a branch on its side
            *slot[less] = candidate;
            slot[less] = const_cast<uint32_t*>(pair) + less;
            const uint32_t mask = 0 - less;
            candidate = nextIfGreater ^ ((nextIfGreater ^ nextIfLesser) & mask);
        }
        *slot[0] = kNoNode;
        *slot[1] = kNoNode;
        return out;
    }
    const uint32_t limit = pk.size - pos >= kMaxCopy ? kMaxCopy : pk.size - pos;
    const uint32_t reach = pk.dictSize;
    uint32_t lesserLength = 0, greaterLength = 0;
    for (;;)
    {
        const uint32_t distance = node - candidate;
        if (distance > reach) break;
        const uint32_t known = lesserLength < greaterLength ? lesserLength : greaterLength;
        const uint8_t* there = here - distance;
        uint32_t* pair = &child[2 * (candidate & ringMask)];
        uint32_t length = known + CommonLength(here + known, there + known, limit - known);
        if (length > best)
        {
            best = length;
            *out++ = Match{static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
            if (length >= limit)
            {
                // the same bytes as far as they count: pos takes its place
                *slot[1] = pair[0];
                *slot[0] = pair[1];
                return out;
            }
        }
        if (there[length] < here[length])
        {
            *slot[1] = candidate;
            slot[1] = &pair[1];
            candidate = pair[1];
            lesserLength = length;
        }
        else
        {
            *slot[0] = candidate;
            slot[0] = &pair[0];
            candidate = pair[0];
            greaterLength = length;
        }
    }
    *slot[0] = kNoNode;
    *slot[1] = kNoNode;
    return out;
}

[[gnu::always_inline]] inline Match* FindMatchesAt(Packer& pk, uint32_t pos, Match* out)
{
    // near the end, the fourth byte of the hash may lie past the input
    if (pk.size - pos >= kMaxCopy + 8) return FindMatches<true>(pk, pos, Hash3(pk.in + pos), out);
    uint8_t bytes[4] = {pk.in[pos], pk.in[pos + 1], pk.in[pos + 2], 0};
    return FindMatches<false>(pk, pos, Hash3(bytes), out);
}

// Offers slot[length] the copy of each length in [from, to]; add is the
// packed cost of reaching the copy's start plus its distance part.  Works
// eight lengths at a time; the lanes past `to` keep their slots as they are.
inline void RelaxLengths(uint32_t* __restrict slot, const uint32_t* __restrict packedLength,
                         uint32_t add, uint32_t from, uint32_t to)
{
#if defined(__SSE2__)
    // eight lanes a turn, in two halves: most ranges take one turn
    static const int32_t kKeep[8][8] = {
        {-1, 0, 0, 0, 0, 0, 0, 0},     {-1, -1, 0, 0, 0, 0, 0, 0},
        {-1, -1, -1, 0, 0, 0, 0, 0},   {-1, -1, -1, -1, 0, 0, 0, 0},
        {-1, -1, -1, -1, -1, 0, 0, 0}, {-1, -1, -1, -1, -1, -1, 0, 0},
        {-1, -1, -1, -1, -1, -1, -1, 0}, {-1, -1, -1, -1, -1, -1, -1, -1}};
    const __m128i offer = _mm_set1_epi32(static_cast<int>(add));
    uint32_t k = from;
    for (;; k += kLanes)
    {
        // the lanes past `to` masked off always: no branch on the last lanes
        const uint32_t left = to - k;
        const int32_t* keep = kKeep[left < kLanes ? left : kLanes - 1];
        __m128i packed0 = _mm_add_epi32(
            offer, _mm_loadu_si128(reinterpret_cast<const __m128i*>(packedLength + k)));
        __m128i packed1 = _mm_add_epi32(
            offer, _mm_loadu_si128(reinterpret_cast<const __m128i*>(packedLength + k + 4)));
        __m128i old0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slot + k));
        __m128i old1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slot + k + 4));
        __m128i less0 = _mm_and_si128(_mm_cmplt_epi32(packed0, old0),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep)));
        __m128i less1 = _mm_and_si128(_mm_cmplt_epi32(packed1, old1),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + 4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(slot + k),
                         _mm_or_si128(_mm_and_si128(less0, packed0), _mm_andnot_si128(less0, old0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(slot + k + 4),
                         _mm_or_si128(_mm_and_si128(less1, packed1), _mm_andnot_si128(less1, old1)));
        if (left < kLanes) break;
    }
#else
    for (uint32_t k = from; k <= to; k++)
    {
        uint32_t packed = add + packedLength[k];
        if (packed < slot[k]) slot[k] = packed;
    }
#endif
}

// Positions whose leading three bytes are alike (runs of one byte) stay out
// of the trees: a source of such a position lies in a run of the same byte
// too, so the runs met so far tell all of them, where a walk down a tree
// would pass every earlier run's positions one by one.  A position with r
// bytes of its run left has the position before it as the source of every
// length up to r (distance 1), if that lies in the run too; otherwise, for
// each such length L, the newest earlier run at least L long, L before its
// end.  A copy longer than r can only come from where exactly r bytes of an
// earlier run are left, r before the end of a run at least r long: it is r
// plus as long as the bytes after the two runs are alike, and its distance
// is that between the two runs' ends, the same for every position of the
// run, so the earlier runs alike after their ends (the run's tails) are
// found once per run.

inline uint32_t RunPairHash(const uint8_t* p)
{
    return (Load16(p) * 2654435761u) >> (32 - kRunPairBits);
}

// Makes pos, a run position that is not in the current run, the current
// run's, the run before it joining the runs met.
void EnterRun(Packer& pk, uint32_t pos)
{
    const uint8_t* in = pk.in;
    if (pk.inRun && pk.runStop < pk.size)
    {
        uint32_t k = pk.runCount++ % kRunRing;
        pk.runEnd[k] = pk.runStop;
        pk.runLength[k] = pk.runStop - pk.runStart < kRunCap ? pk.runStop - pk.runStart : kRunCap;
        pk.runBefore[k] = pk.runNewest[pk.runByte];
        pk.runNewest[pk.runByte] = pk.runCount;
        uint32_t* pair = &pk.runPairNewest[RunPairHash(in + pk.runStop - 1)];
        pk.runPairBefore[k] = *pair;
        *pair = pk.runCount;
    }
    const uint8_t c = in[pos];
    uint32_t stop = pos + 3;
    while (stop < pk.size && in[stop] == c)
        stop++;
    // the run may have begun before pos (at the start of a segment)
    uint32_t start = pos;
    while (start > 0 && stop - start < kRunCap && in[start - 1] == c)
        start--;
    pk.inRun = true;
    pk.runByte = c;
    pk.runStart = start;
    pk.runStop = stop;
    pk.tailCount = 0;
    if (stop == pk.size) return;
    // alike after the ends: at most what a copy can use beyond 3 bytes of
    // run; the runs of the same byte and the same next byte, by their hash
    const uint32_t most = pk.size - stop < kMaxCopy - 3 ? pk.size - stop : kMaxCopy - 3;
    for (uint32_t k = pk.runPairNewest[RunPairHash(in + stop - 1)];
         k != 0 && pk.runCount - (k - 1) <= kRunRing;)
    {
        const uint32_t slot = (k - 1) % kRunRing;
        const uint32_t end = pk.runEnd[slot];
        const uint32_t distance = stop - end;
        if (distance > pk.dictSize) break;
        if (in[end - 1] == c && in[end] == in[stop])
        {
            // a tail that a nearer one matches in both run length and
            // bytes alike never gives the longest copy: it is not kept
            const uint32_t alike = CommonLength(in + end, in + stop, most);
            const uint32_t length = pk.runLength[slot];
            bool kept = true;
            for (uint32_t t = 0; t < pk.tailCount && kept; t++)
                kept = pk.tails[t].length < length || pk.tails[t].alike < alike;
            if (kept)
            {
                pk.tails[pk.tailCount++] =
                    RunTail{static_cast<uint16_t>(alike), static_cast<uint16_t>(length),
                            static_cast<uint16_t>(distance)};
                if (alike == most && length == kRunCap) break; // all farther ones are matched
            }
        }
        k = pk.runPairBefore[slot];
    }
}

// The sources of a run position, as FindMatches writes them.
inline Match* RunMatches(Packer& pk, uint32_t pos, Match* out)
{
    const uint8_t* in = pk.in;
    const uint8_t c = in[pos];
    // positions come in order, so one of the current run's byte short of
    // its end lies in it
    if (!pk.inRun || c != pk.runByte || pos + 3 > pk.runStop) EnterRun(pk, pos);
    const uint32_t limit = pk.size - pos < kMaxCopy ? pk.size - pos : kMaxCopy;
    const uint32_t left = pk.runStop - pos;
    const uint32_t reach = pk.dictSize;
    uint32_t best = 2;
    if (pos > 0 && in[pos - 1] == c)
    {
        best = left < limit ? left : limit;
        *out++ = Match{static_cast<uint16_t>(best), 1};
    }
    else
    {
        // the newest earlier run with enough bytes for each length: the
        // source of length L lies L before its end, so the distance grows
        // with L; lengths whose distances cost the same share one range
        const uint32_t want = left < limit ? left : limit;
        for (uint32_t k = pk.runNewest[c]; k != 0 && pk.runCount - (k - 1) <= kRunRing;)
        {
            const uint32_t slot = (k - 1) % kRunRing;
            const uint32_t back = pos - pk.runEnd[slot]; // the distance is back + L
            if (back + best + 1 > reach) break;
            const uint32_t most = pk.runLength[slot] < want ? pk.runLength[slot] : want;
            while (best < most)
            {
                uint32_t distance = back + best + 1;
                if (distance > reach) break;
                uint32_t to = pk.costs.sameCostTo[distance] - back;
                if (to > most) to = most;
                if (back + to > reach) to = reach - back;
                *out++ = Match{static_cast<uint16_t>(to), static_cast<uint16_t>(back + to)};
                best = to;
            }
            if (best >= want) break;
            k = pk.runBefore[slot];
        }
    }
    if (best != left || left >= limit) return out;
    // longer than the run: r before the end of an earlier run at least as
    // long, nearest first
    for (uint32_t t = 0; t < pk.tailCount; t++)
    {
        const RunTail& tail = pk.tails[t];
        if (tail.length < left) continue;
        uint32_t length = left + tail.alike < limit ? left + tail.alike : limit;
        if (length > best)
        {
            *out++ = Match{static_cast<uint16_t>(length), tail.distance};
            best = length;
            if (best == limit) break;
        }
    }
    return out;
}

void ForgetRuns(Packer& pk)
{
    memset(pk.runNewest, 0, sizeof pk.runNewest);
    memset(pk.runPairNewest, 0, sizeof pk.runPairNewest);
    pk.runCount = 0;
    pk.inRun = false;
}

// The sources of pos, which has at least 3 bytes.
[[gnu::always_inline]] inline Match* FindSources(Packer& pk, uint32_t pos, Match* out)
{
    const uint8_t* here = pk.in + pos;
    if (here[0] == here[1] && here[1] == here[2]) return RunMatches(pk, pos, out);
    return FindMatchesAt(pk, pos, out);
}

// One item: a literal (length 1) or a copy, at most 30 bits.
inline void PutItem(const Costs& c, SegmentWriter& w, uint8_t byte, uint32_t length,
                    uint32_t distance)
{
    if (length == 1)
    {
        w.Put(c.literalCode[byte], c.literal[byte]);
        return;
    }
    uint32_t lengthBits = c.length[length];
    uint32_t code = length == 2 ? c.shortDistanceCode[distance] : c.distanceCode[distance];
    uint32_t bits = length == 2 ? c.shortDistance[distance] : c.distance[distance];
    w.Put(c.lengthCode[length] | code << lengthBits, lengthBits + bits);
}

// Finds the cheapest parse of [start, end) and writes it.
void PackSegment(Packer& pk, SegmentWriter& bw, uint32_t start, uint32_t end)
{
    const uint32_t n = end - start;
    uint32_t* cost = pk.cost;
    cost[0] = 0;
    for (uint32_t i = 1; i <= n + kLanes; i++)
        cost[i] = kNone;
    const uint8_t* in = pk.in;
    uint16_t* pairFrom = pk.pairFrom;
    uint32_t* sourcesEnd = pk.sourcesEnd;
    Match* sources = pk.sources.data();
    sourcesEnd[0] = 0;

    // Far from the segment's end and the input's, copies of any length end
    // inside the segment and the tree is searched 8 bytes at a time.
    uint32_t far = n > kMaxCopy ? n - kMaxCopy : 0;
    const uint32_t farInput = pk.size - start >= kMaxCopy + 8 ? pk.size - start - kMaxCopy - 8 : 0;
    far = far < farInput ? far : farInput;
    // The arrays of the positions lie in the packer, at fixed places from
    // it, so one index reaches them all; the sources found are written on.
    Match* out = sources;
    {
        const Match* outLimit = sources + pk.sources.size() - (kMaxCopy + 1);
        for (uint32_t i = 0; i < far; i++)
        {
            const uint32_t pos = start + i;
            const uint8_t* const here = in + pos;
            // the next position's tree, on its way while this one is searched
            __builtin_prefetch(&pk.root[Hash3(here + 1)]);
            const uint32_t from = pk.cost[i] & ~kLengthMask;
            const uint32_t lit = from + pk.literalOffer[here[0]];
            pk.cost[i + 1] = lit < pk.cost[i + 1] ? lit : pk.cost[i + 1];
            {
                // the nearest earlier position of the same byte pair
                uint16_t value;
                memcpy(&value, here, 2);
                const uint32_t distance = pos - pk.pairLast[value];
                pk.pairLast[value] = pos;
                const uint32_t d = distance - 1 < kShortReach ? distance : 0;
                pk.pairFrom[i] = static_cast<uint16_t>(d);
                const uint32_t copy = from + pk.pairOffer[d];
                pk.cost[i + 2] = copy < pk.cost[i + 2] ? copy : pk.cost[i + 2];
            }
            if (__builtin_expect(out > outLimit, 0))
            {
                const size_t at = static_cast<size_t>(out - sources);
                pk.sources.resize(2 * pk.sources.size());
                sources = pk.sources.data();
                out = sources + at;
                outLimit = sources + pk.sources.size() - (kMaxCopy + 1);
            }
            Match* const first = out;
            out = here[0] == here[1] && here[1] == here[2]
                      ? RunMatches(pk, pos, first)
                      : FindMatches<true>(pk, pos, Hash3(here), first);
            pk.sourcesEnd[i + 1] = static_cast<uint32_t>(out - sources);
            uint32_t length = 3;
            for (const Match* r = first; r < out; r++)
            {
                RelaxLengths(pk.cost + i, pk.packedLength, from + pk.distanceOffer[r->distance],
                             length, r->to);
                length = r->to + 1u;
            }
        }
    }
    uint32_t found = static_cast<uint32_t>(out - sources); // the sources found so far
    uint32_t i = far;
    for (; i < n; i++)
    {
        const uint32_t pos = start + i;
        const uint32_t from = cost[i] & ~kLengthMask;
        const uint32_t lit = from + pk.literalOffer[in[pos]];
        const uint32_t next = cost[i + 1];
        cost[i + 1] = lit < next ? lit : next;
        pairFrom[i] = 0;
        sourcesEnd[i + 1] = found;
        if (pos + 1 >= pk.size) continue;
        // copies end inside the segment
        const uint32_t room = n - i;
        {
            uint16_t value;
            memcpy(&value, in + pos, 2);
            const uint32_t distance = pos - pk.pairLast[value];
            pk.pairLast[value] = pos;
            const uint32_t d = distance - 1 < kShortReach && room >= 2 ? distance : 0;
            pairFrom[i] = static_cast<uint16_t>(d);
            const uint32_t copy = from + pk.pairOffer[d];
            const uint32_t old = cost[i + 2];
            cost[i + 2] = copy < old ? copy : old;
        }
        if (pos + 2 >= pk.size) continue;
        if (pk.sources.size() - found < kMaxCopy + 1)
        {
            pk.sources.resize(2 * pk.sources.size());
            sources = pk.sources.data();
        }
        Match* const first = sources + found;
        const Match* const last = FindSources(pk, pos, first);
        found = static_cast<uint32_t>(last - sources);
        sourcesEnd[i + 1] = found;
        uint32_t length = 3;
        for (const Match* r = first; r < last && length <= room; r++)
        {
            uint32_t to = r->to < room ? r->to : room;
            RelaxLengths(cost + i, pk.packedLength, from + pk.distanceOffer[r->distance], length,
                         to);
            length = to + 1;
        }
    }

    // Walk back from the end along the chosen items, linking each item's
    // end to the next item's in cost[] (above the length), then write them
    // in stream order, each copy with the distance of the source that
    // offered it: for a copy of 2 the byte pair's, for a longer one that of
    // the first range of its start that reaches its length.
    uint32_t next = n;
    uint32_t at = n;
    while (at > 0)
    {
        uint32_t length = cost[at] & kLengthMask;
        cost[at] = length | next << kLengthBits;
        next = at;
        at -= length;
    }
    for (at = next; at <= n && at > 0;)
    {
        const uint32_t length = cost[at] & kLengthMask;
        const uint32_t origin = at - length;
        uint32_t distance = 0;
        if (length == 2)
            distance = pairFrom[origin];
        else if (length > 2)
        {
            const Match* r = sources + sourcesEnd[origin];
            while (r->to < length)
                r++;
            distance = r->distance;
        }
        PutItem(pk.costs, bw, in[start + origin], length, distance);
        if (at == n) break;
        at = cost[at] >> kLengthBits;
    }
    pk.filledTo = end;
    pk.filled = true;
}

// Makes the trees and the byte-pair table hold the positions before start
// that a copy from the segment can reach.  After the segment just before,
// they already do.
void PrimeSegment(Packer& pk, uint32_t start)
{
    if (pk.filled && pk.filledTo == start) return;
    memset(pk.root, 0, sizeof pk.root); // kNoNode
    std::fill(pk.pairLast, pk.pairLast + (1u << 16), kNoPair);
    ForgetRuns(pk);
    uint32_t from = start > pk.dictSize ? start - pk.dictSize : 0;
    for (uint32_t pos = from; pos < start; pos++)
    {
        uint16_t value;
        memcpy(&value, pk.in + pos, 2);
        pk.pairLast[value] = pos;
        if (pos + 2 < pk.size) FindSources(pk, pos, pk.found);
    }
}

// One segment's items: whole bytes, then the bits of a last, partial byte.
struct SegmentBits
{
    std::unique_ptr<uint8_t[]> bytes;
    size_t length = 0;
    uint64_t acc = 0;
    uint32_t count = 0;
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
        pk->ringMask = 2 * job.dictSize - 1;
        pk->literalMode = job.literalMode;
        pk->dictBits = job.dictBits;
        pk->filled = false;
        pk->filledTo = 0;
        ForgetRuns(*pk);
        BuildCosts(pk->costs, job.literalMode, job.dictBits);
        for (uint32_t length = 0; length < kMaxCopy + 1 + kLanes; length++)
            pk->packedLength[length] =
                length >= 2 && length <= kMaxCopy
                    ? (static_cast<uint32_t>(pk->costs.length[length]) << kLengthBits) + length
                    : kNone;
        for (uint32_t b = 0; b < 256; b++)
            pk->literalOffer[b] = (static_cast<uint32_t>(pk->costs.literal[b]) << kLengthBits) + 1;
        // above every cost entry, kNone too
        pk->pairOffer[0] = 0x80000000u;
        for (uint32_t d = 1; d <= kShortReach; d++)
            pk->pairOffer[d] = (static_cast<uint32_t>(pk->costs.shortDistance[d]) << kLengthBits) +
                               pk->packedLength[2];
        for (uint32_t d = 1; d <= 4096; d++)
            pk->distanceOffer[d] = static_cast<uint32_t>(pk->costs.distance[d]) << kLengthBits;
        size_t positions = (job.size < kSegment ? job.size : kSegment) + 1;

        pk->sources.resize(2 * positions + kMaxCopy + 1);
        for (;;)
        {
            uint32_t segment = job.next++;
            if (segment >= job.segments || job.failed) break;
            uint32_t start = segment * kSegment;
            uint32_t end = job.size - start > kSegment ? start + kSegment : job.size;
            PrimeSegment(*pk, start);
            SegmentBits& bits = job.out[segment];
            bits.bytes.reset(new uint8_t[((end - start) * 14 + 7) / 8 + 8]);
            SegmentWriter bw{bits.bytes.get(), 0, 0, 0};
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

// The processors this process may run on, which may be fewer than the
// machine has.
unsigned Processors()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

} // namespace

size_t ImplodePackBound(size_t size)
{
    // header, 14 bits for the widest literal, 16 for the end code, padding
    return 2 + (size * 14 + 16 + 7) / 8;
}

int ImplodePackThreads(const uint8_t* input, size_t size, int literalMode, int dictSize,
                       unsigned threads, uint8_t* output, size_t outCapacity, size_t* outLength)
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
    if (threads == 0) threads = Processors();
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
        bw.Put(static_cast<uint32_t>(bits.acc), static_cast<int>(bits.count));
    }
    // end code: a copy of length 519
    bw.Put(1, 1);
    bw.Put(ImplodeLengthCodes[15], ImplodeLengthWidths[15]);
    bw.Put(0xFF, 8);
    bw.Flush();
    *outLength = bw.pos;
    return IMPLODEPACK_OK;
}

int ImplodePack(const uint8_t* input, size_t size, int literalMode, int dictSize, uint8_t* output,
                size_t outCapacity, size_t* outLength)
{
    return ImplodePackThreads(input, size, literalMode, dictSize, 0, output, outCapacity,
                              outLength);
}
