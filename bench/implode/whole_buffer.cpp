// A measuring stick for the decoder benchmarks, not a decoder of the
// product: the same item decoding as the decoder's fast run, but with the
// whole stream in memory and the output written straight into one buffer
// (no window, no callbacks, no input pieces).  Its speed against
// ImplodeDecode's shows what the callback interface costs.
#include "whole_buffer.h"

#include "implode.h"

#include <string.h>

namespace
{

struct Tables
{
    uint32_t length[256];   // width | extra bits << 4 | shortest length << 8
    uint16_t distance[256]; // width | symbol << 4
    uint16_t literal[8192]; // by the next 13 bits: literal | width << 8
};

Tables MakeTables()
{
    Tables t{};
    for (uint32_t s = 16; s-- > 0;)
        for (uint32_t i = ImplodeLengthCodes[s]; i < 256; i += 1u << ImplodeLengthWidths[s])
            t.length[i] = ImplodeLengthWidths[s] | (uint32_t)ImplodeLengthExtraBits[s] << 4 |
                          (uint32_t)(ImplodeLengthBases[s] + 2) << 8;
    for (uint32_t s = 64; s-- > 0;)
        for (uint32_t i = ImplodeDistanceCodes[s]; i < 256; i += 1u << ImplodeDistanceWidths[s])
            t.distance[i] = (uint16_t)(ImplodeDistanceWidths[s] | s << 4);
    for (uint32_t s = 256; s-- > 0;)
        for (uint32_t i = ImplodeLiteralCodes[s]; i < 8192; i += 1u << ImplodeLiteralWidths[s])
            t.literal[i] = (uint16_t)(s | (uint32_t)ImplodeLiteralWidths[s] << 8);
    return t;
}

const Tables kTables = MakeTables();

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

} // namespace

size_t WholeBufferDecode(const uint8_t* in, size_t size, uint8_t* out, size_t capacity)
{
    if (size < 10) return 0;
    const uint32_t coded = in[0];
    const uint32_t dictBits = in[1];
    // stops 8 bytes before the end; streams of the benchmark end with their
    // end code well before that only if padded, so the caller pads
    const uint8_t* p = in + 2;
    const uint8_t* last = in + size - 8;
    uint64_t bits = 0;
    uint32_t count = 0;
    size_t at = 0;
    while (p <= last && at + 518 + 16 <= capacity)
    {
        bits |= Load64(p) << count;
        p += (63 - count) >> 3;
        count |= 56;
        if (bits & 1)
        {
            uint32_t e = kTables.length[(bits >> 1) & 0xFF];
            uint32_t used = 1 + (e & 15);
            uint32_t extra = (e >> 4) & 15;
            uint32_t length = (e >> 8) + ((uint32_t)(bits >> used) & ((1u << extra) - 1));
            used += extra;
            bits >>= used;
            count -= used;
            if (length == 519) break;
            uint32_t dist = kTables.distance[bits & 0xFF];
            uint32_t width = dist & 15;
            uint32_t low = length == 2 ? 2 : dictBits;
            uint32_t d = (((dist >> 4) << low) | ((uint32_t)(bits >> width) & ((1u << low) - 1))) + 1;
            bits >>= width + low;
            count -= width + low;
            uint8_t* to = out + at;
            const uint8_t* from = to - d;
            if (d > at)
            {
                for (uint32_t i = 0; i < length; i++)
                    to[i] = i < d - at ? 0 : to[i - d];
            }
            else if (d >= 16)
                for (uint32_t i = 0; i < length; i += 16)
                    memcpy(to + i, from + i, 16);
            else if (d >= 8)
                for (uint32_t i = 0; i < length; i += 8)
                    memcpy(to + i, from + i, 8);
            else
                for (uint32_t i = 0; i < length; i++)
                    to[i] = from[i];
            at += length;
        }
        else if (!coded)
        {
            out[at] = (uint8_t)(bits >> 1);
            out[at + 1] = (uint8_t)(bits >> 10);
            uint32_t two = !(bits & 0x200);
            at += 1 + two;
            bits >>= 9 + 9 * two;
            count -= 9 + 9 * two;
        }
        else
        {
            uint32_t e = kTables.literal[(bits >> 1) & 8191];
            out[at++] = (uint8_t)e;
            uint32_t used = 1 + (e >> 8);
            bits >>= used;
            count -= used;
        }
    }
    return at;
}
