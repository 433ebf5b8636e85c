// A temporary OS/2 machine for the install tool: drive C: (and more on
// request) as host folders, a journal, an input script, and runs of the
// built TXOS2INS.EXE on it. Everything lives in one folder per test.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

class ToolMachine
{
  public:
    // `extraIni` is appended to the machine file (e.g. a [faults] section).
    explicit ToolMachine(const std::string& extraIni = "");
    ~ToolMachine();

    // Host path of an OS/2 path on the machine ("C:\\A\\B" -> <root>/c/A/B).
    std::string host(const std::string& os2) const;
    void write(const std::string& os2, const std::string& bytes) const;
    std::string read(const std::string& os2) const; // fails the test when missing
    bool exists(const std::string& os2) const;
    bool isDir(const std::string& os2) const;
    void mkdir(const std::string& os2) const;

    // Runs TXOS2INS.EXE with these arguments from the host folder of
    // `cwdOs2` (default C:\), the input script `script` (empty: none).
    // Returns the exit status (128 + signal).
    int run(const std::vector<std::string>& args, const std::string& script = "",
            const std::string& cwdOs2 = "C:\\") const;
    // The same for another program; its standard output goes to output().
    int runProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& script = "", const std::string& cwdOs2 = "C:\\") const;
    std::string output() const;
    // TXOS2INS.EXE runs, one per argument list, all at once (no input
    // script); their exit statuses.
    std::vector<int> runTogether(const std::vector<std::vector<std::string>>& runs) const;

    // Forgets what earlier runs journaled.
    void clearJournal() const;
    // The journal, one object per line.
    std::vector<Json> journal() const;
    // The events of one kind, in order.
    std::vector<Json> events(const std::string& kind) const;

    // A program started on the machine without waiting (no input script
    // of its own), and the wait for its end (a hang fails the test).
    int start(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwdOs2 = "C:\\") const;
    int finish(const std::string& program, int pid) const;
    // The host path of TXOS2INS.EXE.
    static std::string tool();

    std::string root;
    std::string codePage = "437"; // the runs' OS2HOST_CODEPAGE
};

// An INI text file on the machine: section -> key -> value, in file case.
// Lines must end in CR LF (the stand-ins write text files as the machine
// does); a line that is neither a section nor key=value fails the test.
using Ini = std::map<std::string, std::map<std::string, std::string>>;
Ini readIni(const ToolMachine& m, const std::string& os2);
// Section names of an INI that start with `prefix`.
std::vector<std::string> sectionsWith(const Ini& ini, const std::string& prefix);

// The message boxes of the runs so far, each as "title: text".
std::vector<std::string> boxes(const ToolMachine& m);
// The text of the box that says the registration of `device` stopped at
// `error`.
std::string registrationError(const std::string& device, const std::string& error);

// "dialog 1: ..." lines joined into one script.
std::string script(const std::vector<std::string>& lines);
