// The implode codec kept as the baseline of the benchmarks and the decoder's
// differential checks: the decoder as it was before the faster one, the
// compressor as it was before the faster one-core compressor.  The record has the layout of ImplodeState; the callbacks are
// those of implode.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef uint32_t (*BaselineReadFn)(uint8_t* buffer, uint32_t* size, void* userValue);
typedef void (*BaselineWriteFn)(uint8_t* buffer, uint32_t* count, void* userValue);

// Size of the baseline's work record (equal to sizeof(ImplodeState)).
size_t BaselineStateSize(void);
// The baseline decoder on a record of BaselineStateSize() bytes.
int BaselineDecode(BaselineReadFn readFn, BaselineWriteFn writeFn, void* state, void* userValue);
// The baseline compressor (threads as many as the machine offers, up to 8),
// and the same with at most `threads` threads (0: as many as it chooses).
size_t BaselinePackBound(size_t size);
int BaselinePack(const uint8_t* input, size_t size, int literalMode, int dictSize,
                 uint8_t* output, size_t outCapacity, size_t* outLength);
int BaselinePackThreads(const uint8_t* input, size_t size, int literalMode, int dictSize,
                        unsigned threads, uint8_t* output, size_t outCapacity,
                        size_t* outLength);
