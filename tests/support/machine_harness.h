// A temporary simulated machine for black-box tests: drive folders, the
// machine file, running a program on it, and reading its journal.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qmtest
{

// One journal line: every field as text (strings unescaped, numbers as
// written, arrays and objects as raw JSON).
using Event = std::map<std::string, std::string>;

// Parses a journal line; false when it is not a flat JSON object.
bool parseEvent(const std::string& line, Event* out);

class Machine
{
  public:
    // Drives A: (root/disk) and C: (root/c, with C:\TEMP) exist; `ini`
    // sections are added to the machine file (e.g. "[drive C]\nfree = 1\n").
    explicit Machine(const std::string& ini = "");
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path drive(char letter) const; // host folder of a drive
    std::filesystem::path file() const { return root_ / "machine.ini"; }
    std::filesystem::path journalPath() const { return root_ / "journal.log"; }

    void writeFile(const std::filesystem::path& host, const std::string& bytes) const;
    static std::string readFile(const std::filesystem::path& host);
    // The names in a host folder, sorted; none when it does not exist.
    static std::vector<std::string> filesIn(const std::filesystem::path& dir);

    // Copies a program of the build into a drive folder (keeps its name
    // unless `as` gives one) and returns the copy's host path.
    std::filesystem::path install(const std::string& program, char drive,
                                  const std::string& folder = "", const std::string& as = "") const;

    // Runs `program` with `args` from the host folder `cwd`; the machine's
    // settings plus `env` (TEMP, TMP, OS2HOST_CLOCK_SCALE ... ; an empty
    // value removes a variable). Returns the exit code, -1 on a timeout
    // (the process is then killed) or a signal.
    int run(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::filesystem::path& cwd, const std::map<std::string, std::string>& env,
            std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // Starts a program and returns its pid without waiting (see stop()).
    int spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
              const std::filesystem::path& cwd, const std::map<std::string, std::string>& env) const;
    static void stop(int pid);

    std::vector<Event> journal() const;
    std::vector<Event> events(const std::string& event, const std::string& module = "") const;
    // Waits until an event matches (re-reading the journal); false on timeout.
    bool waitFor(const std::function<bool(const Event&)>& match,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    bool waitForExit(const std::string& module,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

  private:
    std::filesystem::path root_;
};

// Host path of a program in the build's bin folder.
std::filesystem::path builtProgram(const std::string& name);

} // namespace qmtest
