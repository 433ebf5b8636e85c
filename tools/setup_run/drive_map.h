// The host folders of a machine's drives, to show where an OS/2 path lies.
#pragma once

#include <string>

namespace setuprun
{

struct DriveMap
{
    std::string folder[26]; // A: .. Z:, empty when absent
    // The host path of an OS/2 path on a present drive ("C:\A\B" ->
    // "<C folder>/A/B"), or empty.
    std::string hostOf(const std::string& os2) const
    {
        if (os2.size() < 2 || os2[1] != ':') return {};
        char d = (char)(os2[0] & ~0x20);
        if (d < 'A' || d > 'Z' || folder[d - 'A'].empty()) return {};
        std::string rest = os2.substr(2);
        for (char& c : rest)
            if (c == '\\') c = '/';
        if (!rest.empty() && rest[0] != '/') rest = "/" + rest;
        return folder[d - 'A'] + rest;
    }
};

} // namespace setuprun
