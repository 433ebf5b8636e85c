// The user's input script: each line is used once, by whichever process of
// the run asks first for its target. Which lines are used is kept in a
// locked file of the run's state, one byte per line.
#include <cctype>
#include <unistd.h>

#include "core_internal.h"

namespace os2host
{
namespace
{
std::string normalTarget(std::string_view t)
{
    std::string out;
    for (char c : core::trim(t))
    {
        if (c == ' ' || c == '\t')
        {
            if (!out.empty() && out.back() != ' ') out += ' ';
        }
        else
            out += (char)std::tolower((unsigned char)c);
    }
    return out;
}

// The script's lines, by their number (0-based); lines that address nobody
// are kept as empty entries so that the numbering stays that of the file.
const std::vector<InputLine>& script()
{
    static const std::vector<InputLine>& lines = *[]
    {
        std::string text;
        const std::string& file = settings().input;
        if (file.empty() || !core::hostReadFile(file, &text)) return new std::vector<InputLine>;
        return new std::vector<InputLine>(parseInputScript(text));
    }();
    return lines;
}
} // namespace

std::vector<InputLine> parseInputScript(std::string_view text)
{
    std::vector<InputLine> out;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = core::trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        InputLine sl;
        size_t colon = line.find(':');
        if (!line.empty() && line[0] != '#' && colon != std::string_view::npos)
        {
            sl.target = normalTarget(line.substr(0, colon));
            sl.actions = std::string(core::trim(line.substr(colon + 1)));
        }
        out.push_back(std::move(sl));
    }
    return out;
}

bool takeInputLine(std::string_view target, std::string* actions)
{
    const std::vector<InputLine>& lines = script();
    if (lines.empty()) return false;
    std::string want = normalTarget(target);
    char key[32];
    std::snprintf(key, sizeof key, "/input-%016llx",
                  (unsigned long long)core::hash64(settings().input));
    bool found = false;
    core::withLockedFile(runStateDir() + key,
                         [&](int fd)
                         {
                             std::string used(lines.size(), '\0');
                             (void)!::pread(fd, used.data(), used.size(), 0);
                             for (size_t i = 0; i < lines.size(); ++i)
                             {
                                 if (used[i] || lines[i].target.empty() || lines[i].target != want)
                                     continue;
                                 char one = 1;
                                 if (::pwrite(fd, &one, 1, (off_t)i) != 1) return;
                                 if (actions) *actions = lines[i].actions;
                                 found = true;
                                 return;
                             }
                         });
    return found;
}

} // namespace os2host
