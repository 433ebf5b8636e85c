// The fewest bits in which any series of literals and copies can carry an
// input under the format's published codes: a dynamic program that tries
// every length and every distance at every position, as the oracle of the
// compressor's size.
#pragma once

#include "implode_test_util.h"

namespace implode_test
{

// Bits of the items alone (no header, end code or padding).
long FewestBits(const Bytes& data, int literalMode, int dictBits);

// The length of the smallest stream: header, items, end code, padding.
size_t SmallestStream(const Bytes& data, int literalMode, int dictBits);

} // namespace implode_test
