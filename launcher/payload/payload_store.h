// The payload store: each payload program lies in the launcher's own
// executable as a group of type-3000 resources G, G+1, ..., each chunk a
// complete implode stream of its own; string G holds the chunk count.
// AppendPayloadChunk turns one chunk into bytes at the end of an open file.
#pragma once

#include <os2.h>

#include "implode.h"

#define PAYLOAD_RESOURCE_TYPE 3000
#define PAYLOAD_CAPACITY 64010 // a chunk must decode to fewer bytes than this
#define UNPACKER_MIN_CAPACITY 16384

// Drives the decoder for one chunk. Owns outBuf, state and resData.
typedef struct ResourceUnpacker
{
    ULONG capacity;      // decoded output must stay below this
    BYTE* outBuf;        // capacity + 1 bytes
    ULONG outLength;     // decoded length; 0 until a decode succeeds
    ImplodeState* state; // the decoder's work record
    PVOID resData;       // the resource's bytes as the system gives them; null until loaded
    ULONG overflow;      // set when a block would not fit
} ResourceUnpacker;

// Decodes type-3000 resource `id` of the program and appends the bytes to
// the end of `file` in one write. 1 on success, 0 on any failure (nothing
// reported; everything freed).
int AppendPayloadChunk(HFILE file, ULONG id);

// The check value (payload_check.h) of every byte AppendPayloadChunk has
// written since StartAppendCheck: the file's, when it starts the file.
void StartAppendCheck(void);
ULONG AppendCheckValue(void);

// An unpacker of at least UNPACKER_MIN_CAPACITY, or null.
ResourceUnpacker* UnpackerCreate(ULONG capacity);
// Loads resource (type, id) of `module` and decodes it whole into outBuf:
// 1, or 0 when it cannot be loaded, sized or decoded, or does not fit.
int UnpackerLoad(ResourceUnpacker* unpacker, HMODULE module, ULONG type, ULONG id);
// outBuf, with outLength stored through `length`; null for a null unpacker.
BYTE* UnpackerGetOutput(ResourceUnpacker* unpacker, ULONG* length);
// Frees the resource, the buffers and the record: 1, or 0 for null.
int UnpackerRelease(ResourceUnpacker* unpacker);

// The decoder's callbacks during UnpackerLoad. UnpackerRead hands out the
// resource in pieces of the size asked (2048), then one zero look-ahead
// byte, then 0; a decoder that asks past that byte has met the end of a
// chunk cut short, and the load fails.
uint32_t UnpackerRead(uint8_t* buffer, uint32_t* size, void* userValue);
void UnpackerWrite(uint8_t* buffer, uint32_t* count, void* userValue);
