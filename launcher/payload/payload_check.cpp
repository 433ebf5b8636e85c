/*
 * Computes a table-driven CRC in pieces: StartCheck zeroes the state, AddToCheck folds in data
 * split at any point, and CheckValue finishes on a copy, so more bytes may follow.
 */
#define INCL_BASE
#include <os2.h>

#include "payload_check.h"

#define CRC_POLYNOMIAL 0x04C11DB7UL

// s_table[0][b]: the CRC of byte b; s_table[k][b]: that CRC with k zero
// bytes more, so that four bytes are taken at a time. Made at first use.
static ULONG s_table[4][256];
static int s_tableMade;

static void MakeTable(void)
{
    for (ULONG i = 0; i < 256; i++)
    {
        ULONG crc = i << 24;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 0x80000000UL) ? (crc << 1) ^ CRC_POLYNOMIAL : crc << 1;
        s_table[0][i] = crc;
    }
    // Appending a zero byte shifts the previous entry left by 8 and folds its lost top byte back
    // through table 0.
    for (int k = 1; k < 4; k++)
        for (ULONG i = 0; i < 256; i++)
            s_table[k][i] = (s_table[k - 1][i] << 8) ^ s_table[0][s_table[k - 1][i] >> 24];
    s_tableMade = 1;
}

static ULONG AddByte(ULONG crc, ULONG byte)
{
    return (crc << 8) ^ s_table[0][((crc >> 24) ^ byte) & 0xFF];
}

void StartCheck(PayloadCheck* check)
{
    check->crc = 0;
    check->length = 0;
}

void AddToCheck(PayloadCheck* check, const BYTE* bytes, ULONG count)
{
    if (!s_tableMade)
        MakeTable();
    ULONG crc = check->crc;
    ULONG i = 0;
    for (; i + 4 <= count; i += 4)
    {
        crc ^= (ULONG)bytes[i] << 24 | (ULONG)bytes[i + 1] << 16 | (ULONG)bytes[i + 2] << 8 | bytes[i + 3];
        // The group's first byte has three bytes after it, so it goes through s_table[3]; the last
        // goes through s_table[0].
        crc = s_table[3][crc >> 24] ^ s_table[2][(crc >> 16) & 0xFF] ^ s_table[1][(crc >> 8) & 0xFF] ^
              s_table[0][crc & 0xFF];
    }
    for (; i < count; i++)
        crc = AddByte(crc, bytes[i]);
    check->crc = crc;
    check->length += count;
}

ULONG CheckValue(const PayloadCheck* check)
{
    ULONG crc = check->crc;
    // A length of 0x1234 feeds 0x34, then 0x12; an empty check feeds nothing and yields
    // 0xFFFFFFFF.
    for (ULONG n = check->length; n != 0; n >>= 8)
        crc = AddByte(crc, n & 0xFF);
    return ~crc & 0xFFFFFFFFUL;
}
