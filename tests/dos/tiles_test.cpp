// The tiled conversions between flat addresses and 16:16 pointers: tile n
// of the low 512 MB is LDT selector n x 8 + 7.
#include <gtest/gtest.h>

#include "dos_host.h"

TEST(Tiles, FlatAddressesAndTheirTiles)
{
    const struct
    {
        ULONG flat, farPointer;
    } cases[] = {
        {0x00000000, 0x00070000}, {0x00012345, 0x000F2345}, {0x0001FFFF, 0x000FFFFF},
        {0x00020000, 0x00170000}, {0x1FFFFFFF, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(DosFlatToSel(c.flat), c.farPointer) << std::hex << c.flat;
        EXPECT_EQ(DosSelToFlat(c.farPointer), c.flat) << std::hex << c.farPointer;
    }
    // Above the tiled arena there is no 16:16 pointer.
    EXPECT_EQ(DosFlatToSel(0x20000000), 0u);
    EXPECT_EQ(DosFlatToSel(0xFFFFFFFF), 0u);
}
