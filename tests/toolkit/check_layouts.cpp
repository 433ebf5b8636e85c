// layouts.cpp compiled one way; its static_asserts do the checking, this
// reports them with the line they stand on and names the records that the
// compiled headers lack.
#include "checks.h"

#include "probe.h"
#include "run_tool.h"

#include <cstdio>
#include <map>
#include <filesystem>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

// A line "#ifndef QM_LACKS_X" names the record X. checkLayouts later defines that macro for a
// record the headers lack, which leaves out the part it guards. regex_match needs the whole line
// to fit, so a guard followed by a comment is not listed.
std::vector<std::string> layoutsRecords(const std::string& source)
{
    static const std::regex guard(R"(^#ifndef QM_LACKS_(\w+)\s*$)");
    std::vector<std::string> names;
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);)
    {
        std::smatch m;
        if (std::regex_match(line, m, guard)) names.push_back(m[1]);
    }
    return names;
}

namespace
{

std::string trim(const std::string& s)
{
    // A blank string has no first character to find and returns empty before e is used.
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

} // namespace

int checkLayouts(const Settings& s, const std::string& where)
{
    Compiler c;
    if (where == "toolkit" || where == "ours")
    {
        if (skipped(s, where == "toolkit")) return kSkipped;
        c = compiler32(s, where == "toolkit" ? Headers::Toolkit : Headers::Ours);
    }
    else if (where == "host")
    {
        c = compilerHost(s);
    }
    else
    {
        std::fprintf(stderr, "toolkit_check layouts: toolkit, ours or host, not %s\n",
                     where.c_str());
        return 2;
    }
    std::string layoutsPath = (fs::path(s.checks) / "layouts.cpp").string();
    std::string layouts = readFile(layoutsPath);
    std::vector<std::string> records = layoutsRecords(layouts);
    // Without a record there would be nothing to compare, and the run could pass.
    if (records.empty())
    {
        std::printf("FAIL: layouts.cpp lists no records\n");
        return kFail;
    }

    // Which records the headers declare at all.
    std::vector<std::string> lines;
    // One line per record in the same order, so an index in probe.failed is also an index into
    // records. sizeof fails for an undeclared name and for a type that is declared but not
    // defined.
    for (const std::string& r : records)
        lines.push_back("static_assert(sizeof(" + r + ") > 0);");
    ProbeRun probe = runProbe(s, c, "records", wholeApiPrologue(s), lines, ProbeOutput::None);
    if (!probe.started)
    {
        std::printf("FAIL: cannot run %s\n", c.program.c_str());
        return kFail;
    }
    // Each missing record becomes a define that switches off its checks, so it is reported once by
    // name and not as a row of follow-up errors.
    std::string lacks;
    std::vector<std::string> missing;
    for (size_t i : probe.failed)
    {
        missing.push_back(records[i]);
        lacks += "#define QM_LACKS_" + records[i] + " 1\n";
    }
    std::string lacksPath = (fs::path(s.work) / "lacks.h").string();
    // Written even when lacks is empty, since the command below includes the file in either case.
    writeFile(lacksPath, lacks);

    std::vector<std::string> argv{c.program};
    argv.insert(argv.end(), c.flags.begin(), c.flags.end());
    argv.insert(argv.end(),
                {"-fsyntax-only", "-include", lacksPath, "-x", "c++", "-std=c++20", layoutsPath});
    ToolRun run = runTool(argv);
    std::vector<Diagnostic> errors = parseErrors(run.err);

    // Line n of the compiler's messages is sourceLines[n - 1].
    std::vector<std::string> sourceLines;
    {
        std::istringstream in(layouts);
        for (std::string line; std::getline(in, line);)
            sourceLines.push_back(line);
    }
    std::printf("layouts.cpp compiled with %s headers for %s (%s)\n",
                where == "toolkit" ? "the toolkit's" : "our",
                where == "host" ? "the 64-bit host" : "i386", c.program.c_str());
    // Each error under the check of layouts.cpp it comes from, once per
    // check (a missing field makes g++ report twice), with the numbers
    // where a static_assert compared them; the headers' own errors as they
    // are.
    static const std::regex loc(R"(^(.*?):(\d+):)");
    static const std::regex check(R"(^\s*(SIZE_IS|FIELD_AT|WIDTH_IS|ORDER_IS)\()");
    // "24UL == 28UL" gives 24 and 28, reported as "is 24, should be 28": the measured number
    // stands on the left.
    static const std::regex numbers(R"((\d+)U?L*\)? == \(?(\d+)U?L*)");
    std::map<int, std::string> byCheck;
    std::vector<std::string> elsewhere;
    for (const Diagnostic& d : errors)
    {
        // 0 means that no check is found yet, since lines count from 1. The error and its notes
        // are searched in order, because an error raised inside a macro or a header may name the
        // check's line only in a note; the first match wins.
        int at = 0;
        std::vector<std::string> all{d.text};
        all.insert(all.end(), d.notes.begin(), d.notes.end());
        std::string compared;
        for (const std::string& t : all)
        {
            std::smatch m;
            if (compared.empty() && t.find("OS/2 layout") != std::string::npos)
            {
                // the numbers are in the message (clang) or a note (g++)
                for (const std::string& u : all)
                    if (std::regex_search(u, m, numbers) && compared.empty())
                        compared = "is " + std::string(m[1]) + ", should be " + std::string(m[2]);
            }
            if (at == 0 && std::regex_search(t, m, loc) &&
                fs::path(std::string(m[1])).filename() == "layouts.cpp")
            {
                int n = std::stoi(m[2]);
                // The line must hold one of the check macros; an error at another line of
                // layouts.cpp is listed with the other errors.
                if (n >= 1 && size_t(n) <= sourceLines.size() &&
                    std::regex_search(sourceLines[size_t(n) - 1], check))
                    at = n;
            }
        }
        std::string message = compared.empty() ? relativeTo(d.text, s.top) : compared;
        // The report prints the line number itself, so the location before "error: " is dropped.
        if (at != 0 && compared.empty() && d.text.find("error: ") != std::string::npos)
            message = d.text.substr(d.text.find("error: "));
        if (at == 0)
            elsewhere.push_back(message);
        else if (!byCheck.count(at))
            byCheck[at] = message;
    }
    for (const std::string& e : elsewhere)
        std::printf("  %s\n", e.c_str());
    for (const auto& [line, message] : byCheck)
        std::printf("  line %d: %s  %s\n", line, trim(sourceLines[size_t(line) - 1]).c_str(),
                    message.c_str());
    // A failure whose output gave no parsed errors would otherwise leave no reason in the report.
    if (run.exitCode != 0 && errors.empty())
        std::printf("  the compiler failed (exit %d):\n%s\n", run.exitCode, run.err.c_str());

    // A missing record has to fail the run on its own: its checks were switched off, so the
    // compile can succeed without it.
    bool failed = run.exitCode != 0 || !errors.empty() || !missing.empty();
    if (!missing.empty())
    {
        std::printf("  %s headers lack %zu of the %zu records:",
                    where == "toolkit" ? "the toolkit's" : "our", missing.size(), records.size());
        for (const std::string& m : missing)
            std::printf(" %s", m.c_str());
        std::printf("\n");
    }
    if (!failed)
    {
        std::printf("PASS: all %zu records have the OS/2 layout%s\n", records.size(),
                    where == "host" ? " under the 64-bit host rule" : "");
        return kPass;
    }
    std::printf("FAIL: %zu checks fail, %zu other errors; %zu of %zu records checked\n",
                byCheck.size(), elsewhere.size(), records.size() - missing.size(), records.size());
    return kFail;
}
