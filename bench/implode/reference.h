// The reference compressor of the one-core benchmarks: the implode of
// StormLib's PKWARE Data Compression Library code (Debian's libstorm-dev),
// loaded when first asked for, so that the bench builds and runs without it.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Whether the library could be loaded; if not, why not.
bool ReferenceAvailable(const char** why);

// Compresses size bytes at input into output (capacity bytes) with the
// given literal mode (0 raw, 1 coded) and dictionary size, and stores the
// stream's length; returns false on any failure, the library's missing too.
bool ReferencePack(const uint8_t* input, size_t size, int literalMode, int dictSize,
                   uint8_t* output, size_t capacity, size_t* length);
