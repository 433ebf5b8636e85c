// Probes: lines of C++ compiled after a prologue (the API's headers), each
// line on its own, so that a line that does not compile marks only that
// line. The checks ask what a name is on each side this way; the answers
// come from clang's dump of the probe's declarations (their names start
// with qm_probe_), which clang writes even where the headers have errors.
#pragma once

#include "compile_env.h"

#include <set>
#include <string>
#include <vector>

struct ProbeRun
{
    bool started = false;                 // the compiler ran
    std::set<size_t> failed;              // indices of the lines that did not compile
    std::vector<Diagnostic> outsideLines; // errors elsewhere (in the prologue's headers)
    std::string output;                   // what the compiler printed on standard output
};

enum class ProbeOutput
{
    None,         // only which lines compile
    Preprocessed, // the preprocessed text (-E -P)
    Macros,       // the macros defined at the end (-E -dM)
    Printed,      // the qm_probe_ declarations printed as C++ (-ast-print)
    Declarations, // the JSON dump of the qm_probe_ declarations
    WholeAst,     // the JSON dump of everything
};

// `name` names the scratch source in the work folder.
ProbeRun runProbe(const Settings& s, const Compiler& c, const std::string& name,
                  const std::string& prologue, const std::vector<std::string>& lines,
                  ProbeOutput output);

// The prologue that includes the whole API (whole_api.h).
std::string wholeApiPrologue(const Settings& s);

// Prints the errors of the headers themselves, once per check; true if any.
bool reportHeaderErrors(const Settings& s, Headers h, const ProbeRun& probe);

// A prologue of only the C headers that the programs use: what it declares
// is the C library's, not the API's.
std::string cLibraryPrologue();
