// The bytes of the large generated resource: made by rc_make_blob at build
// time and checked by the look-up tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rctest
{
// Over 4 MiB and not a multiple of the blob's alignment.
constexpr size_t kBigSize = 4 * 1024 * 1024 + 3;

inline unsigned char patternByte(uint32_t i)
{
    uint32_t x = i * 2654435761u;
    x ^= x >> 15;
    return (unsigned char)(x ^ (x >> 8));
}
} // namespace rctest
