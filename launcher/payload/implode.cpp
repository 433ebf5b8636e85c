/* implode.cpp -- decoder for the implode format (see implode.h) */
#include "implode.h"

#include <string.h>

/* The format's code tables in stream order.  They are the canonical codes of
   the published code lengths, sent most significant bit first with every bit
   inverted, and stored here with the first bit sent in bit 0. */
/* clang-format off */
const uint8_t ImplodeLiteralWidths[256] = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8, 7, 12, 12, 7, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,
    4, 10, 8, 12, 10, 12, 10, 8, 7, 7, 8, 9, 7, 6, 7, 8,
    7, 6, 7, 7, 7, 7, 8, 7, 7, 8, 8, 12, 11, 7, 9, 11,
    12, 6, 7, 6, 6, 5, 7, 8, 8, 6, 11, 9, 6, 7, 6, 6,
    7, 11, 6, 6, 6, 7, 9, 8, 9, 9, 11, 8, 11, 9, 12, 8,
    12, 5, 6, 6, 6, 5, 6, 6, 6, 5, 11, 7, 5, 6, 5, 5,
    6, 10, 5, 5, 5, 5, 8, 7, 8, 8, 10, 11, 11, 12, 12, 12,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
};
const uint16_t ImplodeLiteralCodes[256] = {
    0x0490, 0x0FE0, 0x07E0, 0x0BE0, 0x03E0, 0x0DE0, 0x05E0, 0x09E0, 0x01E0, 0x00B8, 0x0062, 0x0EE0,
    0x06E0, 0x0022, 0x0AE0, 0x02E0, 0x0CE0, 0x04E0, 0x08E0, 0x00E0, 0x0F60, 0x0760, 0x0B60, 0x0360,
    0x0D60, 0x0560, 0x1240, 0x0960, 0x0160, 0x0E60, 0x0660, 0x0A60, 0x000F, 0x0250, 0x0038, 0x0260,
    0x0050, 0x0C60, 0x0390, 0x00D8, 0x0042, 0x0002, 0x0058, 0x01B0, 0x007C, 0x0029, 0x003C, 0x0098,
    0x005C, 0x0009, 0x001C, 0x006C, 0x002C, 0x004C, 0x0018, 0x000C, 0x0074, 0x00E8, 0x0068, 0x0460,
    0x0090, 0x0034, 0x00B0, 0x0710, 0x0860, 0x0031, 0x0054, 0x0011, 0x0021, 0x0017, 0x0014, 0x00A8,
    0x0028, 0x0001, 0x0310, 0x0130, 0x003E, 0x0064, 0x001E, 0x002E, 0x0024, 0x0510, 0x000E, 0x0036,
    0x0016, 0x0044, 0x0030, 0x00C8, 0x01D0, 0x00D0, 0x0110, 0x0048, 0x0610, 0x0150, 0x0060, 0x0088,
    0x0FA0, 0x0007, 0x0026, 0x0006, 0x003A, 0x001B, 0x001A, 0x002A, 0x000A, 0x000B, 0x0210, 0x0004,
    0x0013, 0x0032, 0x0003, 0x001D, 0x0012, 0x0190, 0x000D, 0x0015, 0x0005, 0x0019, 0x0008, 0x0078,
    0x00F0, 0x0070, 0x0290, 0x0410, 0x0010, 0x07A0, 0x0BA0, 0x03A0, 0x0240, 0x1C40, 0x0C40, 0x1440,
    0x0440, 0x1840, 0x0840, 0x1040, 0x0040, 0x1F80, 0x0F80, 0x1780, 0x0780, 0x1B80, 0x0B80, 0x1380,
    0x0380, 0x1D80, 0x0D80, 0x1580, 0x0580, 0x1980, 0x0980, 0x1180, 0x0180, 0x1E80, 0x0E80, 0x1680,
    0x0680, 0x1A80, 0x0A80, 0x1280, 0x0280, 0x1C80, 0x0C80, 0x1480, 0x0480, 0x1880, 0x0880, 0x1080,
    0x0080, 0x1F00, 0x0F00, 0x1700, 0x0700, 0x1B00, 0x0B00, 0x1300, 0x0DA0, 0x05A0, 0x09A0, 0x01A0,
    0x0EA0, 0x06A0, 0x0AA0, 0x02A0, 0x0CA0, 0x04A0, 0x08A0, 0x00A0, 0x0F20, 0x0720, 0x0B20, 0x0320,
    0x0D20, 0x0520, 0x0920, 0x0120, 0x0E20, 0x0620, 0x0A20, 0x0220, 0x0C20, 0x0420, 0x0820, 0x0020,
    0x0FC0, 0x07C0, 0x0BC0, 0x03C0, 0x0DC0, 0x05C0, 0x09C0, 0x01C0, 0x0EC0, 0x06C0, 0x0AC0, 0x02C0,
    0x0CC0, 0x04C0, 0x08C0, 0x00C0, 0x0F40, 0x0740, 0x0B40, 0x0340, 0x0300, 0x0D40, 0x1D00, 0x0D00,
    0x1500, 0x0540, 0x0500, 0x1900, 0x0900, 0x0940, 0x1100, 0x0100, 0x1E00, 0x0E00, 0x0140, 0x1600,
    0x0600, 0x1A00, 0x0E40, 0x0640, 0x0A40, 0x0A00, 0x1200, 0x0200, 0x1C00, 0x0C00, 0x1400, 0x0400,
    0x1800, 0x0800, 0x1000, 0x0000,
};
const uint8_t ImplodeLengthWidths[16] = {
    3, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7,
};
const uint8_t ImplodeLengthCodes[16] = {
    0x05, 0x03, 0x01, 0x06, 0x0A, 0x02, 0x0C, 0x14, 0x04, 0x18, 0x08, 0x30, 0x10, 0x20, 0x40, 0x00,
};
const uint8_t ImplodeDistanceWidths[64] = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};
const uint8_t ImplodeDistanceCodes[64] = {
    0x03, 0x0D, 0x05, 0x19, 0x09, 0x11, 0x01, 0x3E, 0x1E, 0x2E, 0x0E, 0x36, 0x16, 0x26, 0x06, 0x3A,
    0x1A, 0x2A, 0x0A, 0x32, 0x12, 0x22, 0x42, 0x02, 0x7C, 0x3C, 0x5C, 0x1C, 0x6C, 0x2C, 0x4C, 0x0C,
    0x74, 0x34, 0x54, 0x14, 0x64, 0x24, 0x44, 0x04, 0x78, 0x38, 0x58, 0x18, 0x68, 0x28, 0x48, 0x08,
    0xF0, 0x70, 0xB0, 0x30, 0xD0, 0x50, 0x90, 0x10, 0xE0, 0x60, 0xA0, 0x20, 0xC0, 0x40, 0x80, 0x00,
};
/* clang-format on */

const uint8_t ImplodeLengthExtraBits[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

/* length = base + 2 + extra bits */
const uint16_t ImplodeLengthBases[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 14, 22, 38, 70, 134, 262};

/* Stores value at every index of a table of size entries whose low `width`
   bits equal code: a look-up by the next stream bits then finds it. */
template <typename T>
static void Spread(T* table, uint32_t size, uint32_t code, uint32_t width, T value)
{
    for (uint32_t i = code; i < size; i += 1u << width)
        table[i] = value;
}

/* The fast decoding run's tables, made from the code tables on the first
   decode.  Each answers with one look-up what the record's lookups and width
   copies answer in two or three.
   Length entries, by the 8 bits after the flag: code width in bits 0-3,
   extra-bit count in bits 4-7, shortest length of the symbol from bit 8. */
static uint32_t s_lengthEntries[256];
/* Distance entries, by the next 8 bits: code width in bits 0-3, distance
   symbol from bit 4. */
static uint16_t s_distanceEntries[256];
/* Coded literals by the next 13 bits (the widest code): the literal in
   bits 0-7 and its width from bit 8. */
static uint16_t s_literalEntries[1u << 13];
static int s_runTablesMade = 0;

static void MakeRunTables(void)
{
    for (uint32_t s = 16; s-- > 0;)
        Spread(s_lengthEntries, 256, ImplodeLengthCodes[s], ImplodeLengthWidths[s],
               ImplodeLengthWidths[s] | (uint32_t)ImplodeLengthExtraBits[s] << 4 |
                   (uint32_t)(ImplodeLengthBases[s] + 2) << 8);
    for (uint32_t s = 64; s-- > 0;)
        Spread(s_distanceEntries, 256, ImplodeDistanceCodes[s], ImplodeDistanceWidths[s],
               (uint16_t)(ImplodeDistanceWidths[s] | s << 4));
    for (uint32_t s = 256; s-- > 0;)
        Spread(s_literalEntries, 1u << 13, ImplodeLiteralCodes[s], ImplodeLiteralWidths[s],
               (uint16_t)(s | (uint32_t)ImplodeLiteralWidths[s] << 8));
    s_runTablesMade = 1;
}

/* DecodeSymbol results above the literals and copies */
#define SYMBOL_END 773
#define SYMBOL_NO_INPUT 774

/* Stores symbol s at every index of a 256-entry table whose low width(s) bits
   equal its code.  Lower symbols are stored last, so they win where codes
   would overlap (they never do for the complete codes of the format). */
static void BuildLookup(uint32_t count, const uint8_t* widths, const uint8_t* codes, uint8_t* table)
{
    for (uint32_t s = count; s-- > 0;)
        Spread(table, 256, codes[s], widths[s], (uint8_t)s);
}

/* Coded literals are up to 13 bits wide: those of 8 bits or less are found
   with one look-up of the next 8 bits, the others with a second look-up after
   4, 6 or 8 bits have been dropped.  ascWidths then holds the bits still to
   drop after the second stage. */
static void BuildAsciiLookups(ImplodeState* state)
{
    for (uint32_t s = 256; s-- > 0;)
    {
        uint32_t c = ImplodeLiteralCodes[s];
        uint32_t w = state->ascWidths[s];
        if (w <= 8)
        {
            Spread(state->ascLookup0, 256, c, w, (uint8_t)s);
        }
        else if ((c & 0xFF) != 0)
        {
            state->ascLookup0[c & 0xFF] = 0xFF;
            if ((c & 0x3F) != 0)
            {
                state->ascWidths[s] = (uint8_t)(w - 4);
                Spread(state->ascLookup1, 256, c >> 4, w - 4, (uint8_t)s);
            }
            else
            {
                state->ascWidths[s] = (uint8_t)(w - 6);
                Spread(state->ascLookup2, 128, c >> 6, w - 6, (uint8_t)s);
            }
        }
        else
        {
            state->ascWidths[s] = (uint8_t)(w - 8);
            Spread(state->ascLookup3, 256, c >> 8, w - 8, (uint8_t)s);
        }
    }
}

/* Refills inBuf through readFn.  Returns the number of bytes now in it. */
static uint32_t ReadInput(ImplodeState* state)
{
    state->inPos = IMPLODE_IN_SIZE;
    uint32_t count = state->readFn(state->inBuf, &state->inPos, state->userValue);
    /* a callback that claims more than the buffer holds gets no further */
    if (count > IMPLODE_IN_SIZE) count = IMPLODE_IN_SIZE;
    state->inCount = count;
    return count;
}

/* Drops n bits (1 to 8) and keeps at least 8 valid bits in bitBuf.
   Returns 0, or 1 when the input has run out. */
static inline int ConsumeBits(ImplodeState* state, uint32_t n)
{
    if (state->extraBits >= n)
    {
        state->bitBuf >>= n;
        state->extraBits -= n;
        return 0;
    }
    uint32_t old = state->extraBits;
    state->bitBuf >>= old;
    if (state->inPos == state->inCount)
    {
        if (ReadInput(state) == 0) return 1;
        state->inPos = 0;
    }
    state->bitBuf |= (uint32_t)state->inBuf[state->inPos++] << 8;
    state->bitBuf >>= n - old;
    state->extraBits = old - n + 8;
    return 0;
}

/* Returns a literal (0 to 255), 256 + length - 2 for a copy, SYMBOL_END or
   SYMBOL_NO_INPUT. */
static inline uint32_t DecodeSymbol(ImplodeState* state)
{
    if (state->bitBuf & 1)
    {
        if (ConsumeBits(state, 1)) return SYMBOL_NO_INPUT;
        uint32_t s = state->lenLookup[state->bitBuf & 0xFF];
        if (ConsumeBits(state, state->lenWidths[s])) return SYMBOL_NO_INPUT;
        uint32_t value = s;
        uint32_t extra = state->lenExtraBits[s];
        if (extra != 0)
        {
            uint32_t e = state->bitBuf & ((1u << extra) - 1);
            if (ConsumeBits(state, extra)) return SYMBOL_NO_INPUT;
            value = state->lenBase[s] + e;
        }
        return value + 256;
    }
    if (ConsumeBits(state, 1)) return SYMBOL_NO_INPUT;
    if (state->literalMode == 0)
    {
        uint32_t literal = state->bitBuf & 0xFF;
        if (ConsumeBits(state, 8)) return SYMBOL_NO_INPUT;
        return literal;
    }
    uint32_t v;
    if ((state->bitBuf & 0xFF) != 0)
    {
        v = state->ascLookup0[state->bitBuf & 0xFF];
        if (v == 0xFF)
        {
            if ((state->bitBuf & 0x3F) != 0)
            {
                if (ConsumeBits(state, 4)) return SYMBOL_NO_INPUT;
                v = state->ascLookup1[state->bitBuf & 0xFF];
            }
            else
            {
                if (ConsumeBits(state, 6)) return SYMBOL_NO_INPUT;
                v = state->ascLookup2[state->bitBuf & 0x7F];
            }
        }
    }
    else
    {
        if (ConsumeBits(state, 8)) return SYMBOL_NO_INPUT;
        v = state->ascLookup3[state->bitBuf & 0xFF];
    }
    if (ConsumeBits(state, state->ascWidths[v])) return SYMBOL_NO_INPUT;
    return v;
}

/* Returns the distance of a copy of the given length (1 to 4096), or 0 when
   the input has run out. */
static inline uint32_t DecodeDistance(ImplodeState* state, uint32_t length)
{
    uint32_t p = state->distLookup[state->bitBuf & 0xFF];
    if (ConsumeBits(state, state->distWidths[p])) return 0;
    uint32_t d;
    if (length == 2)
    {
        d = (p << 2) | (state->bitBuf & 3);
        if (ConsumeBits(state, 2)) return 0;
    }
    else
    {
        d = (p << state->dictBits) | (state->bitBuf & state->dictMask);
        if (ConsumeBits(state, state->dictBits)) return 0;
    }
    return d + 1;
}

/* Copies length bytes from distance bytes back to `to`, with the result of a
   copy that runs byte by byte: where the source overlaps the copy's own
   output, the copy repeats it.  A move of 16 (or 8) bytes at a time reads
   only bytes that are already final when the distance is at least 16 (or 8).
   Such moves may write up to 15 bytes past the copy, where nothing has been
   output yet; room says how many bytes may be written at `to`. */
static inline void CopyBytes(uint8_t* to, uint32_t distance, uint32_t length, uint32_t room)
{
    const uint8_t* from = to - distance;
    if (length + 15 <= room)
    {
        if (distance >= 16)
        {
            for (uint32_t i = 0; i < length; i += 16)
                memcpy(to + i, from + i, 16);
            return;
        }
        if (distance >= 8)
        {
            for (uint32_t i = 0; i < length; i += 8)
                memcpy(to + i, from + i, 8);
            return;
        }
        /* a shorter distance repeats a pattern of that many bytes: after the
           first 8 bytes, every 8 bytes equal those a whole number of
           patterns (at least 8 bytes) back */
        static const uint8_t kRepeatStep[8] = {0, 8, 8, 9, 8, 10, 12, 14};
        for (uint32_t i = 0; i < 8; i++)
            to[i] = from[i];
        const uint8_t* again = to - kRepeatStep[distance];
        for (uint32_t i = 8; i < length; i += 8)
            memcpy(to + i, again + i, 8);
        return;
    }
    for (uint32_t i = 0; i < length; i++)
        to[i] = from[i];
}

/* The next 8 input bytes as a 64-bit value, first byte lowest. */
static inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

/* Decodes one item bit by bit as ConsumeBits goes: the way near the end of
   inBuf, where an item may need a read.  Returns 0 at the end code or when
   the input has run out. */
static int DecodeItem(ImplodeState* state)
{
    uint32_t v = DecodeSymbol(state);
    if (v >= SYMBOL_END) return 0;
    if (v < 256)
    {
        state->window[state->outPos++] = (uint8_t)v;
        return 1;
    }
    uint32_t length = v - 254;
    uint32_t d = DecodeDistance(state, length);
    if (d == 0) return 0;
    CopyBytes(state->window + state->outPos, d, length, IMPLODE_WINDOW_SIZE - state->outPos);
    state->outPos += length;
    return 1;
}

/* Decodes items while at least 8 unread bytes wait in inBuf and the current
   half of the window is not full; returns 1 when it met the end code.
   Before each item a 64-bit bit buffer is topped up from inBuf to at least
   56 bits, and the widest item (a copy: 1 + 7 + 8 + 8 + 6 bits, or two raw
   literals, 18 bits) leaves more than the 8 bits of look-ahead, so no item
   of the run can need a read.  On
   leaving, the whole bytes that the buffer holds beyond the 8 to 15 bits of
   ConsumeBits go back to inBuf: the record is then exactly as the
   bit-at-a-time decoder leaves it, and readFn is called at the same points. */
static int DecodeRun(ImplodeState* state)
{
    uint8_t* const window = state->window;
    const uint8_t* const in = state->inBuf;
    const uint32_t inLast = state->inCount - 8; /* the caller made sure of 8 bytes */
    const uint32_t dictBits = state->dictBits;
    const uint32_t coded = state->literalMode;
    uint32_t inPos = state->inPos;
    uint32_t outPos = state->outPos;
    uint64_t bits = state->bitBuf;
    uint32_t count = 8 + state->extraBits;
    int ended = 0;

    while (inPos <= inLast && outPos < 2 * IMPLODE_BLOCK_SIZE)
    {
        /* whole bytes up to 56..63 bits; the bits of a partial byte above
           them are ORed in again, unchanged, at the next top-up */
        bits |= Load64(in + inPos) << count;
        inPos += (63 - count) >> 3;
        count |= 56;
        if (bits & 1)
        {
            uint32_t e = s_lengthEntries[(bits >> 1) & 0xFF];
            uint32_t used = 1 + (e & 15);
            uint32_t extra = (e >> 4) & 15;
            uint32_t length = (e >> 8) + ((uint32_t)(bits >> used) & ((1u << extra) - 1));
            used += extra;
            bits >>= used;
            count -= used;
            if (length == 519)
            {
                ended = 1;
                break;
            }
            uint32_t dist = s_distanceEntries[bits & 0xFF];
            uint32_t width = dist & 15;
            uint32_t low = length == 2 ? 2 : dictBits;
            uint32_t d = (((dist >> 4) << low) | ((uint32_t)(bits >> width) & ((1u << low) - 1))) + 1;
            bits >>= width + low;
            count -= width + low;
            CopyBytes(window + outPos, d, length, IMPLODE_WINDOW_SIZE - outPos);
            outPos += length;
        }
        else if (!coded)
        {
            /* a second raw literal right behind the first comes with it (both
               bytes are stored, the second kept only then), unless it would
               be the first byte past the current half, which comes after the
               block is written */
            window[outPos] = (uint8_t)(bits >> 1);
            window[outPos + 1] = (uint8_t)(bits >> 10);
            uint32_t two = !(bits & 0x200) && outPos + 1 < 2 * IMPLODE_BLOCK_SIZE;
            outPos += 1 + two;
            bits >>= 9 + 9 * two;
            count -= 9 + 9 * two;
        }
        else
        {
            uint32_t e = s_literalEntries[(bits >> 1) & 0x1FFF];
            uint32_t used = 1 + ((e >> 8) & 15);
            window[outPos++] = (uint8_t)e;
            bits >>= used;
            count -= used;
        }
    }

    uint32_t back = (count - 8) >> 3;
    count -= 8 * back;
    state->inPos = inPos - back;
    state->bitBuf = (uint32_t)bits & ((1u << count) - 1);
    state->extraBits = count - 8;
    state->outPos = outPos;
    return ended;
}

static void WriteOutput(ImplodeState* state, uint32_t count)
{
    state->writeFn(state->window + IMPLODE_BLOCK_SIZE, &count, state->userValue);
}

static void DecodeItems(ImplodeState* state)
{
    state->outPos = IMPLODE_BLOCK_SIZE;
    for (;;)
    {
        if (state->inCount - state->inPos >= 8)
        {
            if (DecodeRun(state)) break;
        }
        else if (!DecodeItem(state))
        {
            break;
        }
        if (state->outPos >= 2 * IMPLODE_BLOCK_SIZE)
        {
            WriteOutput(state, IMPLODE_BLOCK_SIZE);
            /* the block just written becomes the history; the overshoot of the
               last copy starts the new block */
            memmove(state->window, state->window + IMPLODE_BLOCK_SIZE,
                    state->outPos - IMPLODE_BLOCK_SIZE);
            state->outPos -= IMPLODE_BLOCK_SIZE;
        }
    }
    WriteOutput(state, state->outPos - IMPLODE_BLOCK_SIZE);
}

int ImplodeDecode(ImplodeReadFn readFn, ImplodeWriteFn writeFn, ImplodeState* state,
                  void* userValue)
{
    state->readFn = readFn;
    state->writeFn = writeFn;
    state->userValue = userValue;
    if (!s_runTablesMade) MakeRunTables();
    if (ReadInput(state) <= 4) return IMPLODE_SHORT_INPUT;

    state->literalMode = state->inBuf[0];
    state->dictBits = state->inBuf[1];
    state->bitBuf = state->inBuf[2];
    state->extraBits = 0;
    state->inPos = 3;

    if (state->dictBits < 4 || state->dictBits > 6) return IMPLODE_BAD_DICT;
    state->dictMask = 0xFFFFu >> (16 - state->dictBits);

    if (state->literalMode == 1)
    {
        memcpy(state->ascWidths, ImplodeLiteralWidths, sizeof state->ascWidths);
        BuildAsciiLookups(state);
    }
    else if (state->literalMode != 0)
    {
        return IMPLODE_BAD_MODE;
    }

    memcpy(state->lenWidths, ImplodeLengthWidths, sizeof state->lenWidths);
    BuildLookup(16, state->lenWidths, ImplodeLengthCodes, state->lenLookup);
    memcpy(state->lenExtraBits, ImplodeLengthExtraBits, sizeof state->lenExtraBits);
    memcpy(state->lenBase, ImplodeLengthBases, sizeof state->lenBase);
    memcpy(state->distWidths, ImplodeDistanceWidths, sizeof state->distWidths);
    BuildLookup(64, state->distWidths, ImplodeDistanceCodes, state->distLookup);

    DecodeItems(state);
    return IMPLODE_OK;
}
