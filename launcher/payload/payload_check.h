// The check value of a payload file, which the build gives each payload
// group: the CRC that POSIX cksum prints for the file (CRC-32 polynomial
// 04C11DB7, high bit first, over the bytes and then their count, least
// significant byte first in as few bytes as it takes; the result inverted).
// A chunk damaged where the decoder cannot see it still decodes; the check
// value of what it wrote tells.
#pragma once

#include <os2.h>

typedef struct PayloadCheck
{
    ULONG crc;    // of the bytes so far, not yet inverted
    ULONG length; // bytes so far
} PayloadCheck;

// A check of no bytes yet.
void StartCheck(PayloadCheck* check);
// Takes `count` more bytes into the check.
void AddToCheck(PayloadCheck* check, const BYTE* bytes, ULONG count);
// The check value of every byte taken so far (the check itself is kept).
ULONG CheckValue(const PayloadCheck* check);
