// The functions that both the toolkit's headers and the host layer's
// declare have the same prototype, and the typedefs that both declare name
// the same type: const-ness included, every typedef resolved. clang mangles
// each type (the mangled name is the canonical type); the demangled text,
// with long and int taken as one (both are 32 bits on OS/2), is compared.
#include "checks.h"

#include "api_ast.h"
#include "probe.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <sstream>

namespace
{

// The parameter type, e.g. the function pointer "unsigned long (*)(char const*)", of the
// probe's "qm_probe_sig_<n>(unsigned long (*)(char const*))".
std::string parameterType(const std::string& mangled)
{
    int status = 0;
    char* text = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !text) return "";
    std::string demangled = text;
    std::free(text);
    size_t open = demangled.find('(');
    if (open == std::string::npos || demangled.back() != ')') return "";
    return demangled.substr(open + 1, demangled.size() - open - 2);
}

// long and unsigned long are int and unsigned int on the 32-bit target.
std::string equated(const std::string& type)
{
    std::vector<std::string> tokens;
    std::string word, out;
    auto flush = [&]
    {
        if (!word.empty()) tokens.push_back(word);
        word.clear();
    };
    for (char c : type)
    {
        if (isalnum((unsigned char)c) || c == '_')
        {
            word += c;
            continue;
        }
        flush();
        if (c != ' ')
            tokens.push_back(std::string(1, c));
        else
            tokens.push_back(" ");
    }
    flush();
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        if (tokens[i] == "long")
        {
            bool longLong = (i + 2 < tokens.size() && tokens[i + 1] == " " &&
                             (tokens[i + 2] == "long" || tokens[i + 2] == "double")) ||
                            (i >= 2 && tokens[i - 1] == " " && tokens[i - 2] == "long");
            if (!longLong) tokens[i] = "int";
        }
        out += tokens[i];
    }
    return out;
}

// The canonical type of each name, demangled: a function's as a pointer to
// it (decltype of its address), a typedef's as a pointer to it (which keeps
// a const and an array that a parameter would lose).
std::map<std::string, std::string> canonical(const Settings& s, Headers h,
                                             const std::vector<std::string>& names, bool typedefs)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < names.size(); ++i)
        lines.push_back("void qm_probe_sig_" + std::to_string(i) + "(" +
                        (typedefs ? names[i] + "*" : "decltype(&" + names[i] + ")") + ");");
    ProbeRun run =
        runProbe(s, compiler32(s, h), std::string(typedefs ? "types-" : "sigs-") + headersName(h),
                 wholeApiPrologue(s), lines, ProbeOutput::Declarations);
    std::map<std::string, std::string> byName;
    std::istringstream in(run.output);
    while (in >> std::ws && in.peek() != EOF)
    {
        nlohmann::json d;
        in >> d;
        std::string name = d.value("name", "");
        if (d.value("kind", "") != "FunctionDecl" || name.rfind("qm_probe_sig_", 0) != 0) continue;
        size_t i = std::stoul(name.substr(13));
        if (i < names.size()) byName[names[i]] = parameterType(d.value("mangledName", ""));
    }
    return byName;
}

// Compares the names both declare; prints each difference and, for
// information, what only ours declares beside the C library.
int compareNames(const Settings& s, bool typedefs)
{
    if (skipped(s, true)) return kSkipped;
    ApiDeclarations toolkit, ours;
    if (!readBoth(s, toolkit, ours)) return kFail;
    ApiDeclarations cLibrary = readDeclarations(s, Headers::Ours, cLibraryPrologue());
    auto& oursWritten = typedefs ? ours.typedefs : ours.functions;
    auto& toolkitWritten = typedefs ? toolkit.typedefs : toolkit.functions;
    auto& cLibraryNames = typedefs ? cLibrary.typedefs : cLibrary.functions;
    const char* what = typedefs ? "typedefs" : "functions";

    std::vector<std::string> names, onlyOurs;
    for (const auto& [name, type] : oursWritten)
    {
        if (cLibraryNames.count(name)) continue;
        if (toolkitWritten.count(name))
            names.push_back(name);
        else
            onlyOurs.push_back(name);
    }
    std::map<std::string, std::string> t = canonical(s, Headers::Toolkit, names, typedefs);
    std::map<std::string, std::string> o = canonical(s, Headers::Ours, names, typedefs);

    std::printf("%zu %s declared by both%s\n", names.size(), what,
                typedefs ? " (each resolved as a pointer to it)" : "");
    size_t differ = 0;
    for (const std::string& n : names)
    {
        if (!t[n].empty() && !o[n].empty() && equated(t[n]) == equated(o[n])) continue;
        ++differ;
        std::printf("  DIFFERS %s\n      ours:    %-40s = %s\n      toolkit: %-40s = %s\n",
                    n.c_str(), oursWritten[n].c_str(),
                    o[n].empty() ? "(no single type)" : o[n].c_str(), toolkitWritten[n].c_str(),
                    t[n].empty() ? "(no single type)" : t[n].c_str());
    }
    if (!onlyOurs.empty())
    {
        std::printf("  (for information: %zu %s only ours declares, beside the C library:",
                    onlyOurs.size(), what);
        for (const std::string& name : onlyOurs)
            std::printf(" %s", name.c_str());
        std::printf(")\n");
    }
    bool failed = differ > 0 || toolkit.headerErrors || ours.headerErrors;
    if (!failed)
    {
        std::printf("PASS: %zu %s agree\n", names.size(), what);
        return kPass;
    }
    std::printf("FAIL: %zu of %zu %s differ%s\n", differ, names.size(), what,
                toolkit.headerErrors || ours.headerErrors ? "; the headers have errors" : "");
    return kFail;
}

} // namespace

int checkPrototypes(const Settings& s)
{
    return compareNames(s, false);
}

int checkTypes(const Settings& s)
{
    return compareNames(s, true);
}
