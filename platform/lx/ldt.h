// Segments of this process's local descriptor table: the selector that FS
// holds for the thread information block, and the 16-bit code segment of
// the stubs. Selectors are LDT selectors of ring 3.
#pragma once

#include <cstdint>

namespace lx
{

// A segment over [base, base + limit]; 0 when the kernel refuses it.
uint16_t ldtDataSegment(uint32_t entry, uint32_t base, uint32_t limit);
uint16_t ldtCode16Segment(uint32_t entry, uint32_t base, uint32_t limit);

// OS/2 tiles the private arena for 16-bit code: LDT entry N is a 64 KB data
// segment at N << 16, so selector (N << 3 | 7) and the flat address agree.
// Makes the tile of `selector` when it is one (false otherwise).
bool makeTile(uint32_t selector);

// The loader's own entries, where the tiles end (the arena's last 128 KB).
constexpr uint32_t kLdtEntryFs = 8190;
constexpr uint32_t kLdtEntryStubs = 8191;

} // namespace lx
