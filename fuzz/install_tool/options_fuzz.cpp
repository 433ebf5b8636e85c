// The options input file and the adapter list over arbitrary bytes: the
// five-line read with its buffer limits (through the machine's text-mode
// streams), the number conversions, the adapter list and the directory
// normalisation. Nothing may be read or written outside a buffer, and the
// record's limits must hold.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz_machine.h"
#include "instopts.h"

// Error boxes are not shown while fuzzing; their text must fit the tool's
// message buffer.
ULONG WinMessageBox(HWND, HWND, PCSZ text, PCSZ title, ULONG, ULONG)
{
    if (!text || !title || std::strlen(text) >= 1024)
        std::abort();
    return MBID_OK;
}

namespace
{
std::string driveC;

void check(const OptionsBlock& block)
{
    if (block.uNumAdapterNames > MAX_ADAPTERS)
        std::abort();
    if (block.uNumAdapterNames > 0 && block.uSelectedAdapter >= block.uNumAdapterNames)
        std::abort();
    if (block.uNumAdapterNames == 0 && block.uSelectedAdapter != 0)
        std::abort();
    for (UINT i = 0; i < block.uNumAdapterNames; ++i)
        if (std::strlen(block.apszAdapters[i]) > 255)
            std::abort();
}

// Also the names a refused list made before it stopped (the block starts
// zeroed).
void release(OptionsBlock* block)
{
    for (UINT i = 0; i < MAX_ADAPTERS; ++i)
        free(block->apszAdapters[i]);
}

void adjust(const char* text)
{
    char buf[256];
    std::strncpy(buf, text, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    ULONG flags = 0;
    AdjustDirSpec(buf, &flags);
    if (flags != DIR_EMPTY && flags != DIR_DRIVE_ONLY && flags != (DIR_CURRENT_ROOT | DIR_ROOT) &&
        flags != DIR_ROOT && flags != DIR_PATH)
        std::abort();
    // Leading blanks always go; a trailing one may stay in front of a
    // removed backslash ("A \\" becomes "A ").
    if (flags != DIR_EMPTY && buf[0] == ' ')
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    driveC = FuzzMachine(argv) + "/c";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (driveC.empty())
        return 0;
    {
        std::ofstream(driveC + "/IN.TXT", std::ios::binary).write((const char*)data, (std::streamsize)size);
    }
    OptionsBlock block;
    std::memset(&block, 0, sizeof block);
    char szAdapters[256], szSel[20], szEnabled[20];
    PSZ lines[5] = {block.szSource, block.szTarget, szAdapters, szSel, szEnabled};
    static const int sizes[5] = {256, 256, 256, 20, 20};
    char input[] = "C:\\IN.TXT";
    if (ReadOptionsFile(input, lines, sizes, 5)) {
        block.ulSelProducts = (ULONG)atoi(szSel);
        block.ulEnabledProducts = (ULONG)atoi(szEnabled);
        if (ParseAdapterList(szAdapters, &block))
            check(block);
        release(&block);
        adjust(block.szSource);
        adjust(block.szTarget);
    }

    // The list parser on its own, over the whole input as one text.
    std::string text((const char*)data, size);
    text = text.substr(0, text.find('\0'));
    std::memset(&block, 0, sizeof block);
    if (ParseAdapterList(text.data(), &block))
        check(block);
    release(&block);
    return 0;
}
