// Private helpers shared by the files of os2core; not part of any interface.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host.h"

namespace os2host::core
{

// Start-up, in the order the library constructor runs it.
void readSettings(); // environment -> Settings (exits on a bad value)
bool startClock();   // epoch from the environment, or now (true: a new run)
void loadMachine(const char* hostArgv0, bool newRun); // machine file or default (exits on error)
void startProcess(int argc, char** argv);
void checkInputScript(); // a bad line of the input script ends the process (status 2)
void initCurrentDirs();
void openJournal(); // exits when OS2HOST_JOURNAL cannot be opened
Settings& mutableSettings();

// Refuses to go on: one line on stderr, then the process ends with status 2.
[[noreturn]] void fatal(const std::string& message);

// Text helpers.
char upper(char c);
std::string upperAscii(std::string_view s);
bool equalNoCase(std::string_view a, std::string_view b);
std::string_view trim(std::string_view s);
uint64_t hash64(std::string_view s);

// Host file helpers.
bool makeDirs(const std::string& hostDir, unsigned mode);
bool hostIsDir(const std::string& hostPath);
std::string hostRealPath(const std::string& hostPath); // empty when it does not exist
std::string hostAbsolute(const std::string& hostPath); // lexical, from the working dir
bool hostWriteAtomic(const std::string& hostPath, std::string_view bytes);
// The whole of a host file; false with errno set, EINVAL for what is no
// file (a folder, a FIFO, a device: never waited on).
bool hostReadFile(const std::string& hostPath, std::string* bytes);
// Runs `fn` on the file's descriptor while holding an exclusive lock on it.
bool withLockedFile(const std::string& hostPath, const std::function<void(int fd)>& fn);

// Opens a drive's folder for the whole process (O_CLOEXEC), following its
// links as the host does: -1 with *why ("does not exist", "is not a
// folder", "is not a plain folder") when it cannot be a drive. A folder of
// the process file system, or one reached through a link there (such as
// /proc/self/cwd, which names another folder in every process), is no
// plain folder. *real receives the folder's host path without links.
int openDriveFolder(const std::string& hostPath, std::string* real, std::string* why);

// The folder under which the layer keeps per-user state: created 0700, owned by us.
const std::string& runtimeBase();
// The host path of the program file this process runs.
const std::string& hostProgramPath();

// `[faults]` entries parsed from the machine file.
struct FaultEntry
{
    std::string call;
    std::string target; // empty: every call of that name
    long value = 0;
};
const std::vector<FaultEntry>& faultEntries();

// Journals `start` once, before anything else this process journals.
void journalStartOnce();
bool startJournaled();

} // namespace os2host::core
