/* implodepack.h -- compressor for the implode format

   Writes one implode stream for a whole input.  The format's codes are
   fixed, so the cost in bits of every literal and copy is known in advance;
   the compressor chooses the series of literals and copies with the fewest
   bits (a shortest path over input positions, in pieces of 64 KiB that
   copies do not cross), not the first match it sees.

   The stream is: literal mode byte, dictionary bits byte, the items, the end
   code, zero bits up to the next byte.  Copies never reach before the first
   input byte, so any decoder gives the same output.  An empty input gives
   the 4-byte stream of header and end code alone.
*/
#ifndef QM_TOOLS_IMPLODEPACK_H
#define QM_TOOLS_IMPLODEPACK_H

#include <stddef.h>
#include <stdint.h>

#define IMPLODEPACK_OK 0
#define IMPLODEPACK_BAD_MODE 1  /* literal mode is neither 0 (raw) nor 1 (coded) */
#define IMPLODEPACK_BAD_DICT 2  /* dictionary size is not 1024, 2048 or 4096 */
#define IMPLODEPACK_NO_ROOM 3   /* outCapacity is below ImplodePackBound(size) */
#define IMPLODEPACK_NO_MEMORY 4 /* the work memory could not be allocated */
#define IMPLODEPACK_TOO_LARGE 5 /* inputs of about 4 GiB or more are not supported */

/* Largest stream that ImplodePack can write for size input bytes. */
size_t ImplodePackBound(size_t size);

/* Compresses size bytes at input (input may be null when size is 0) into
   output, which holds outCapacity bytes, and stores the stream's length in
   *outLength.  literalMode: 0 raw, 1 coded.  dictSize: 1024, 2048 or 4096.
   Returns IMPLODEPACK_OK or one of the errors above; on error *outLength is 0.
   Works on pieces of the input in as many threads as the process has
   processors to run on, up to 8. */
int ImplodePack(const uint8_t* input, size_t size, int literalMode, int dictSize, uint8_t* output,
                size_t outCapacity, size_t* outLength);

/* The same with at most `threads` threads (0: as ImplodePack chooses).  The
   stream is the same for any number of threads. */
int ImplodePackThreads(const uint8_t* input, size_t size, int literalMode, int dictSize,
                       unsigned threads, uint8_t* output, size_t outCapacity, size_t* outLength);

#endif
