/*
 * Looks for host programs on PATH and reports the first one missing with its package, or empty
 * text when all are found.
 */
#include "test_tools.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace qmtest
{

bool onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    // The <= also visits the empty entry after a final colon.
    for (size_t start = 0; start <= p.size();)
    {
        size_t end = p.find(':', start);
        if (end == std::string::npos)
            end = p.size();
        // An empty entry means the current directory, as in "/bin::/usr/bin".
        std::string dir = end > start ? p.substr(start, end - start) : ".";
        if (access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string missingPrograms(const std::vector<std::pair<std::string, std::string>>& programs)
{
    for (const auto& [name, package] : programs)
        if (!onPath(name))
            return name + " is not installed (" + package + ")";
    return {};
}

bool everyToolRequired()
{
    const char* v = std::getenv("QM_REQUIRE_ALL_ORACLES");
    return v && std::strcmp(v, "1") == 0;
}

} // namespace qmtest
