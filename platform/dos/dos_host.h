// What the control program offers the other libraries of the host layer.
// Product code never includes this.
#pragma once

#include <cstdio>
#include <memory>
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
// A file kept from every other writer of the machine between the read and
// the rewrite of an update, as OS/2 keeps a file opened for writing that
// denies writers (readers may still open it). A file that is not there yet
// is held by keeping other updates from making one on the same drive.
// Let go when the last holder drops it.
struct FileHold;
// Reads a file as readFile does and holds it for an update. While another
// program writes the file or denies writers, it waits (up to 5 seconds, as
// an OS/2 program retries) and then fails with ERROR_SHARING_VIOLATION. A
// file that is not there (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND for a
// missing folder) reads as empty and is held all the same.
OS2HOST_API APIRET readFileForUpdate(std::string_view os2path, std::string* bytes,
                                     std::shared_ptr<FileHold>* hold);
// Gives a file new contents, or makes it, with the checks of DosOpen and
// DosWrite on its OS/2 name: `[faults]`, a read-only drive or file, share
// modes, the drive's budget (charged as a rewrite in place would be). The
// contents go into a new file in the same folder (nameless where the file
// system can), flushed, then renamed over the old one; it keeps the old
// one's owner, mode bits, ACLs and extended attributes, or the file is
// refused (ERROR_ACCESS_DENIED). A failure or a kill on the way leaves the
// old file as it was. With the hold
// of readFileForUpdate, the file is the one held (ERROR_SHARING_VIOLATION
// should it have been replaced all the same).
OS2HOST_API APIRET replaceFile(std::string_view os2path, std::string_view bytes, FileHold* hold = nullptr);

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
