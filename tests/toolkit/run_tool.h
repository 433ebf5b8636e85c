// Runs a compiler (or any program) with an argument vector and collects
// what it printed.
#pragma once

#include <string>
#include <vector>

struct ToolRun
{
    int exitCode = -1; // -1: could not start, or ended by a signal
    std::string out;
    std::string err;
};

// argv[0] is the program (a path, or a name found on PATH).
ToolRun runTool(const std::vector<std::string>& argv);
