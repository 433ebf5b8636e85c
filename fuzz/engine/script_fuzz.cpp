// The engine's installation script reader on arbitrary bytes, on a machine
// of its own: the script runs, stops or is refused with a message box, never
// a crash. No program is started (every start fails), so a RUN step stops
// the script as a tool that cannot be run does.
#define INCL_WIN
#include <os2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_machine.h"
#include "script.h"

// Boxes are not shown while fuzzing; their texts must be there.
ULONG WinMessageBox(HWND, HWND, PCSZ text, PCSZ title, ULONG, ULONG)
{
    if (!text || !title)
        std::abort();
    return MBID_OK;
}

namespace
{
std::string root;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    root = FuzzMachine(argv, "[faults]\nDosExecPgm = 2\nDosStartSession = 2\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Drive C: starts empty but for the working directory each time.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root + "/c", ec))
        std::filesystem::remove_all(e.path(), ec);
    std::filesystem::create_directories(root + "/c/WORK");
    {
        std::ofstream(root + "/a/SETUP.INS", std::ios::binary).write((const char*)data, (std::streamsize)size);
    }
    int result = RunScript("A:\\SETUP.INS", "C:\\WORK\\");
    if (result != SCRIPT_DONE && result != SCRIPT_STOPPED && result != SCRIPT_FAILED)
        std::abort();
    return 0;
}
