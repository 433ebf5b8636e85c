// The machine file's text as a program's start reads it: it is taken, or
// refused naming one of its lines; what is taken keeps the limits that the
// rest of the layer relies on.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_machine.h"
#include "host.h"

namespace
{
std::string file; // machine.ini in a folder with the drive folders a and c

bool startsWithLine(const std::string& error, size_t lines)
{
    if (error.rfind("line ", 0) != 0)
        return false;
    size_t n = std::strtoul(error.c_str() + 5, nullptr, 10);
    return n >= 1 && n <= lines && error.find(": ") != std::string::npos;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string dir = FuzzFolder();
    std::filesystem::create_directories(dir + "/a");
    std::filesystem::create_directories(dir + "/c");
    file = dir + "/machine.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    os2host::Machine m;
    std::string error;
    if (!os2host::readMachineText(text, file, &m, &error))
    {
        size_t lines = 1;
        for (char c : text)
            lines += c == '\n';
        if (!startsWithLine(error, lines))
            std::abort();
        return 0;
    }
    if (m.screenCx < 1 || m.screenCx > 32767 || m.screenCy < 1 || m.screenCy > 32767)
        std::abort();
    if (m.privateMem > (512ull << 20))
        std::abort();
    for (const os2host::FontEntry& f : m.fonts)
    {
        if (f.hostFont.empty())
            std::abort();
        for (int h : f.heights)
            if (h < 1 || h > 1000)
                std::abort();
    }
    for (const os2host::Drive& d : m.drives)
        if (d.present && (d.hostDir.empty() || (!d.notready && !std::filesystem::is_directory(d.hostDir))))
            std::abort();
    return 0;
}
