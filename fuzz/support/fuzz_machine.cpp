/*
 * Gives a fuzzer process temporary folders of its own and, when it needs a simulated machine,
 * starts the program again on one. FuzzMachine is entered twice under one process id, since execv
 * keeps it: the first pass builds the folder and sets the environment, the second finds its own id
 * there and returns the root. Folders noted by removeAtExit go when the process exits normally.
 */
#include "fuzz_machine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::vector<std::string>& folders()
{
    static std::vector<std::string> made;
    return made;
}

void removeFolders()
{
    std::error_code ec;
    for (const std::string& f : folders())
        std::filesystem::remove_all(f, ec);
}

void removeAtExit(const std::string& folder)
{
    // Registered once, with the first folder. The list has been built by then, so at exit the
    // handler runs before the list is destroyed.
    if (folders().empty())
        std::atexit(removeFolders);
    folders().push_back(folder);
}

std::string newFolder()
{
    char made[] = "/tmp/qmfuzz-XXXXXX";
    if (!::mkdtemp(made))
        std::abort();
    return made;
}
} // namespace

std::string FuzzFolder()
{
    std::string folder = newFolder();
    removeAtExit(folder);
    return folder;
}

std::string FuzzMachine(char*** argv, const std::string& ini)
{
    // Started again by this process: its machine is there.
    std::string self = std::to_string(::getpid());
    const char* owner = ::getenv("QMFUZZ_MACHINE_PID");
    const char* dir = ::getenv("QMFUZZ_MACHINE_ROOT");
    if (owner && dir && self == owner)
    {
        removeAtExit(dir);
        return dir;
    }
    // the program started again removes it
    std::string r = newFolder();
    std::filesystem::create_directories(r + "/a");
    std::filesystem::create_directories(r + "/c");
    std::ofstream(r + "/machine.ini") << "[drives]\nA = a\nC = c\n" << ini;
    ::setenv("OS2HOST_MACHINE", (r + "/machine.ini").c_str(), 1);
    ::setenv("OS2HOST_DISPLAY", "headless", 1);
    for (const char* v : {"OS2HOST_JOURNAL", "OS2HOST_SNAPSHOTS", "OS2HOST_INPUT", "OS2HOST_EPOCH"})
        ::unsetenv(v);
    ::setenv("QMFUZZ_MACHINE_ROOT", r.c_str(), 1);
    ::setenv("QMFUZZ_MACHINE_PID", self.c_str(), 1);
    ::execv("/proc/self/exe", *argv);
    std::abort();
}
