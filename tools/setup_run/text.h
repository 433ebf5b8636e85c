// Small text helpers of the run command.
#pragma once

#include <string>

namespace setuprun
{

// Every WHAT in TEXT replaced by WITH; the search goes on after each
// replacement, so WITH may hold WHAT.
inline std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = 0; !what.empty() && (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
    return text;
}

inline std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace setuprun
