// The functions that both the toolkit's headers and the host layer's
// declare have the same prototype: result and parameter types, const-ness
// included, every typedef resolved. clang mangles each function's type
// (the mangled name is its canonical type); the demangled text, with
// long and int taken as one (both are 32 bits on OS/2), is compared.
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

// The function pointer type "unsigned long (*)(char const*, ...)" from the
// probe's "qm_probe_sig_<n>(unsigned long (*)(char const*, ...))".
std::string functionType(const std::string& mangled)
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

std::map<std::string, std::string> signatures(const Settings& s, Headers h,
                                              const std::vector<std::string>& names)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < names.size(); ++i)
        lines.push_back("void qm_probe_sig_" + std::to_string(i) + "(decltype(&" + names[i] +
                        "));");
    ProbeRun run = runProbe(s, compiler32(s, h), std::string("sigs-") + headersName(h),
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
        if (i < names.size()) byName[names[i]] = functionType(d.value("mangledName", ""));
    }
    return byName;
}

} // namespace

int checkPrototypes(const Settings& s)
{
    if (skipped(s, true)) return kSkipped;
    ApiDeclarations toolkit, ours;
    if (!readBoth(s, toolkit, ours)) return kFail;
    ApiDeclarations cLibrary = readDeclarations(s, Headers::Ours, cLibraryPrologue());
    std::vector<std::string> names, onlyOurs;
    for (const auto& [name, type] : ours.functions)
    {
        if (toolkit.functions.count(name))
            names.push_back(name);
        else if (!cLibrary.functions.count(name))
            onlyOurs.push_back(name);
    }
    std::map<std::string, std::string> tSig = signatures(s, Headers::Toolkit, names);
    std::map<std::string, std::string> oSig = signatures(s, Headers::Ours, names);

    std::printf("%zu functions declared by both\n", names.size());
    size_t differ = 0;
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string& n = names[i];
        std::string t = tSig[n], o = oSig[n];
        bool same = !t.empty() && !o.empty() && equated(t) == equated(o);
        if (same) continue;
        ++differ;
        std::printf("  DIFFERS %s\n      ours:    %-40s = %s\n      toolkit: %-40s = %s\n",
                    n.c_str(), ours.functions[n].c_str(),
                    o.empty() ? "(no single type)" : o.c_str(), toolkit.functions[n].c_str(),
                    t.empty() ? "(no single type)" : t.c_str());
    }
    if (!onlyOurs.empty())
    {
        std::printf("  (for information: %zu functions only ours declares, beside the C library:",
                    onlyOurs.size());
        for (const std::string& name : onlyOurs)
            std::printf(" %s", name.c_str());
        std::printf(")\n");
    }
    bool failed = differ > 0 || toolkit.headerErrors || ours.headerErrors;
    if (!failed)
    {
        std::printf("PASS: %zu prototypes agree\n", names.size());
        return kPass;
    }
    std::printf("FAIL: %zu of %zu prototypes differ%s\n", differ, names.size(),
                toolkit.headerErrors || ours.headerErrors ? "; the headers have errors" : "");
    return kFail;
}
