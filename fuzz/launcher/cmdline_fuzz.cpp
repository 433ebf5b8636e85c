// The launcher's command-line scan and path operations over arbitrary
// bytes, in the code page this target was built for (437, or 932 where
// the second byte of a character may look like a blank, quote or
// backslash). Nothing may be read or written outside a buffer.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>


#include "cmdline.h"
#include "launcher_state.h"
#include "strutil.h"

#ifndef QM_FUZZ_CODEPAGE
#define QM_FUZZ_CODEPAGE "437"
#endif

// Error boxes are not shown while fuzzing.
ULONG WinMessageBox(HWND, HWND, PCSZ text, PCSZ title, ULONG, ULONG)
{
    if (!text || !title || std::strlen(text) >= 300)
        std::abort();
    return 1;
}

// The host layer reads its settings when it is loaded: set them and start
// again once, on a machine of our own.
static void RemoveMachine()
{
    if (const char* root = getenv("QMFUZZ_ROOT"))
        std::filesystem::remove_all(root);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const char* cp = getenv("OS2HOST_CODEPAGE");
    if (cp && std::strcmp(cp, QM_FUZZ_CODEPAGE) == 0)
    {
        atexit(RemoveMachine);
        return 0;
    }
    char dir[] = "/tmp/qmfuzz-XXXXXX";
    if (!mkdtemp(dir))
        return 0;
    std::string root = dir;
    std::string ini = root + "/machine.ini";
    std::string c = root + "/c";
    mkdir(c.c_str(), 0755);
    FILE* f = std::fopen(ini.c_str(), "w");
    if (!f)
        return 0;
    std::fprintf(f, "[drives]\nC = c\n");
    std::fclose(f);
    FILE* s = std::fopen((c + "/SETUP.INS").c_str(), "w");
    if (s)
        std::fclose(s);
    setenv("OS2HOST_MACHINE", ini.c_str(), 1);
    setenv("OS2HOST_DISPLAY", "headless", 1);
    setenv("OS2HOST_CODEPAGE", QM_FUZZ_CODEPAGE, 1);
    setenv("QMFUZZ_ROOT", root.c_str(), 1);
    execv("/proc/self/exe", *argv);
    return 0;
}

static HAB s_hab;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!s_hab)
        s_hab = WinInitialize(0);
    // the joined command line is always shorter than its 300-byte buffer;
    // longer inputs are cut to that
    char text[LAUNCHER_ARGS_SIZE];
    size_t n = size < sizeof text - 1 ? size : sizeof text - 1;
    std::memcpy(text, data, n);
    text[n] = 0;

    LauncherStateReset();
    g_launcher.hab = s_hab;
    StrCopy(g_launcher.scriptPath, "C:\\SETUP.INS");
    ParseCommandLine(text);
    if (StrLength(g_launcher.scriptPath) >= LAUNCHER_PATH_SIZE ||
        StrLength(g_launcher.deleterArgs) >= LAUNCHER_ARGS_SIZE)
        std::abort();

    // the path operations on any text that fits a path buffer
    char path[LAUNCHER_PATH_SIZE];
    char out[LAUNCHER_PATH_SIZE];
    StrCopyBounded(path, sizeof path, text);
    DirectoryOfPath(path, out);
    if (StrLength(out) > StrLength(path))
        std::abort();
    AppendBackslash(path);
    AppendBackslash(out);
    return 0;
}
