/* implode.h -- decoder for the PKWARE Data Compression Library implode format

   The launcher's payload programs are stored as implode streams.  This
   decoder turns one stream back into bytes.  It is table driven, allocates
   nothing and keeps all of its state in the caller's ImplodeState record.

   Stream layout:
     byte 0      literal mode: 0 = raw literals, 1 = coded literals
     byte 1      dictionary bits: 4, 5 or 6 (1024, 2048, 4096 bytes)
     byte 2...   bit data, least significant bit of each byte first

   Usage:
     ImplodeState *state = zero-filled record of sizeof(ImplodeState);
     int result = ImplodeDecode(myRead, myWrite, state, myValue);

   The decoder pulls input through readFn, 2048 bytes at a time, and pushes
   output through writeFn: a block of exactly 4096 bytes whenever one is
   complete, then one final call with the remaining 0 to 4095 bytes (that
   final call happens even when the remainder is empty).

   During a call of readFn, the record holds the decoder's place: outPos is
   the window index of the next output byte, so the bytes decoded so far are
   those already written plus outPos - 4096 (the item being decoded, which
   needs the input asked for, not among them).  A caller that feeds bytes of
   its own past the end of a stream learns from it how much the stream held.

   The window is never cleared: a copy that reaches back before the first
   output byte yields whatever the record held there, which is zero bytes for
   a freshly zero-filled record.  The decoder does not check distances, and
   it does not reject any bit pattern, since every code of the format is
   complete.  Running out of input ends a decode just as the end code does.
*/
#ifndef QM_LAUNCHER_PAYLOAD_IMPLODE_H
#define QM_LAUNCHER_PAYLOAD_IMPLODE_H

#include <stdint.h>

/* Results of ImplodeDecode.  The header is tested in this order: short
   first read, then dictionary bits, then literal mode.  With any result but
   IMPLODE_OK, writeFn has not been called. */
#define IMPLODE_OK 0          /* decoded up to the end code or the end of input */
#define IMPLODE_BAD_DICT 1    /* dictionary-bits byte is not 4, 5 or 6 */
#define IMPLODE_BAD_MODE 2    /* literal-mode byte is neither 0 nor 1 */
#define IMPLODE_SHORT_INPUT 3 /* the first read delivered fewer than 5 bytes */

#define IMPLODE_IN_SIZE 2048    /* input buffer, and the size asked of readFn */
#define IMPLODE_BLOCK_SIZE 4096 /* size of every full output block */
#define IMPLODE_RESERVE 517     /* room for the overshoot of a copy */
#define IMPLODE_WINDOW_SIZE (2 * IMPLODE_BLOCK_SIZE + IMPLODE_RESERVE)

/* Copies up to *size bytes (always 2048 on entry) into buffer and returns
   how many it copied; 0 means that no input is left. */
typedef uint32_t (*ImplodeReadFn)(uint8_t* buffer, uint32_t* size, void* userValue);

/* Takes *count decoded bytes at buffer.  The decoder ignores whatever the
   callback leaves in *count. */
typedef void (*ImplodeWriteFn)(uint8_t* buffer, uint32_t* count, void* userValue);

/* The decoder's work record.  ImplodeDecode sets every field before use
   except window, so a record may be used again. */
typedef struct ImplodeState
{
    uint32_t literalMode; /* header byte 0 */
    uint32_t outPos;      /* index in window of the next output byte */
    uint32_t dictBits;    /* header byte 1 */
    uint32_t dictMask;    /* (1 << dictBits) - 1 */
    uint32_t bitBuf;      /* next stream bit in bit 0; low 8 + extraBits bits valid */
    uint32_t extraBits;   /* valid bits in bitBuf above the lowest 8 */
    uint32_t inPos;       /* next unread byte of inBuf; size argument of readFn */
    uint32_t inCount;     /* valid bytes in inBuf */
    void* userValue;      /* passed unchanged to both callbacks */
    ImplodeReadFn readFn;
    ImplodeWriteFn writeFn;
    /* 4096 bytes of history, 4096 of current output, 517 of reserve */
    uint8_t window[IMPLODE_WINDOW_SIZE];
    uint8_t inBuf[IMPLODE_IN_SIZE];
    uint8_t distLookup[256]; /* distance symbol by the next 8 bits */
    uint8_t lenLookup[256];  /* length symbol by the next 8 bits */
    uint8_t ascLookup0[256]; /* coded literal by the next 8 bits; 0xFF: second stage */
    uint8_t ascLookup1[256]; /* second stage after 4 bits dropped */
    uint8_t ascLookup2[128]; /* second stage after 6 bits dropped (7-bit index) */
    uint8_t ascLookup3[256]; /* second stage after 8 zero bits dropped */
    uint8_t ascWidths[256];  /* literal widths, reduced for second-stage symbols */
    uint8_t distWidths[64];
    uint8_t lenWidths[16];
    uint8_t lenExtraBits[16];
    uint16_t lenBase[16];
} ImplodeState;

/* Decodes one whole stream.  Returns IMPLODE_OK or one of the header
   refusals above. */
int ImplodeDecode(ImplodeReadFn readFn, ImplodeWriteFn writeFn, ImplodeState* state,
                  void* userValue);

/* The format's fixed code tables, in stream order: the first bit sent is
   bit 0 of the code value.  The compressor uses them too. */
extern const uint8_t ImplodeLiteralWidths[256];
extern const uint16_t ImplodeLiteralCodes[256];
extern const uint8_t ImplodeLengthWidths[16];
extern const uint8_t ImplodeLengthCodes[16];
extern const uint8_t ImplodeLengthExtraBits[16];
extern const uint16_t ImplodeLengthBases[16];
extern const uint8_t ImplodeDistanceWidths[64];
extern const uint8_t ImplodeDistanceCodes[64];

#endif
