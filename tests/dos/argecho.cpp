// A program for started sessions: writes what it was started with (argv,
// the raw command line, its current drive and directory) to the OS/2 file
// named by ARGECHO_OUT, and with ARGECHO_LINGER set stays running until
// the file named by ARGECHO_STOP exists.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>



namespace
{
std::string hex(const char* s)
{
    std::string out;
    char b[4];
    for (const unsigned char* p = (const unsigned char*)s; *p; ++p) {
        snprintf(b, sizeof b, "%02x", *p);
        out += b;
    }
    return out;
}

bool exists(const char* os2path)
{
    FILESTATUS3 fs;
    return DosQueryPathInfo(os2path, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR;
}
} // namespace

int main(int argc, char** argv)
{
    char defaultOut[] = "C:\\ARGECHO.OUT";
    PSZ out = defaultOut;
    DosScanEnv("ARGECHO_OUT", &out);
    std::string text = "argc=" + std::to_string(argc) + "\n";
    for (int i = 0; i < argc; ++i)
        text += "argv" + std::to_string(i) + "=" + hex(argv[i]) + "\n";
    PPIB pib = nullptr;
    DosGetInfoBlocks(nullptr, &pib);
    // The program name, a NUL, then the argument string as given.
    text += "cmdline=" + hex(pib->pib_pchcmd + std::strlen(pib->pib_pchcmd) + 1) + "\n";
    // Before the command line, as an OS/2 C runtime looks for it: the
    // program's full path, and before that the environment's last string.
    const char* path = pib->pib_pchcmd - 2;
    while (*path)
        --path;
    ++path;
    text += std::string("path=") + path + "\n";
    text += std::string("envends=") + (path - 2 >= pib->pib_pchenv && path[-1] == 0 && path[-2] == 0 ? "yes" : "no") + "\n";
    ULONG disk = 0, map = 0;
    DosQueryCurrentDisk(&disk, &map);
    BYTE dir[260] = {0};
    ULONG cb = sizeof dir;
    DosQueryCurrentDir(0, dir, &cb);
    text += "disk=" + std::to_string(disk) + "\ndir=" + (const char*)dir + "\n";
    // Written under another name first, so a reader never sees half of it.
    std::string tmp = std::string(out) + ".TMP";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f)
        return 2;
    fputs(text.c_str(), f);
    fclose(f);
    if (DosMove(tmp.c_str(), out) != NO_ERROR)
        return 3;
    PSZ linger = nullptr;
    if (DosScanEnv("ARGECHO_LINGER", &linger) == NO_ERROR) {
        char defaultStop[] = "C:\\ARGECHO.STP";
        PSZ stop = defaultStop;
        DosScanEnv("ARGECHO_STOP", &stop);
        for (int i = 0; i < 1000 && !exists(stop); ++i)
            DosSleep(10);
    }
    return 0;
}
