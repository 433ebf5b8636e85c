// How the toolkit checks compile: the 32-bit compile (clang, i386) against
// the toolkit's headers or against the host layer's, and the host build's
// own compile against the host layer's; and what the compilers report.
#pragma once

#include <string>
#include <vector>

// Exit codes of every check.
constexpr int kPass = 0;
constexpr int kFail = 1;
constexpr int kSkipped = 77;

struct Settings
{
    std::string clang;                    // clang++ for the 32-bit compiles; empty: none found
    std::string toolkit;                  // the toolkit's folder (headers in include/)
    std::vector<std::string> ours;        // the host layer's public include folders
    std::vector<std::string> sysIncludes; // the host's multiarch C library headers
    std::string hostCxx;                  // the build's C++ compiler
    std::vector<std::string> hostFlags;   // and its warning flags
    std::string work;                     // this check's scratch folder
    std::string top;                      // the project folder (paths print relative to it)
    std::string checks;                   // this folder (whole_api.h, layouts.cpp, crt_itoa.h)
    std::vector<std::string> roots;       // the programs' folders
};

// Reads --name value pairs (repeatable lists); exits on a bad argument.
Settings parseSettings(int argc, char** argv, int first);

// Why the 32-bit compile or the toolkit cannot be used, or empty.
std::string why32BitUnavailable(const Settings& s);
std::string whyToolkitUnavailable(const Settings& s);
// Prints SKIPPED and the reason where the 32-bit compile (and, with
// needsToolkit, the toolkit) cannot be used; true then.
bool skipped(const Settings& s, bool needsToolkit);

enum class Headers
{
    Toolkit,
    Ours
};
const char* headersName(Headers h);

// One way of compiling (the language and its standard come with each use).
struct Compiler
{
    std::string program;
    std::vector<std::string> flags;
};

// clang for i386, with the toolkit's or the host layer's headers.
Compiler compiler32(const Settings& s, Headers h);
// The build's compiler for the 64-bit host, with the host layer's headers.
Compiler compilerHost(const Settings& s);

// One diagnostic of a compiler: an error with the notes that follow it.
struct Diagnostic
{
    std::string file;
    int line = 0;
    std::string text; // "file:line:col: error: message"
    std::vector<std::string> notes;
};

// The errors (fatal ones included) of a compiler's standard error.
std::vector<Diagnostic> parseErrors(const std::string& err);

std::string relativeTo(const std::string& path, const std::string& top);
void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);
