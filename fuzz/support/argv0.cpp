// In every fuzzer: libFuzzer starts its jobs and workers (-jobs, -workers,
// -fork) through the shell with argv[0]. In a fuzzer linked to the host
// layer, the layer has made argv[0] the program's OS/2 path when it started
// ("A:\fuzz_x"), which no shell finds: the host path of the running file is
// put back. The program's own constructors run after the libraries' and
// before main, and get the same argument vector as main.
#include <climits>
#include <cstdlib>

namespace
{
char self[PATH_MAX];
const char* layerArgv0; // the layer's, which lives as long as the process

__attribute__((constructor)) void hostArgv0(int argc, char** argv, char**)
{
    if (argc > 0 && argv && realpath("/proc/self/exe", self))
    {
        layerArgv0 = argv[0];
        argv[0] = self;
    }
}
} // namespace
