// Every record that both the toolkit's headers and the host layer's
// declare is one whose layout layouts.cpp checks.
#include "checks.h"

#include "api_ast.h"

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

int checkRecordsListed(const Settings& s)
{
    for (const std::string& why : {why32BitUnavailable(s), whyToolkitUnavailable(s)}) {
        if (!why.empty()) {
            std::printf("SKIPPED: %s\n", why.c_str());
            return kSkipped;
        }
    }
    ApiDeclarations toolkit = readDeclarations(s, Headers::Toolkit);
    ApiDeclarations ours = readDeclarations(s, Headers::Ours);
    if (!toolkit.ok || !ours.ok) {
        std::printf("FAIL: cannot read the declarations (%s)\n", s.clang.c_str());
        return kFail;
    }
    std::set<std::string> listed;
    static const std::regex guard(R"(^#ifndef QM_LACKS_(\w+)\s*$)");
    std::istringstream in(readFile((fs::path(s.checks) / "layouts.cpp").string()));
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, guard)) listed.insert(m[1]);
    }
    size_t both = 0;
    std::vector<std::string> unlisted;
    for (const std::string& r : ours.records) {
        if (!toolkit.records.count(r)) continue;
        ++both;
        if (!listed.count(r)) unlisted.push_back(r);
    }
    std::printf("%zu records declared by both, %zu listed in layouts.cpp\n", both, listed.size());
    if (unlisted.empty()) {
        std::printf("PASS: layouts.cpp checks every record both declare\n");
        return kPass;
    }
    std::printf("FAIL: layouts.cpp does not check %zu records that both declare:", unlisted.size());
    for (const std::string& r : unlisted) std::printf(" %s", r.c_str());
    std::printf("\n");
    return kFail;
}
