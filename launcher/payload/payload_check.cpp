#define INCL_BASE
#include <os2.h>

#include "payload_check.h"

#define CRC_POLYNOMIAL 0x04C11DB7UL

// The CRC of each byte value, made at first use.
static ULONG s_table[256];
static int s_tableMade;

static void MakeTable(void)
{
    for (ULONG i = 0; i < 256; i++)
    {
        ULONG crc = i << 24;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 0x80000000UL) ? (crc << 1) ^ CRC_POLYNOMIAL : crc << 1;
        s_table[i] = crc;
    }
    s_tableMade = 1;
}

static ULONG AddByte(ULONG crc, ULONG byte)
{
    return (crc << 8) ^ s_table[((crc >> 24) ^ byte) & 0xFF];
}

void StartCheck(PayloadCheck* check)
{
    if (!s_tableMade)
        MakeTable();
    check->crc = 0;
    check->length = 0;
}

void AddToCheck(PayloadCheck* check, const BYTE* bytes, ULONG count)
{
    ULONG crc = check->crc;
    for (ULONG i = 0; i < count; i++)
        crc = AddByte(crc, bytes[i]);
    check->crc = crc;
    check->length += count;
}

ULONG CheckValue(const PayloadCheck* check)
{
    ULONG crc = check->crc;
    for (ULONG n = check->length; n != 0; n >>= 8)
        crc = AddByte(crc, n & 0xFF);
    return ~crc & 0xFFFFFFFFUL;
}
