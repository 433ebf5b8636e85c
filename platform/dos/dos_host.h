// What the control program offers the other libraries of the host layer.
// Product code never includes this.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "host.h"

namespace os2host
{

// The file a module name stands for, found as DosLoadModule finds it: a
// path as given; a name (".DLL" added unless it has an extension) along the
// machine's libpath, then among the layer's own libraries. Only found,
// never loaded.
OS2HOST_API bool findModule(std::string_view name, std::string* host, std::string* os2);

// The whole of a file on the machine, read as DosOpen and DosRead read it
// (their `[faults]` on the file's OS/2 name, share modes). ERROR_FILE_NOT_FOUND
// or ERROR_PATH_NOT_FOUND when it is not there.
OS2HOST_API APIRET readFile(std::string_view os2path, std::string* bytes);
// Gives a file new contents, or makes it, with the checks of DosOpen and
// DosWrite on its OS/2 name: `[faults]`, a read-only drive or file, share
// modes, the drive's budget (the new file needs its room before the old
// one gives its own back). The contents go into a new file in the same
// folder, flushed, then renamed over the old one, which keeps its mode and
// owner; a failure on the way leaves the old file as it was.
OS2HOST_API APIRET replaceFile(std::string_view os2path, std::string_view bytes);

} // namespace os2host

// The C runtime's streams and conversions, which the static part of the
// runtime (platform/crt) binds to fopen, itoa and atoi in every program.
// fopen modes: "r", "w", "a" with "+" and "t" (text, the default) or "b"
// (binary, bytes untouched). Null with errno set when the file cannot be
// opened; a `[faults]` entry "fopen <path>" makes it fail.
OS2HOST_C_API FILE* Os2CrtFopen(const char* path, const char* mode);
// Radix 10 is signed; any other radix (2..36) writes the value's 32 bits
// unsigned, in lower-case digits. Returns buf.
OS2HOST_C_API char* Os2CrtItoa(int value, char* buf, int radix);
// Leading white space, one optional sign, digits up to the first non-digit;
// 32-bit two's complement arithmetic (no text gives 0).
OS2HOST_C_API int Os2CrtAtoi(const char* text);

// The address conversions of 32-bit OS/2 code that calls 16-bit code, which
// Open Watcom's runtime imports from DOSCALLS: a flat address of the tiled
// first 512 MB as the 16:16 pointer of its tile (0 above it), and back.
// OS/2 takes and returns the value in EAX, not on the stack; a loader of
// OS/2 programs gives them that register convention.
OS2HOST_C_API ULONG DosFlatToSel(ULONG flat);
OS2HOST_C_API ULONG DosSelToFlat(ULONG farPointer);
