// A measuring stick for the decoder benchmarks (see whole_buffer.cpp).
#pragma once

#include <stddef.h>
#include <stdint.h>

// Decodes a whole stream held in memory, followed by at least 16 bytes of
// padding, into out (capacity bytes, of which the last 534 stay unused);
// returns the decoded length.  For complete streams of the benchmark only.
size_t WholeBufferDecode(const uint8_t* in, size_t size, uint8_t* out, size_t capacity);
