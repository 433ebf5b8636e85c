// The object-like macros that both the toolkit's headers and the host
// layer's define have the same values, as the 32-bit OS/2 target computes
// them: clang evaluates each for i386 (so casts wrap at 32 bits, L is 32
// bits, and a pointer cast gives a 32-bit address); a macro that is no
// integer or pointer constant on either side (empty, a type, a string) is
// compared by the tokens it expands to.
#include "checks.h"

#include "probe.h"

#include <cinttypes>
#include <cstdio>
#include <future>
#include <map>
#include <regex>
#include <sstream>

namespace
{

// The one accepted difference, and why.
struct Exception
{
    // Matched by exact macro name in checkConstants, which prints the reason beside both values.
    const char* name;
    const char* reason;
};
constexpr Exception kExceptions[] = {
    {"MBID_ERROR",
     "WinMessageBox returns a ULONG and documents MBID_ERROR as 0xFFFF, the value the IBM "
     "toolkit gives it; the reference headers write (-1)"},
};

// The selectors that whole_api.h itself defines.
constexpr const char* kOwnSelectors[] = {"INCL_BASE", "INCL_PM", "INCL_WINWORKPLACE", "INCL_OS2MM"};

struct MacroDef
{
    // Set when a parenthesis touches the name, as in #define F(x); #define F (x) is object-like.
    bool functionLike = false;
};

// Reads the preprocessor's dump, one #define per line, and keeps just the name and its form; the
// values come later from evaluate. A name defined twice keeps the last entry.
std::map<std::string, MacroDef> parseMacros(const std::string& text)
{
    std::map<std::string, MacroDef> macros;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("#define ", 0) != 0) continue;
        size_t at = 8, end = at;
        while (end < line.size() && (isalnum((unsigned char)line[end]) || line[end] == '_'))
            ++end;
        MacroDef m;
        m.functionLike = end < line.size() && line[end] == '(';
        macros[line.substr(at, end - at)] = m;
    }
    return macros;
}

// Tokens joined with a space only where two words meet.
std::string normalized(const std::string& text)
{
    std::string out;
    bool space = false;
    auto word = [](char c) { return isalnum((unsigned char)c) || c == '_'; };
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (isspace((unsigned char)c))
        {
            space = true;
            continue;
        }
        // "unsigned   long" keeps one space, while "( PSZ ) 5" becomes "(PSZ)5", so two headers
        // may space a macro differently and still agree.
        if (space && !out.empty() && word(out.back()) && word(c)) out += ' ';
        space = false;
        if (c == '"' || c == '\'')
        {
            size_t j = i + 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal. If the literal never closes, substr stops at the end of the text.
            while (j < text.size() && text[j] != c)
                j += text[j] == '\\' ? 2 : 1;
            out += text.substr(i, j + 1 - i);
            i = j;
            continue;
        }
        out += c;
    }
    return out;
}

// One macro's result on one side. Text is the starting kind and stays unless evaluate gets a type
// class and all four parts of the number.
struct Value
{
    enum Kind
    {
        Integer,
        Pointer,
        Text
    } kind = Text;
    bool negative = false;
    uint64_t bits = 0;
    std::string text;
    bool answered = false; // the preprocessor gave its expansion

    // Values of different kinds are unequal, so an integer 0 does not match a null pointer.
    // Numbers ignore the spelling: 0x10 equals 16. negative tells -1LL from 0xFFFFFFFFFFFFFFFFULL,
    // whose 64 bits are the same.
    bool operator==(const Value& o) const
    {
        if (kind != o.kind) return false;
        if (kind == Text) return text == o.text;
        return bits == o.bits && negative == o.negative;
    }
    std::string show() const
    {
        char buf[64];
        if (kind == Text) return "\"" + text + "\"";
        if (kind == Pointer)
        {
            std::snprintf(buf, sizeof buf, "pointer 0x%" PRIx64, bits);
        }
        else if (negative)
        {
            std::snprintf(buf, sizeof buf, "%" PRId64, int64_t(bits));
        }
        else if (bits > 9)
        {
            // 65535 shows as 65535 (0xFFFF); up to 9 both notations are the same digit.
            std::snprintf(buf, sizeof buf, "%" PRIu64 " (0x%" PRIX64 ")", bits, bits);
        }
        else
        {
            std::snprintf(buf, sizeof buf, "%" PRIu64, bits);
        }
        return buf;
    }
};

// The declarations a probe asks for, one line each (macro i has lines
// i * kValueLines ...): the type class, whether the value is negative, and
// its 64 bits in four 16-bit parts, each as an array bound, where clang
// folds a pointer cast to its address as well as an integer.
constexpr size_t kValueLines = 6;
// For i = 3 the first line declares qm_probe_c_3[1 + class]. The 1 keeps the bound above zero for
// a value of 0, and probeNumbers takes it off again. With 16 bits per part a bound is at most
// 65536, which fits a 32-bit target; 0x12345 gives 9030 for part 0 and 2 for part 1.
std::vector<std::string> valueLines(size_t i, const std::string& name)
{
    std::string n = "_" + std::to_string(i) + "[1 + ";
    std::vector<std::string> lines{
        "typedef char qm_probe_c" + n + "__builtin_classify_type(" + name + ")];",
        "typedef char qm_probe_n" + n + "((" + name + ") < 0)];",
    };
    for (int part = 0; part < 4; ++part)
        lines.push_back("typedef char qm_probe_v" + std::to_string(part) + n +
                        "(((unsigned long long)(" + name + ") >> " + std::to_string(16 * part) +
                        ") & 0xFFFF)];");
    return lines;
}

// What the printed declarations say: qm_probe_<what>_<index> -> number.
std::map<std::string, uint64_t> probeNumbers(const std::string& printed)
{
    // Only a bound printed as a plain number matches; a declaration that still shows an expression
    // gives no entry.
    static const std::regex line(R"(^typedef char (qm_probe_\w+)\[(\d+)\]$)");
    std::map<std::string, uint64_t> numbers;
    std::istringstream in(printed);
    for (std::string l; std::getline(in, l);)
    {
        std::smatch m;
        if (std::regex_match(l, m, line)) numbers[m[1]] = std::stoull(m[2]) - 1;
    }
    return numbers;
}

// What is known of one header set. readMacros fills the maps and headerErrors; evaluate only reads
// them, which lets the two sides run at the same time.
struct Side
{
    Headers headers;
    Compiler compiler;
    std::map<std::string, MacroDef> macros;
    std::map<std::string, MacroDef> cLibrary; // what the C headers alone define
    bool headerErrors = false;
};

bool readMacros(const Settings& s, Side& side)
{
    ProbeRun predefined = runProbe(s, side.compiler, "predefined", "", {}, ProbeOutput::Macros);
    ProbeRun all =
        runProbe(s, side.compiler, "macros", wholeApiPrologue(s), {}, ProbeOutput::Macros);
    ProbeRun cLibrary =
        runProbe(s, side.compiler, "clib", cLibraryPrologue(), {}, ProbeOutput::Macros);
    if (!predefined.started || !all.started || !cLibrary.started) return false;
    side.cLibrary = parseMacros(cLibrary.output);
    side.headerErrors = reportHeaderErrors(s, side.headers, all);
    side.macros = parseMacros(all.output);
    // The compiler's own macros are in the full dump too; left in, they would count as constants
    // that both header sets define.
    for (const auto& [name, def] : parseMacros(predefined.output))
        side.macros.erase(name);
    for (const char* own : kOwnSelectors)
        side.macros.erase(own);
    return true;
}

std::vector<Value> evaluate(const Settings& s, const Side& side,
                            const std::vector<std::string>& names)
{
    std::vector<std::string> lines, textLines;
    for (size_t i = 0; i < names.size(); ++i)
    {
        for (std::string& l : valueLines(i, names[i]))
            lines.push_back(std::move(l));
        // The word in front is no macro and survives preprocessing, while the name after it
        // expands; its number leads the expansion back to the right result.
        textLines.push_back("qm_probe_text_" + std::to_string(i) + " " + names[i]);
    }
    std::string tag = headersName(side.headers);
    ProbeRun values = runProbe(s, side.compiler, "values-" + tag, wholeApiPrologue(s), lines,
                               ProbeOutput::Printed);
    ProbeRun texts = runProbe(s, side.compiler, "texts-" + tag, wholeApiPrologue(s), textLines,
                              ProbeOutput::Preprocessed);
    std::map<std::string, uint64_t> numbers = probeNumbers(values.output);

    std::vector<Value> result(names.size());
    std::istringstream in(texts.output);
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("qm_probe_text_", 0) != 0) continue;
        // 14 is the length of qm_probe_text_. An empty macro may leave no space at all: space is
        // then npos, the huge count in substr reaches to the end of the line, and the text becomes
        // empty.
        size_t space = line.find(' ');
        size_t i = std::stoul(line.substr(14, space - 14));
        if (i >= result.size()) continue;
        result[i].text = space == std::string::npos ? "" : normalized(line.substr(space));
        result[i].answered = true;
    }
    for (size_t i = 0; i < names.size(); ++i)
    {
        std::string n = std::to_string(i);
        auto ok = [&](size_t line) { return !values.failed.count(i * kValueLines + line); };
        auto number = [&](const std::string& what) -> const uint64_t*
        {
            auto it = numbers.find("qm_probe_" + what + "_" + n);
            return it == numbers.end() ? nullptr : &it->second;
        };
        // Without a type class the macro keeps kind Text and is compared by its expansion.
        const uint64_t* cls = ok(0) ? number("c") : nullptr;
        if (!cls) continue;
        bool haveBits = true;
        uint64_t bits = 0;
        for (int part = 0; part < 4; ++part)
        {
            const uint64_t* p = ok(2 + size_t(part)) ? number("v" + std::to_string(part)) : nullptr;
            if (p)
                bits |= *p << (16 * part);
            else
                haveBits = false;
        }
        // One part that did not fold makes the number incomplete, so the macro is compared as text
        // and not by a wrong value.
        if (!haveBits) continue;
        // __builtin_classify_type: 1 integer, 2 char, 3 enumeration, 4 bool, 5 pointer.
        if (*cls >= 1 && *cls <= 4)
        {
            result[i].kind = Value::Integer;
            result[i].bits = bits;
            result[i].negative = ok(1) && number("n") && *number("n") != 0;
        }
        else if (*cls == 5)
        {
            result[i].kind = Value::Pointer;
            result[i].bits = bits;
        }
    }
    return result;
}

} // namespace

int checkConstants(const Settings& s)
{
    if (skipped(s, true)) return kSkipped;
    Side toolkit{Headers::Toolkit, compiler32(s, Headers::Toolkit), {}, {}, false};
    Side ours{Headers::Ours, compiler32(s, Headers::Ours), {}, {}, false};
    if (!readMacros(s, toolkit) || !readMacros(s, ours))
    {
        std::printf("FAIL: cannot run %s\n", s.clang.c_str());
        return kFail;
    }

    // The walk goes over our macros: those of the same object-like form go to names, those of
    // another form count as differences, and those the toolkit lacks are listed for information
    // unless the C library defines them. A macro that only the toolkit has is not reported.
    std::vector<std::string> names, kindDiffers, onlyOurs;
    for (const auto& [name, def] : ours.macros)
    {
        auto t = toolkit.macros.find(name);
        if (t == toolkit.macros.end())
        {
            if (!ours.cLibrary.count(name)) onlyOurs.push_back(name);
        }
        else if (def.functionLike != t->second.functionLike)
        {
            kindDiffers.push_back(name);
        }
        else if (!def.functionLike)
        {
            names.push_back(name);
        }
    }
    // The two sides' probes are independent (their files are their own).
    auto toolkitValues =
        std::async(std::launch::async, [&] { return evaluate(s, toolkit, names); });
    // This side runs on the calling thread while the other works. Both only read names, and get()
    // waits for the other side before any value is compared.
    std::vector<Value> ov = evaluate(s, ours, names);
    std::vector<Value> tv = toolkitValues.get();

    size_t differ = 0, excepted = 0, counts[3] = {0, 0, 0};
    std::vector<std::string> unanswered;
    for (size_t i = 0; i < names.size(); ++i)
    {
        // The kind is the index into counts. A macro whose kinds differ is in none of them, so the
        // three may add up to less than names.size().
        if (tv[i].kind == ov[i].kind) ++counts[tv[i].kind];
        if (!tv[i].answered || !ov[i].answered) unanswered.push_back(names[i]);
    }
    std::printf("%zu object-like macros defined by both: %zu integers, %zu addresses and %zu texts "
                "on both sides\n",
                names.size(), counts[Value::Integer], counts[Value::Pointer], counts[Value::Text]);
    for (size_t i = 0; i < names.size(); ++i)
    {
        const Exception* exception = nullptr;
        for (const Exception& e : kExceptions)
            if (names[i] == e.name) exception = &e;
        // Equality is tested before the exception, so an exception that has become needless is
        // noted and not applied.
        if (tv[i] == ov[i])
        {
            if (exception)
                std::printf("  note: the exception for %s is no longer needed\n", exception->name);
            continue;
        }
        if (exception)
        {
            ++excepted;
            std::printf("  excepted %s: ours %s, toolkit %s (%s)\n", names[i].c_str(),
                        ov[i].show().c_str(), tv[i].show().c_str(), exception->reason);
            continue;
        }
        ++differ;
        std::printf("  DIFFERS %s: ours %s, toolkit %s\n", names[i].c_str(), ov[i].show().c_str(),
                    tv[i].show().c_str());
    }
    // These were kept out of names, since the name of a function-like macro without arguments does
    // not expand.
    for (const std::string& name : kindDiffers)
    {
        ++differ;
        std::printf("  DIFFERS %s: ours %s, toolkit %s\n", name.c_str(),
                    ours.macros[name].functionLike ? "function-like" : "object-like",
                    toolkit.macros[name].functionLike ? "function-like" : "object-like");
    }
    if (!onlyOurs.empty())
    {
        std::printf("  (for information: %zu macros only ours defines, beside the C library:",
                    onlyOurs.size());
        for (const std::string& name : onlyOurs)
            std::printf(" %s", name.c_str());
        std::printf(")\n");
    }
    // A probe that answered nothing would make every constant agree.
    if (!unanswered.empty())
    {
        std::printf("  no expansion came back for %zu macros, e.g. %s\n", unanswered.size(),
                    unanswered[0].c_str());
    }
    if (!names.empty() && counts[Value::Integer] == 0)
        std::printf("  no macro evaluated to an integer on both sides\n");
    // Differences alone do not decide: a header error, a missing expansion or a run without one
    // shared integer also fails, since agreement would then rest on incomplete results. Excepted
    // macros do not count against the run.
    bool failed = differ > 0 || toolkit.headerErrors || ours.headerErrors || !unanswered.empty() ||
                  (!names.empty() && counts[Value::Integer] == 0);
    if (!failed)
    {
        std::printf("PASS: %zu constants agree (%zu excepted)\n", names.size(), excepted);
        return kPass;
    }
    // names leaves out the macros of differing form, so they are added to give the total that
    // differ is counted from.
    std::printf("FAIL: %zu of %zu constants differ (%zu excepted)%s\n", differ,
                names.size() + kindDiffers.size(), excepted,
                toolkit.headerErrors || ours.headerErrors ? "; the headers have errors" : "");
    return kFail;
}
