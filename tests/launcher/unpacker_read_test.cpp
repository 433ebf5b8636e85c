// What the decoder is given by UnpackerRead: the chunk in pieces of the
// size asked, then one zero byte of look-ahead, then nothing. This decoder
// only reads, and records what it got.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>


#include "payload_store.h"

namespace
{
std::vector<uint32_t> g_pieces;
std::vector<uint8_t> g_bytes;
int g_reads; // how many reads the fake decoder makes
} // namespace

// Takes the place of the implode decoder for this program.
int ImplodeDecode(ImplodeReadFn readFn, ImplodeWriteFn writeFn, ImplodeState* state, void* userValue)
{
    for (int i = 0; i < g_reads; i++)
    {
        uint32_t size = IMPLODE_IN_SIZE;
        uint32_t got = readFn(state->inBuf, &size, userValue);
        g_pieces.push_back(got);
        g_bytes.insert(g_bytes.end(), state->inBuf, state->inBuf + got);
    }
    uint32_t count = 0;
    writeFn(state->window, &count, userValue);
    return IMPLODE_OK;
}

namespace
{
TEST(UnpackerRead, HandsOutPiecesThenOneLookAheadByte)
{
    // chunk 103 is an 18,009-byte stream; a decoder that stops at its end
    // code has taken at most the one byte of look-ahead
    ResourceUnpacker* u = UnpackerCreate(PAYLOAD_CAPACITY);
    ASSERT_NE(u, nullptr);
    g_reads = 10;
    EXPECT_EQ(UnpackerLoad(u, 0, PAYLOAD_RESOURCE_TYPE, 103), 1);
    std::vector<uint32_t> expect(8, 2048);
    expect.push_back(18009 - 8 * 2048);
    expect.push_back(1);
    EXPECT_EQ(g_pieces, expect);
    ASSERT_EQ(g_bytes.size(), 18010u);
    EXPECT_TRUE(std::memcmp(g_bytes.data(), u->resData, 18009) == 0);
    EXPECT_EQ(g_bytes.back(), 0);
    UnpackerRelease(u);
}

TEST(UnpackerRead, ReadingPastTheLookAheadByteFailsTheLoad)
{
    ResourceUnpacker* u = UnpackerCreate(PAYLOAD_CAPACITY);
    ASSERT_NE(u, nullptr);
    g_reads = 4;
    EXPECT_EQ(UnpackerLoad(u, 0, PAYLOAD_RESOURCE_TYPE, 105), 0);
    EXPECT_EQ(g_pieces, (std::vector<uint32_t>{6, 1, 0, 0}));
    UnpackerRelease(u);
}

TEST(UnpackerRead, LoadClearsAnEarlierOverflow)
{
    ResourceUnpacker* u = UnpackerCreate(PAYLOAD_CAPACITY);
    ASSERT_NE(u, nullptr);
    g_reads = 2;
    u->overflow = 1; // as UnpackerWrite leaves it after a refused block
    EXPECT_EQ(UnpackerLoad(u, 0, PAYLOAD_RESOURCE_TYPE, 105), 1);
    EXPECT_EQ(g_pieces, (std::vector<uint32_t>{6, 1}));
    UnpackerRelease(u);
}

TEST(UnpackerRead, NothingOutsideALoad)
{
    uint8_t buf[IMPLODE_IN_SIZE];
    uint32_t size = IMPLODE_IN_SIZE;
    EXPECT_EQ(UnpackerRead(buf, &size, nullptr), 0u);
}
} // namespace
