// implodepack.cpp -- shortest-path compressor for the implode format
//
// The input is parsed in segments.  Within a segment every position is a
// node; a literal is an edge to the next position and a copy of length L an
// edge L positions on, each weighted with its exact size in bits under the
// format's fixed codes.  The cheapest path through the segment is the stream.
// For each copy length only the nearest source matters, because the size of
// a copy never shrinks as its distance grows, so the match finder reports,
// at each position, the nearest source for every length it can reach.
#include "implodepack.h"

#include "implode.h"

#include <new>
#include <string.h>

namespace
{

constexpr int kMaxCopy = 518;           // 519 is the end code
constexpr uint32_t kShortReach = 256;   // length-2 copies send 2 low distance bits
constexpr uint32_t kSegment = 1u << 18; // positions per shortest-path run
constexpr uint32_t kHashBits = 16;
constexpr uint32_t kRing = 8192;        // longer than the largest distance
constexpr int kChainDepth = 64;         // sources tried per position, nearest first
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Bits of every item under the fixed codes.
struct Costs
{
    uint16_t literal[256];
    uint16_t length[kMaxCopy + 1];   // flag, length code and extra bits
    uint16_t distance[4097];         // distance code and low bits, copies of 3 or more
    uint16_t shortDistance[257];     // the same for copies of length 2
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
                c.length[length] = static_cast<uint16_t>(1 + ImplodeLengthWidths[s] +
                                                         ImplodeLengthExtraBits[s]);
        }
    }
    for (uint32_t d = 1; d <= 4096; d++)
    {
        uint32_t symbol = (d - 1) >> dictBits;
        c.distance[d] = symbol < 64 ? static_cast<uint16_t>(ImplodeDistanceWidths[symbol] + dictBits)
                                    : 0xFFFF;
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
        if (count > 0)
            out[pos++] = static_cast<uint8_t>(acc);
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
    uint32_t head[1u << kHashBits]; // newest position + 1 by 3-byte hash
    uint32_t chain[kRing];          // older position + 1 with the same hash
    uint32_t lastPair[1u << 16];    // newest position + 1 of each byte pair
    Match matches[kMaxCopy];
    // per segment position: cheapest bits so far and the item that got there
    uint32_t* cost;
    uint16_t* itemLength; // 1 for a literal
    uint16_t* itemDistance;
};

inline uint32_t Hash3(const uint8_t* p)
{
    uint32_t v = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    return (v * 2654435761u) >> (32 - kHashBits);
}

inline uint32_t Load16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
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
        if (x != y)
            return n + static_cast<uint32_t>(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        n++;
    return n;
}

// Nearest sources at pos for each reachable length of 3 or more, as ranges
// of increasing length; returns their count.  maxLength is at least 3.
int FindMatches(Packer& pk, uint32_t pos, uint32_t maxLength)
{
    int count = 0;
    uint32_t best = 2;
    const uint8_t* here = pk.in + pos;
    uint32_t candidate = pk.head[Hash3(here)];
    for (int depth = 0; depth < kChainDepth && candidate != 0; depth++)
    {
        uint32_t from = candidate - 1;
        uint32_t distance = pos - from;
        if (distance > pk.dictSize)
            break;
        const uint8_t* there = pk.in + from;
        // a longer match must agree at the byte that would extend the best
        if (there[best] == here[best])
        {
            uint32_t length = CommonLength(here, there, maxLength);
            if (length > best)
            {
                pk.matches[count++] = Match{length, distance};
                best = length;
                if (length == maxLength)
                    break;
            }
        }
        candidate = pk.chain[from % kRing];
    }
    return count;
}

inline void Insert(Packer& pk, uint32_t pos)
{
    if (pos + 1 < pk.size)
        pk.lastPair[Load16(pk.in + pos)] = pos + 1;
    if (pos + 2 < pk.size)
    {
        uint32_t h = Hash3(pk.in + pos);
        pk.chain[pos % kRing] = pk.head[h];
        pk.head[h] = pos + 1;
    }
}

inline void Relax(Packer& pk, uint32_t at, uint32_t bits, uint32_t length, uint32_t distance)
{
    if (bits < pk.cost[at])
    {
        pk.cost[at] = bits;
        pk.itemLength[at] = static_cast<uint16_t>(length);
        pk.itemDistance[at] = static_cast<uint16_t>(distance);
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

// Finds the cheapest parse of [start, end) and writes it.
void PackSegment(Packer& pk, BitWriter& bw, uint32_t start, uint32_t end)
{
    uint32_t n = end - start;
    pk.cost[0] = 0;
    for (uint32_t i = 1; i <= n; i++)
        pk.cost[i] = kNone;

    for (uint32_t i = 0; i < n; i++)
    {
        uint32_t pos = start + i;
        uint32_t base = pk.cost[i];
        Relax(pk, i + 1, base + pk.costs.literal[pk.in[pos]], 1, 0);

        uint32_t room = n - i;
        uint32_t maxLength = room < kMaxCopy ? room : kMaxCopy;
        if (maxLength >= 2 && pos + 1 < pk.size)
        {
            uint32_t pair = pk.lastPair[Load16(pk.in + pos)];
            if (pair != 0 && pos - (pair - 1) <= kShortReach)
            {
                uint32_t distance = pos - (pair - 1);
                Relax(pk, i + 2, base + pk.costs.length[2] + pk.costs.shortDistance[distance], 2,
                      distance);
            }
        }
        if (maxLength >= 3 && pos + 2 < pk.size)
        {
            int count = FindMatches(pk, pos, maxLength);
            uint32_t length = 3;
            for (int m = 0; m < count; m++)
            {
                uint32_t distance = pk.matches[m].distance;
                uint32_t withDistance = base + pk.costs.distance[distance];
                for (; length <= pk.matches[m].to; length++)
                    Relax(pk, i + length, withDistance + pk.costs.length[length], length,
                          distance);
            }
        }
        Insert(pk, pos);
    }

    // Walk back from the end, turning the back links into forward order in
    // place: itemDistance keeps the distance, cost is reused as the next index.
    uint32_t at = n;
    uint32_t next = kNone;
    while (at > 0)
    {
        uint32_t from = at - pk.itemLength[at];
        pk.cost[at] = next;
        next = at;
        at = from;
    }
    for (uint32_t to = next; to != kNone; to = pk.cost[to])
    {
        uint32_t length = pk.itemLength[to];
        PutItem(pk, bw, start + to - length, length, pk.itemDistance[to]);
    }
}

} // namespace

size_t ImplodePackBound(size_t size)
{
    // header, 14 bits for the widest literal, 16 for the end code, padding
    return 2 + (size * 14 + 16 + 7) / 8;
}

int ImplodePack(const uint8_t* input, size_t size, int literalMode, int dictSize,
                uint8_t* output, size_t outCapacity, size_t* outLength)
{
    *outLength = 0;
    if (literalMode != 0 && literalMode != 1)
        return IMPLODEPACK_BAD_MODE;
    int dictBits = dictSize == 1024 ? 4 : dictSize == 2048 ? 5 : dictSize == 4096 ? 6 : 0;
    if (dictBits == 0)
        return IMPLODEPACK_BAD_DICT;
    if (size >= 0xFFFFFFFFu)
        return IMPLODEPACK_TOO_LARGE;
    if (outCapacity < ImplodePackBound(size))
        return IMPLODEPACK_NO_ROOM;

    size_t positions = (size < kSegment ? size : kSegment) + 1;
    Packer* pk = new (std::nothrow) Packer;
    uint32_t* cost = new (std::nothrow) uint32_t[positions];
    uint16_t* items = new (std::nothrow) uint16_t[2 * positions];
    if (pk == nullptr || cost == nullptr || items == nullptr)
    {
        delete pk;
        delete[] cost;
        delete[] items;
        return IMPLODEPACK_NO_MEMORY;
    }
    pk->cost = cost;
    pk->itemLength = items;
    pk->itemDistance = items + positions;
    pk->in = input;
    pk->size = static_cast<uint32_t>(size);
    pk->dictSize = static_cast<uint32_t>(dictSize);
    pk->literalMode = literalMode;
    pk->dictBits = dictBits;
    BuildCosts(pk->costs, literalMode, dictBits);
    memset(pk->head, 0, sizeof pk->head);
    memset(pk->chain, 0, sizeof pk->chain);
    memset(pk->lastPair, 0, sizeof pk->lastPair);

    output[0] = static_cast<uint8_t>(literalMode);
    output[1] = static_cast<uint8_t>(dictBits);
    BitWriter bw{output, 2, 0, 0};
    for (uint32_t start = 0; start < pk->size; start += kSegment)
    {
        uint32_t end = pk->size - start > kSegment ? start + kSegment : pk->size;
        PackSegment(*pk, bw, start, end);
    }
    // end code: a copy of length 519
    bw.Put(1, 1);
    bw.Put(ImplodeLengthCodes[15], ImplodeLengthWidths[15]);
    bw.Put(0xFF, 8);
    bw.Flush();
    *outLength = bw.pos;
    delete[] items;
    delete[] cost;
    delete pk;
    return IMPLODEPACK_OK;
}
