// A temporary simulated machine for black-box tests: drive folders, the
// machine file, running a program on it, and reading its journal.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qmtest
{

// One journal line: every field as text (strings unescaped, numbers as
// written, arrays and objects as raw JSON).
using Event = std::map<std::string, std::string>;

// Parses a journal line; false when it is not a flat JSON object.
bool parseEvent(const std::string& line, Event* out);

// Which build's programs a test runs: the Linux build's, or the OS/2
// build's LX executables (build-os2/), which run through the LX loader.
enum class Build
{
    Linux,
    Os2
};
std::string buildName(Build build); // "Linux", "Os2": for test names
inline void PrintTo(Build build, std::ostream* os) { *os << buildName(build); }
// Why the OS/2 build's programs cannot run here (no build-os2/, no loader),
// or empty when they can. With QM_OS2_REQUIRED=1 in the environment the
// tests fail instead of skipping (CI asks for everything).
std::string os2BuildMissing();
bool os2BuildRequired();
// GTEST_SKIP (or fail, when required) in a test of `build` that cannot run.
#define QM_SKIP_UNLESS_BUILT(build)                                                                            \
    do                                                                                                         \
    {                                                                                                          \
        if ((build) == ::qmtest::Build::Os2 && !::qmtest::os2BuildMissing().empty())                          \
        {                                                                                                      \
            if (::qmtest::os2BuildRequired())                                                                  \
                FAIL() << ::qmtest::os2BuildMissing();                                                         \
            GTEST_SKIP() << ::qmtest::os2BuildMissing();                                                       \
        }                                                                                                      \
    } while (0)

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
    // unless `as` gives one) and returns the copy's host path. The
    // product's programs (QM20SET.EXE, TXOS2INS.EXE, QM20DEL.EXE,
    // QM20INST.EXE) come from the machine's build (setBuild).
    std::filesystem::path install(const std::string& program, char drive,
                                  const std::string& folder = "", const std::string& as = "") const;
    void setBuild(Build build) { build_ = build; }
    Build build() const { return build_; }

    // Runs `program` with `args` from the host folder `cwd` (an LX program
    // through the LX loader, as the host layer starts it); the machine's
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
    Build build_ = Build::Linux;
};

// Host path of a program in the build's bin folder, or of a product
// program of the OS/2 build.
std::filesystem::path builtProgram(const std::string& name, Build build = Build::Linux);
// True when the file is an LX executable.
bool isLxProgram(const std::filesystem::path& file);
// The LX loader that runs them.
std::string lxLoader();

} // namespace qmtest
