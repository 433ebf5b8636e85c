// os2lx: runs an LX executable on the simulated machine.
//
//   os2lx PROGRAM.EXE [arguments...]
//
// The host layer starts it for every program file that is an LX executable;
// the layer's start-up (os2core) sees the program, not the loader: its
// argv[0] is the program's OS/2 path, its arguments the ones that follow.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "argsplit.h"
#include "bind.h"
#include "host.h"
#include "loader.h"
#include "lx_image.h"
#include "resources.h"
#include "run.h"

// The program's module name, for the layer's start-up to find (as every
// program built for the machine has it): set by the hook below, which runs
// before this program's own start-up, so it is a plain array.
extern "C" {
__attribute__((visibility("default"))) char Os2ProgramModuleName[256];
}

namespace
{
// Set before this program's own constructors run: plain pointers, which no
// constructor touches afterwards.
const char* g_file = nullptr;
lx::Image* g_image = nullptr;
std::string* g_error = nullptr; // why the file cannot be loaded

bool readWhole(const std::string& path, std::vector<uint8_t>* out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t buf[1 << 16];
    for (;;)
    {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
        {
            close(fd);
            return false;
        }
        if (n == 0) break;
        out->insert(out->end(), buf, buf + n);
    }
    close(fd);
    return true;
}

// Reads the program file into g_image, or says in g_error why not.
void readProgram()
{
    std::vector<uint8_t> file;
    g_error = new std::string;
    if (!readWhole(g_file, &file))
    {
        *g_error = "cannot read " + std::string(g_file) + ": " + std::strerror(errno);
        return;
    }
    auto* img = new lx::Image;
    if (!lx::readImage(file.data(), file.size(), img, g_error))
    {
        *g_error = std::string(g_file) + ": " + *g_error;
        delete img;
        return;
    }
    g_image = img;
    std::snprintf(Os2ProgramModuleName, sizeof Os2ProgramModuleName, "%s", img->moduleName.c_str());
    // A program started by the layer comes as an inherited descriptor,
    // which is no handle of the program's.
    if (std::strncmp(g_file, "/proc/self/fd/", 14) == 0) close(std::atoi(g_file + 14));
}
} // namespace

// Called by the layer's start-up before anything else: the program file is
// the first argument.
extern "C" __attribute__((visibility("default"))) void Os2LoaderProgram(int* argc, char*** argv)
{
    if (*argc < 2) return;
    g_file = (*argv)[1];
    --*argc;
    ++*argv;
    readProgram();
    // Started from a host shell, the program has arguments but no raw
    // command line, which is all an OS/2 program gets: the line is made so
    // that the C runtime's split gives those arguments back.
    if (!getenv("OS2HOST_CMDLINE"))
    {
        std::string line;
        for (int i = 1; i < *argc; ++i)
        {
            std::string_view a = (*argv)[i];
            bool plain = !a.empty() && a.find_first_of(" \t\"") == std::string_view::npos;
            line += (i > 1 ? " " : "") + (plain ? std::string(a) : dos::quoteArgument(a));
        }
        setenv("OS2HOST_CMDLINE", line.c_str(), 1);
    }
}

// Called by DosQueryProcAddr: the program calls a layer library's function
// through a thunk, as it calls its imports.
extern "C" __attribute__((visibility("default"))) PFN Os2LoaderEntry(PFN fn)
{
    uint32_t thunk = lx::bindAddress((const void*)fn);
    return thunk ? (PFN)(uintptr_t)thunk : fn;
}

int main()
{
    if (!g_file)
    {
        std::fprintf(stderr, "usage: os2lx PROGRAM.EXE [arguments...]\n");
        return 2;
    }
    if (!g_image) lx::endAsTrap("load", *g_error, SIGSEGV);
    const lx::Image& img = *g_image;
    Os2DeclareModule(img.moduleName.c_str());
    if (img.isLibrary()) lx::endAsTrap("load", std::string(g_file) + " is a library, not a program", SIGSEGV);
    lx::LoadProblem problem;
    if (!lx::placeImage(img, &problem))
    {
        os2host::JsonFields f;
        f.add("action", problem.action).add("what", problem.what);
        if (!problem.module.empty())
            f.add("import", problem.module + "." +
                                (problem.ordinal ? std::to_string(problem.ordinal) : problem.name));
        os2host::journal("lx", f);
        lx::endAsTrap("", "", SIGSEGV);
    }
    // Module handle 0 is the program: its resources are the module's.
    for (const lx::ResourceEntry& r : img.resources)
        os2host::registerOs2Resource(0, r.type, r.id, lx::resourceData(img, r), r.size);
    lx::catchTraps(img);
    lx::enterProgram(img);
}
