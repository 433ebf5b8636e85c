// A temporary machine for the black-box tests: its own folder with the
// machine file, the drives and the journal; programs of the build run on it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class DosMachine
{
  public:
    DosMachine();
    ~DosMachine();
    DosMachine(const DosMachine&) = delete;
    DosMachine& operator=(const DosMachine&) = delete;

    // Host path of `rel` inside the machine's folder ("c/TEMP/X").
    std::string path(const std::string& rel) const { return root + "/" + rel; }
    void mkdir(const std::string& rel) const;
    void write(const std::string& rel, const std::string& bytes) const;
    std::string read(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    // Writes the machine file; drive folders are relative to the machine's folder.
    void machineFile(const std::string& text) const { write("machine.ini", text); }

    // Extra environment of every program run (OS2HOST_* of the caller never leak in).
    std::map<std::string, std::string> env;
    // Runs the probe as on a kernel without openat2: the call fails with
    // ENOSYS (a seccomp filter set in the child before it starts the probe).
    bool withoutOpenat2 = false;

    // Runs the probe with one command per line; its output lines. Probes
    // that run at once need a `tag` each (it names their input and output).
    std::vector<std::string> probe(const std::vector<std::string>& commands, const std::string& tag = "probe") const;
    // The journal's events, optionally only those named `event`.
    std::vector<nlohmann::json> journal(const std::string& event = {}) const;

  private:
    std::string root;
};

// Polls `done` for up to `ms` real milliseconds.
bool waitFor(const std::function<bool()>& done, int ms = 10000);
