// Running the C preprocessor over a resource script.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace rc
{

struct PreprocessOptions
{
    std::string cc;                   // the C compiler that preprocesses
    std::vector<std::string> includes; // -I folders
    std::vector<std::string> defines;  // -D name[=value]
};

struct Preprocessed
{
    std::string text;                          // with line markers
    std::map<std::string, std::string> macros; // object-like macros: name -> body
};

// Runs `cc -E` (text with line markers) and `cc -E -dM` (macro definitions)
// with RC_INVOKED defined. The preprocessor's own messages go to stderr.
// False when either run fails.
bool preprocess(const PreprocessOptions& opt, const std::string& script, Preprocessed* out);

} // namespace rc
