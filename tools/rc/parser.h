// Statements of a resource script -> the resources they define.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "preprocess.h"

namespace rc
{

struct ResourceSet
{
    // (type, id) -> bytes in their compiled form (resources.h)
    std::map<std::pair<uint32_t, uint32_t>, std::string> entries;
    // Every file the result depends on: scripts, headers, binary files.
    std::set<std::string> dependencies;
};

// Preprocesses `script` and adds its resources (and those of the files it
// rcincludes) to `out`. Throws Error for a script error; returns false when
// the preprocessor failed (it has printed why).
bool compileScript(const PreprocessOptions& opt, const std::string& script, ResourceSet* out);
// The same on a script that has been preprocessed already (`pp`, with its
// line markers and macros); `script` names it for messages and file look-ups.
bool compilePreprocessed(const PreprocessOptions& opt, Preprocessed pp, const std::string& script,
                         ResourceSet* out);

} // namespace rc
