// Runs the probe program on a temporary machine: a folder per test with the
// machine file, the drives, the journal and the layer's state.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct ProbeResult
{
    int status = -1; // exit code, or 128 + signal
    std::string out, err;
};

class TempMachine
{
  public:
    TempMachine();
    ~TempMachine();
    const std::string& dir() const { return root; }
    std::string path(const std::string& rel) const { return root + "/" + rel; }
    void mkdir(const std::string& rel) const;
    void write(const std::string& rel, const std::string& text) const;
    std::string read(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    // Writes machine.ini with `text`.
    void machineFile(const std::string& text) const { write("machine.ini", text); }

    // The environment of every run: no variable of the caller leaks in.
    std::map<std::string, std::string> env;
    std::string cwd; // host working directory of the probe (default: the folder)

    ProbeResult run(const std::vector<std::string>& args) const;
    // Starts the probe without waiting; finish() collects it.
    int start(const std::vector<std::string>& args, int* fds) const; // fds[2]: stdout, stderr
    static ProbeResult finish(int pid, int* fds);

    // The journal, one parsed object per line (ordered keys); a line that is
    // not JSON fails the test.
    std::vector<nlohmann::ordered_json> journal() const;
    // A fresh run of the same machine: a clock origin of now.
    void newRun();

  private:
    std::string root;
};

// Lines of the probe's output that start with `word`.
std::vector<std::string> linesOf(const std::string& out, const std::string& word);
std::string lineOf(const std::string& out, const std::string& word);
