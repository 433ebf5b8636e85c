// Every record that both the toolkit's headers and the host layer's
// declare is one whose layout layouts.cpp checks.
#include "checks.h"

#include "api_ast.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

// Walks the host layer's records, keeps those the toolkit declares too, and looks each one up
// among the record names that layoutsRecords reads from the text of layouts.cpp. Records that only
// one side declares are not counted.
int checkRecordsListed(const Settings& s)
{
    if (skipped(s, true)) return kSkipped;
    ApiDeclarations toolkit, ours;
    if (!readBoth(s, toolkit, ours)) return kFail;
    std::vector<std::string> inLayouts =
        layoutsRecords(readFile((fs::path(s.checks) / "layouts.cpp").string()));
    std::set<std::string> listed(inLayouts.begin(), inLayouts.end());
    size_t both = 0;
    std::vector<std::string> unlisted;
    for (const std::string& r : ours.records)
    {
        if (!toolkit.records.count(r)) continue;
        ++both;
        if (!listed.count(r)) unlisted.push_back(r);
    }
    // The second number counts the distinct records in layouts.cpp, whether or not both sides
    // declare them, so it can exceed the first.
    std::printf("%zu records declared by both, %zu listed in layouts.cpp\n", both, listed.size());
    // With no common record the unlisted list is empty too, and the test below would report PASS.
    if (both == 0)
    {
        std::printf("FAIL: no record read from the declarations\n");
        return kFail;
    }
    if (unlisted.empty())
    {
        std::printf("PASS: layouts.cpp checks every record both declare\n");
        return kPass;
    }
    std::printf("FAIL: layouts.cpp does not check %zu records that both declare:", unlisted.size());
    for (const std::string& r : unlisted)
        std::printf(" %s", r.c_str());
    std::printf("\n");
    return kFail;
}
