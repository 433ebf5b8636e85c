#include "machine_setup.h"

#include "text.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace setuprun
{
namespace
{
// A line of a machine file without its comment, as the host layer reads it:
// '#' starts a comment line, ';' a comment at the start or after a blank
// (so that a list such as "C:\OS2\DLL;C:\MMOS2\DLL" keeps its separators).
std::string withoutComment(const std::string& line)
{
    std::string t = trim(line);
    if (!t.empty() && t[0] == '#') return {};
    for (size_t i = 0; i < line.size(); i++)
        if (line[i] == ';' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return trim(line.substr(0, i));
    return t;
}

// The drive of a [drives] key ("C" or "C:"), 0 for A:, or -1.
int driveOf(std::string key)
{
    if (key.size() == 2 && key[1] == ':') key.resize(1);
    if (key.size() != 1 || !std::isalpha((unsigned char)key[0])) return -1;
    return std::toupper((unsigned char)key[0]) - 'A';
}
} // namespace

// An XDG_DATA_HOME that is not absolute is ignored, and without HOME the
// user's home folder comes from the password database.
std::string defaultCDrive()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quillmate/C";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    else
        home = "/tmp";
    return home + "/.local/share/quillmate/C";
}

bool machineFrom(const std::string& path, const std::string& disk, const std::string& outDir, MachineSetup* m,
                 std::string* error)
{
    std::ifstream in(path);
    if (!in)
    {
        *error = "machine file " + path + ": cannot be read";
        return false;
    }
    m->userFile = fs::absolute(path).lexically_normal().string();
    fs::path base = fs::path(m->userFile).parent_path();
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::string section;
    for (std::string& line : lines)
    {
        std::string l = withoutComment(line);
        if (l.size() > 1 && l.front() == '[' && l.back() == ']')
        {
            section = trim(l.substr(1, l.size() - 2));
            for (char& c : section) c = (char)std::tolower((unsigned char)c);
            continue;
        }
        size_t eq = l.find('=');
        if (section != "drives" || eq == std::string::npos) continue;
        std::string key = trim(l.substr(0, eq)), value = trim(l.substr(eq + 1));
        int drive = driveOf(key);
        if (drive < 0) continue;
        fs::path folder = fs::path(value).is_absolute() ? fs::path(value) : base / value;
        m->drives.folder[drive] = folder.lexically_normal().string();
        // The copy lies elsewhere: its folders are absolute.
        line = key + " = " + m->drives.folder[drive];
    }
    if (!m->drives.folder[0].empty())
    {
        m->file = m->userFile;
        return true;
    }
    // Drive A: comes after the user's lines, in a [drives] section of its
    // own, so that every line keeps its number.
    m->drives.folder[0] = disk;
    m->file = outDir + "/machine.ini";
    std::ofstream out(m->file, std::ios::trunc);
    for (const std::string& l : lines) out << l << "\n";
    out << "; " << m->userFile << " with the sample disk as drive A:, written by the run command\n";
    out << "[drives]\nA = " << disk << "\n";
    if (!out)
    {
        *error = "cannot write " + m->file;
        return false;
    }
    return true;
}

} // namespace setuprun
