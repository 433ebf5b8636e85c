// Text INI model: see initext.h.
#include "initext.h"

#include "host.h"

namespace initext
{
namespace
{
std::string_view trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

char fold(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }
} // namespace

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

File parse(std::string_view text)
{
    File f;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        pos = eol == std::string_view::npos ? text.size() : eol + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view t = trim(line);
        std::vector<Entry>& into = f.sections.empty() ? f.preamble : f.sections.back().entries;
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            f.sections.push_back(Section{std::string(trim(t.substr(1, t.size() - 2))), {}});
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || trim(line.substr(0, eq)).empty() || t[0] == ';') {
            if (!t.empty())
                into.push_back(Entry{"", std::string(line)});
            continue;
        }
        // Values are kept byte for byte: blanks can matter to their owners.
        into.push_back(Entry{std::string(trim(line.substr(0, eq))), std::string(line.substr(eq + 1))});
    }
    return f;
}

namespace
{
void formatEntries(const std::vector<Entry>& entries, std::string* out)
{
    for (const Entry& e : entries) {
        if (e.key.empty())
            *out += e.value;
        else
            *out += e.key + "=" + e.value;
        *out += "\r\n";
    }
}
} // namespace

std::string format(const File& file)
{
    std::string out;
    formatEntries(file.preamble, &out);
    for (size_t i = 0; i < file.sections.size(); ++i) {
        if (i > 0 || !file.preamble.empty())
            out += "\r\n";
        out += "[" + file.sections[i].name + "]\r\n";
        formatEntries(file.sections[i].entries, &out);
    }
    return out;
}

Section* findSection(File& file, std::string_view name)
{
    for (Section& s : file.sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const Section* findSection(const File& file, std::string_view name)
{
    return findSection(const_cast<File&>(file), name);
}

Section& section(File& file, std::string_view name)
{
    if (Section* s = findSection(file, name))
        return *s;
    file.sections.push_back(Section{std::string(name), {}});
    return file.sections.back();
}

void removeSection(File& file, std::string_view name)
{
    // The name may be one of the sections' own: keep it through the erasing.
    const std::string wanted(name);
    for (size_t i = 0; i < file.sections.size();)
        if (sameName(file.sections[i].name, wanted))
            file.sections.erase(file.sections.begin() + (long)i);
        else
            ++i;
}

const Entry* findEntry(const Section& s, std::string_view key)
{
    for (const Entry& e : s.entries)
        if (!e.key.empty() && sameName(e.key, key))
            return &e;
    return nullptr;
}

std::string value(const Section& s, std::string_view key, std::string_view fallback)
{
    const Entry* e = findEntry(s, key);
    return e ? e->value : std::string(fallback);
}

void set(Section& s, std::string_view key, std::string_view v)
{
    for (Entry& e : s.entries)
        if (!e.key.empty() && sameName(e.key, key)) {
            e.value = std::string(v);
            return;
        }
    s.entries.push_back(Entry{std::string(key), std::string(v)});
}

void remove(Section& s, std::string_view key)
{
    const std::string wanted(key);
    for (size_t i = 0; i < s.entries.size();)
        if (!s.entries[i].key.empty() && sameName(s.entries[i].key, wanted))
            s.entries.erase(s.entries.begin() + (long)i);
        else
            ++i;
}

bool load(std::string_view os2path, File* file)
{
    os2host::ResolvedPath r;
    APIRET rc = os2host::resolvePath(os2path, &r);
    if (rc == ERROR_PATH_NOT_FOUND || (rc == NO_ERROR && !r.exists)) {
        *file = File();
        return true;
    }
    std::string text;
    if (rc != NO_ERROR || r.isDir || !os2host::readWholeFile(os2path, &text))
        return false;
    *file = parse(text);
    return true;
}

bool save(std::string_view os2path, const File& file)
{
    // Each folder from the root down ("C:\A", "C:\A\B"), the file's own excepted.
    for (size_t cut = os2path.find('\\', 3); cut != std::string_view::npos; cut = os2path.find('\\', cut + 1)) {
        std::string dir(os2path.substr(0, cut));
        os2host::ResolvedPath r;
        if (os2host::resolvePath(dir, &r) != NO_ERROR)
            return false;
        if (!r.exists && DosCreateDir(dir.c_str(), nullptr) != NO_ERROR)
            return false;
    }
    return os2host::writeWholeFile(os2path, format(file)) == NO_ERROR;
}

bool validValue(std::string_view v) { return v.find_first_of("\r\n") == std::string_view::npos; }

bool validKey(std::string_view key)
{
    std::string_view t = trim(key);
    return !t.empty() && t.size() == key.size() && validValue(key) && key.find('=') == std::string_view::npos &&
           key[0] != '[' && key[0] != ';';
}

} // namespace initext
