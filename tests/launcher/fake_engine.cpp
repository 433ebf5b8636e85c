// A stand-in for an installation engine that is already running: it
// declares module QM20INST and stays up until a file named STOP appears in
// its directory (or 60 seconds have passed), then ends with the size of
// that file as its exit code; it never tells a deleter its outcome.
// Started with arguments (as the launcher starts the loaded engine's file,
// or the deleter a program named with -e) it ends at once with exit code
// 2, a code of its own.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>



int main(int argc, char** argv)
{
    if (argc > 1)
        return 2;
    char stop[300];
    int n = 0;
    for (const char* p = argv[0]; *p && n < 280; p++)
        stop[n++] = *p;
    while (n > 0 && stop[n - 1] != '\\')
        n--;
    const char* name = "STOP";
    for (const char* p = name; *p; p++)
        stop[n++] = *p;
    stop[n] = 0;
    for (int i = 0; i < 6000; i++)
    {
        FILESTATUS3 status;
        if (DosQueryPathInfo(stop, FIL_STANDARD, &status, sizeof status) == NO_ERROR)
            return (int)status.cbFile;
        DosSleep(10);
    }
    return 0;
}
