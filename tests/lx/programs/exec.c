/* Starts each program its arguments name (A:\NAME.EXE, arguments "x y")
   with DosExecPgm, waits for it, and writes how it ended:
   "NAME rc=R term=T result=X". */
#define INCL_DOS
#include <os2.h>

#include "put.h"

static void copy(char *to, const char *from)
{
    while ((*to++ = *from++) != 0)
        ;
}

ULONG _System entry(ULONG hmod, ULONG reserved, char *env, char *cmd)
{
    char *p = cmd + length(cmd) + 1;
    char path[64], args[80], failed[64];
    RESULTCODES res;
    APIRET rc;
    while (*p) {
        char name[16];
        int n = 0;
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ' && n < 15)
            name[n++] = *p++;
        name[n] = 0;
        if (!n)
            break;
        copy(path, "A:\\");
        copy(path + 3, name);
        copy(args, name);
        copy(args + n + 1, "x y");
        args[n + 5] = 0;
        res.codeTerminate = res.codeResult = 99;
        rc = DosExecPgm(failed, sizeof failed, EXEC_SYNC, args, 0, &res, path);
        put(name);
        put(" rc=");
        putNumber(rc);
        put(" term=");
        putNumber(res.codeTerminate);
        put(" result=");
        putNumber(res.codeResult);
        put("\n");
    }
    return 0;
}
