/*
 * Turns the command line into a Settings value, builds from it the compiler command for i386 or
 * for the host, and turns what a compiler prints back into Diagnostic records. Settings is filled
 * once by parseSettings, which also creates the work folder, and is then passed around read-only.
 * A check asks skipped first, since compiler32 uses the clang and toolkit paths without testing
 * them. The flags chosen here and the patterns in parseErrors belong together: the parser expects
 * plain one-line messages without colour codes.
 */
#include "compile_env.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

// Each option name maps to the address of the field it fills, so a new option needs only a table
// entry. Repeating a single option keeps the last value; repeating a list option appends.
Settings parseSettings(int argc, char** argv, int first)
{
    Settings s;
    std::map<std::string, std::string*> one = {
        {"--clang", &s.clang}, {"--toolkit", &s.toolkit}, {"--host-cxx", &s.hostCxx},
        {"--work", &s.work},   {"--top", &s.top},         {"--checks", &s.checks},
    };
    std::map<std::string, std::vector<std::string>*> many = {
        {"--ours", &s.ours},
        {"--sys-include", &s.sysIncludes},
        {"--host-flag", &s.hostFlags},
        {"--root", &s.roots},
    };
    for (int i = first; i < argc; i += 2)
    {
        std::string name = argv[i];
        // Exit code 2 stays apart from kPass, kFail and kSkipped (0, 1 and 77), so a usage error
        // cannot pass for a check's result.
        if (i + 1 >= argc)
        {
            std::fprintf(stderr, "toolkit_check: %s needs a value\n", name.c_str());
            std::exit(2);
        }
        std::string value = argv[i + 1];
        if (auto o = one.find(name); o != one.end())
        {
            *o->second = value;
        }
        else if (auto m = many.find(name); m != many.end())
        {
            // An empty list value is dropped; it would otherwise become a bare -I or -isystem that
            // swallows the next argument.
            if (!value.empty()) m->second->push_back(value);
        }
        else
        {
            std::fprintf(stderr, "toolkit_check: unknown argument %s\n", name.c_str());
            std::exit(2);
        }
    }
    // Just these two are mandatory; a missing clang or toolkit leads to a skip instead.
    if (s.work.empty() || s.checks.empty())
    {
        std::fprintf(stderr, "toolkit_check: --work and --checks are required\n");
        std::exit(2);
    }
    fs::create_directories(s.work);
    return s;
}

std::string why32BitUnavailable(const Settings& s)
{
    if (s.clang.empty())
        return "no clang++ was found when the build was configured (QM_TOOLKIT_CLANG)";
    if (!fs::exists(s.clang)) return "the 32-bit compiler " + s.clang + " does not exist";
    return "";
}

std::string whyToolkitUnavailable(const Settings& s)
{
    if (s.toolkit.empty()) return "no toolkit folder was configured (QM_OS2TK_DIR)";
    if (!fs::exists(fs::path(s.toolkit) / "include" / "os2.h"))
        return "the OS/2 toolkit headers are not there: " +
               (fs::path(s.toolkit) / "include").string() + " has no os2.h (set QM_OS2TK_DIR)";
    return "";
}

// Prints a single reason: the compiler's comes first, and the toolkit is looked at only if the
// compiler is usable and the check needs it.
bool skipped(const Settings& s, bool needsToolkit)
{
    std::string why = why32BitUnavailable(s);
    if (why.empty() && needsToolkit) why = whyToolkitUnavailable(s);
    if (why.empty()) return false;
    std::printf("SKIPPED: %s\n", why.c_str());
    return true;
}

const char* headersName(Headers h)
{
    return h == Headers::Toolkit ? "toolkit" : "ours";
}

Compiler compiler32(const Settings& s, Headers h)
{
    // The host has no 32-bit C library headers: an empty gnu/stubs-32.h in
    // front of its own lets glibc's biarch headers serve the i386 target.
    fs::path stubs = fs::path(s.work) / "stubs";
    if (!fs::exists(stubs / "gnu" / "stubs-32.h"))
        writeFile((stubs / "gnu" / "stubs-32.h").string(), "");

    Compiler c;
    c.program = s.clang;
    // Without -ferror-limit=0 clang stops after a fixed number of errors and the report would be
    // cut short. The stubs folder comes first because -isystem folders are searched in the order
    // given.
    c.flags = {"--target=i386-pc-linux-gnu",
               "-fno-color-diagnostics",
               "-fno-caret-diagnostics",
               "-ferror-limit=0",
               "-isystem",
               stubs.string()};
    for (const std::string& d : s.sysIncludes)
        c.flags.insert(c.flags.end(), {"-isystem", d});
    if (h == Headers::Toolkit)
    {
        // The toolkit's compiler keywords mean nothing here; its sys/ and
        // netinet/ folders must not shadow the C library's.
        for (const char* d : {"-D_System=", "-D_Far16=", "-D_Pascal=", "-D_Cdecl=", "-D_Seg16=",
                              "-D_Packed=", "-D__declspec(x)="})
            c.flags.push_back(d);
        c.flags.push_back("-Wno-unknown-pragmas");
        c.flags.insert(c.flags.end(), {"-idirafter", (fs::path(s.toolkit) / "include").string()});
    }
    else
    {
        for (const std::string& d : s.ours)
            c.flags.push_back("-I" + d);
    }
    return c;
}

Compiler compilerHost(const Settings& s)
{
    Compiler c;
    c.program = s.hostCxx;
    c.flags = {"-fdiagnostics-color=never"};
    c.flags.insert(c.flags.end(), s.hostFlags.begin(), s.hostFlags.end());
    for (const std::string& d : s.ours)
        c.flags.push_back("-I" + d);
    return c;
}

std::vector<Diagnostic> parseErrors(const std::string& err)
{
    static const std::regex head(R"(^(.*?):(\d+):(?:\d+:)? (fatal error|error|warning|note): .*$)");
    // g++ puts the instantiation context ("required from here") before the
    // error; it joins the error's notes.
    static const std::regex context(R"(^(.*?):(\d+):(\d+):\s+required from .*$)");
    std::vector<Diagnostic> errors;
    std::vector<std::string> pending;
    bool inError = false;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
    {
        std::smatch m;
        if (std::regex_match(line, context))
        {
            pending.push_back(line);
            continue;
        }
        if (!std::regex_match(line, m, head)) continue;
        std::string kind = m[3];
        if (kind == "note")
        {
            if (inError) errors.back().notes.push_back(line);
            continue;
        }
        // A warning ends the previous error, so the warning's notes are not added to it. The swap
        // empties pending for warnings as well, or their context would move to the next error.
        inError = kind != "warning";
        std::vector<std::string> before;
        before.swap(pending);
        if (!inError) continue;
        Diagnostic d;
        d.notes = before;
        d.file = m[1];
        d.line = std::stoi(m[2]);
        d.text = line;
        errors.push_back(d);
    }
    return errors;
}

// Removes the folder wherever it occurs, so whole messages can be passed as well as paths. The
// closing slash keeps /a/proj from matching inside /a/project: with top /a/proj, "/a/proj/x.h:3"
// becomes "x.h:3".
std::string relativeTo(const std::string& path, const std::string& top)
{
    if (top.empty()) return path;
    std::string prefix = fs::path(top).lexically_normal().string();
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::string out = path;
    for (size_t at; (at = out.find(prefix)) != std::string::npos;)
        out.erase(at, prefix.size());
    return out;
}

// Creates missing parent folders and replaces an existing file.
void writeFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
