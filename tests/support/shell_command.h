// The output of a shell command, for tests that run host tools.
#pragma once

#include <cstdio>
#include <string>

namespace qmtest
{

// Its standard output; *status gets what pclose returns.
inline std::string runCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int st = pclose(p);
    if (status)
        *status = st;
    return out;
}

} // namespace qmtest
