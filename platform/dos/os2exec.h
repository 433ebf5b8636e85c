// Whether a started program still runs: programs that start another one
// with DosStartSession (an independent session, not waited for) watch its
// process id with DosVerifyPidTid until the process has ended.
#pragma once

#include "os2def.h"

#define ERROR_INVALID_PROCID 303
#define ERROR_INVALID_THREADID 309

#ifndef RC_INVOKED
// NO_ERROR while process `pid` runs (thread 1 is its main thread);
// ERROR_INVALID_PROCID once it has ended (or never existed),
// ERROR_INVALID_THREADID for a thread other than 1.
OS2API APIRET DosVerifyPidTid(PID pid, TID tid);
#endif
