#define INCL_BASE
#include <os2.h>

#include "payload_store.h"

#include <string.h>

#include "memory.h"
#include "payload_check.h"

// The decode in progress. The callbacks work on these, not on the decoder's
// user value, so only one extraction runs at a time.
static ResourceUnpacker* s_current;
static ULONG s_readPos;
static ULONG s_resSize;
static ULONG s_written;
// A stream that holds its end code needs at most one byte beyond its last
// one (the decoder looks ahead); one zero byte is handed out for that. A
// decoder that asks again has run out before the end code: the chunk is
// cut short, and a program written from it would be damaged.
static int s_padGiven;
static int s_truncated;
// Every byte AppendPayloadChunk has written since StartAppendCheck.
static PayloadCheck s_appended;

ResourceUnpacker* UnpackerCreate(ULONG capacity)
{
    if (capacity < UNPACKER_MIN_CAPACITY)
        capacity = UNPACKER_MIN_CAPACITY;
    ResourceUnpacker* unpacker = (ResourceUnpacker*)MemAlloc(sizeof(ResourceUnpacker));
    if (!unpacker)
        return 0;
    BYTE* outBuf = (BYTE*)MemAlloc(capacity + 1);
    if (!outBuf)
    {
        MemFree(unpacker);
        return 0;
    }
    ImplodeState* state = (ImplodeState*)MemAlloc(sizeof(ImplodeState));
    if (!state)
    {
        MemFree(outBuf);
        MemFree(unpacker);
        return 0;
    }
    unpacker->capacity = capacity;
    unpacker->outBuf = outBuf;
    unpacker->state = state;
    unpacker->outLength = 0;
    unpacker->overflow = 0;
    unpacker->resData = 0;
    return unpacker;
}

uint32_t UnpackerRead(uint8_t* buffer, uint32_t* size, void* userValue)
{
    if (!s_current || s_current->overflow)
        return 0;
    if (s_readPos == s_resSize)
    {
        if (s_padGiven)
        {
            s_truncated = 1;
            return 0;
        }
        s_padGiven = 1;
        buffer[0] = 0;
        return 1;
    }
    ULONG count = s_resSize - s_readPos;
    if (count > *size)
        count = *size;
    memcpy(buffer, (const BYTE*)s_current->resData + s_readPos, count);
    s_readPos += count;
    return count;
}

void UnpackerWrite(uint8_t* buffer, uint32_t* count, void* userValue)
{
    if (!s_current)
        return;
    // a block is taken whole or not at all
    if (*count >= s_current->capacity - s_written)
    {
        s_current->overflow = 1;
        return;
    }
    memcpy(s_current->outBuf + s_written, buffer, *count);
    s_written += *count;
}

int UnpackerLoad(ResourceUnpacker* unpacker, HMODULE module, ULONG type, ULONG id)
{
    if (!unpacker)
        return 0;
    if (DosGetResource(module, type, id, &unpacker->resData) != NO_ERROR)
    {
        unpacker->resData = 0;
        return 0;
    }
    s_readPos = 0;
    s_written = 0;
    s_padGiven = 0;
    s_truncated = 0;
    ULONG size = 0;
    if (DosQueryResourceSize(module, type, id, &size) != NO_ERROR)
        return 0; // without its size the resource cannot be read safely
    s_resSize = size;

    s_current = unpacker;
    unpacker->overflow = 0;
    int result = ImplodeDecode(UnpackerRead, UnpackerWrite, unpacker->state, 0);
    s_current = 0;

    if (result != IMPLODE_OK || unpacker->overflow || s_truncated)
        return 0;
    unpacker->outLength = s_written;
    return 1;
}

BYTE* UnpackerGetOutput(ResourceUnpacker* unpacker, ULONG* length)
{
    if (!unpacker)
        return 0;
    if (length)
        *length = unpacker->outLength;
    return unpacker->outBuf;
}

int UnpackerRelease(ResourceUnpacker* unpacker)
{
    if (!unpacker)
        return 0;
    if (unpacker->resData)
        DosFreeResource(unpacker->resData);
    MemFree(unpacker->outBuf);
    MemFree(unpacker->state);
    MemFree(unpacker);
    return 1;
}

int AppendPayloadChunk(HFILE file, ULONG id)
{
    ResourceUnpacker* unpacker = UnpackerCreate(PAYLOAD_CAPACITY);
    if (!unpacker)
        return 0;
    if (!UnpackerLoad(unpacker, 0, PAYLOAD_RESOURCE_TYPE, id))
    {
        UnpackerRelease(unpacker);
        return 0;
    }
    ULONG length = 0;
    BYTE* bytes = UnpackerGetOutput(unpacker, &length);
    ULONG position = 0;
    DosSetFilePtr(file, 0, FILE_END, &position);
    ULONG written = 0;
    APIRET rc = DosWrite(file, bytes, length, &written);
    AddToCheck(&s_appended, bytes, written);
    UnpackerRelease(unpacker);
    // a short write leaves a damaged program: a failure like any other
    return rc == NO_ERROR && written == length;
}

void StartAppendCheck(void)
{
    StartCheck(&s_appended);
}

ULONG AppendCheckValue(void)
{
    return CheckValue(&s_appended);
}
