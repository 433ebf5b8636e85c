/*
 * Builds a source file from a prologue and a list of test lines, runs the compiler on it and sorts
 * the errors by where they fall. Errors in the test lines become indices in `failed`; the others,
 * such as those in the prologue's headers, go to `outsideLines`, which reportHeaderErrors prints.
 * The prologue functions return text for runProbe to put first.
 */
#include "probe.h"

#include "run_tool.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

constexpr const char* kProbeFile = "qm-probe";

std::string probeText(const std::string& prologue, const std::vector<std::string>& lines)
{
    std::string text = prologue;
    text += "\n#line 1 \"";
    text += kProbeFile;
    text += "\"\n";
    for (const std::string& line : lines)
    {
        text += line;
        text += '\n';
    }
    return text;
}

} // namespace

ProbeRun runProbe(const Settings& s, const Compiler& c, const std::string& name,
                  const std::string& prologue, const std::vector<std::string>& lines,
                  ProbeOutput output)
{
    ProbeRun probe;
    std::string source = (fs::path(s.work) / (name + ".cpp")).string();
    writeFile(source, probeText(prologue, lines));

    std::vector<std::string> argv{c.program};
    argv.insert(argv.end(), c.flags.begin(), c.flags.end());
    switch (output)
    {
    case ProbeOutput::None:
        argv.push_back("-fsyntax-only");
        break;
    case ProbeOutput::Preprocessed:
        argv.insert(argv.end(), {"-E", "-P"});
        break;
    case ProbeOutput::Macros:
        argv.insert(argv.end(), {"-E", "-dM"});
        break;
    case ProbeOutput::Printed:
        // -Xclang hands only the one argument after it to the frontend, so it is repeated.
        argv.insert(argv.end(), {"-fsyntax-only", "-w", "-Xclang", "-ast-print", "-Xclang",
                                 "-ast-dump-filter=qm_probe_"});
        break;
    case ProbeOutput::Declarations:
        argv.insert(argv.end(), {"-fsyntax-only", "-w", "-Xclang", "-ast-dump=json", "-Xclang",
                                 "-ast-dump-filter=qm_probe_"});
        break;
    case ProbeOutput::WholeAst:
        argv.insert(argv.end(), {"-fsyntax-only", "-w", "-Xclang", "-ast-dump=json"});
        break;
    }
    // -x affects only the inputs after it, so it must precede the source.
    argv.insert(argv.end(), {"-x", "c++", "-std=c++20", source});
    ToolRun run = runTool(argv);
    // A positive exit code goes on: lines that fail to compile are an expected answer.
    if (run.exitCode < 0) return probe;
    probe.started = true;
    probe.output = std::move(run.out);
    for (const Diagnostic& d : parseErrors(run.err))
    {
        if (d.file == kProbeFile && d.line >= 1 && size_t(d.line) <= lines.size())
            probe.failed.insert(size_t(d.line) - 1);
        else
            probe.outsideLines.push_back(d);
    }
    return probe;
}

std::string wholeApiPrologue(const Settings& s)
{
    return "#include \"" + (fs::path(s.checks) / "whole_api.h").string() + "\"\n";
}

bool reportHeaderErrors(const Settings& s, Headers h, const ProbeRun& probe)
{
    if (probe.outsideLines.empty()) return false;
    std::printf("%s headers do not compile for i386 (%zu errors):\n",
                h == Headers::Toolkit ? "The toolkit's" : "Our", probe.outsideLines.size());
    for (const Diagnostic& d : probe.outsideLines)
        std::printf("    %s\n", relativeTo(d.text, s.top).c_str());
    return true;
}

std::string cLibraryPrologue()
{
    return "#include <stdarg.h>\n#include <stddef.h>\n#include <stdint.h>\n#include <stdio.h>\n"
           "#include <stdlib.h>\n#include <string.h>\n";
}
