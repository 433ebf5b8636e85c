// Text INI model: see initext.h.
#include "initext.h"

#include "dos_host.h"
#include "host.h"

namespace initext
{
namespace
{
// Strips only spaces and tabs, so line ends must be taken off first. The result is a view into `s`
// and lives no longer than its text.
std::string_view trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// Works on the character codes alone, so the host's locale has no say in which names match.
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
        // `next` lies past the LF, so `raw` holds the line with its end; a last line without LF
        // runs to the end of the text.
        size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
        std::string_view raw = text.substr(pos, next - pos);
        std::string_view line = raw;
        if (!line.empty() && line.back() == '\n')
            line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // What `line` lost from `raw` is the line end: "a=1\r\n" leaves "\r\n". A text without any
        // LF keeps the default.
        if (pos == 0 && eol != std::string_view::npos)
            f.eol = std::string(raw.substr(line.size()));
        pos = next;
        std::string_view t = trim(line);
        // Chosen anew for each line, because adding a section below can move the sections and
        // leave this reference dangling.
        std::vector<Entry>& into = f.sections.empty() ? f.preamble : f.sections.back().entries;
        // The length test keeps a lone "[" from serving as both brackets; "[]" is a section with
        // an empty name.
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            f.sections.push_back(Section{std::string(trim(t.substr(1, t.size() - 2))), std::string(raw), {}});
            continue;
        }
        size_t eq = line.find('=');
        // The order matters: a non-empty key part means `t` is not empty, so `t[0]` can be read.
        // "=x" and ";a=b" are both kept as keyless lines.
        if (eq == std::string_view::npos || trim(line.substr(0, eq)).empty() || t[0] == ';') {
            into.push_back(Entry{"", std::string(line), std::string(raw)});
            continue;
        }
        // Values are kept byte for byte: blanks can matter to their owners.
        into.push_back(
            Entry{std::string(trim(line.substr(0, eq))), std::string(line.substr(eq + 1)), std::string(raw)});
    }
    return f;
}

namespace
{
bool blank(const Entry& e) { return e.key.empty() && trim(e.value).empty(); }

// Appends one line; a line read without a line end (the file's last) gets
// one before anything follows it.
void emit(std::string* out, std::string_view line, const std::string& eol)
{
    if (!out->empty() && out->back() != '\n')
        *out += eol;
    *out += line;
}

void formatEntries(const std::vector<Entry>& entries, const std::string& eol, std::string* out)
{
    for (const Entry& e : entries) {
        // An empty `line` marks an entry made or changed by set(), which is written anew from key
        // and value.
        if (!e.line.empty())
            emit(out, e.line, eol);
        else
            emit(out, (e.key.empty() ? e.value : e.key + "=" + e.value) + eol, eol);
    }
}

bool endsWithBlankLine(const std::string& out)
{
    // True after "\n\n" or "\n\r\n". A lone "\r\n" does not count, nor does a last line holding
    // blanks.
    return out.size() >= 2 && out.back() == '\n' &&
           (out[out.size() - 2] == '\n' || (out[out.size() - 2] == '\r' && out.size() >= 3 && out[out.size() - 3] == '\n'));
}
} // namespace

std::string format(const File& file)
{
    std::string out;
    formatEntries(file.preamble, file.eol, &out);
    for (const Section& s : file.sections) {
        if (!s.line.empty())
            emit(&out, s.line, file.eol);
        else {
            // A new section stands apart from what comes before it.
            if (!out.empty() && !endsWithBlankLine(out))
                emit(&out, file.eol, file.eol);
            emit(&out, "[" + s.name + "]" + file.eol, file.eol);
        }
        formatEntries(s.entries, file.eol, &out);
    }
    return out;
}

Section* findSection(File& file, std::string_view name)
{
    // With duplicate names the first section wins. The pointer goes stale once sections are added
    // or removed.
    for (Section& s : file.sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const Section* findSection(const File& file, std::string_view name)
{
    // The cast is sound because the other overload only reads the file.
    return findSection(const_cast<File&>(file), name);
}

Section& section(File& file, std::string_view name)
{
    if (Section* s = findSection(file, name))
        return *s;
    // The empty `line` makes format() write a header from the name.
    file.sections.push_back(Section{std::string(name), "", {}});
    return file.sections.back();
}

void removeSection(File& file, std::string_view name)
{
    // The name may be one of the sections' own: keep it through the erasing.
    const std::string wanted(name);
    // After an erase the next section sits at `i`, so the index stays.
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

// Only the first of duplicate keys changes, the one findEntry() returns. "Key = 1" holds the value
// " 1", so setting "1" counts as a change and the line becomes "Key=1". Key and value are not
// checked here; see validKey() and validValue().
void set(Section& s, std::string_view key, std::string_view v)
{
    for (Entry& e : s.entries)
        if (!e.key.empty() && sameName(e.key, key)) {
            if (e.value != v) {
                e.value = std::string(v);
                e.line.clear();
            }
            return;
        }
    // Steps back over trailing blank lines: with entries a, b, blank, `at` goes from 3 to 2 and
    // the new entry lands after b.
    size_t at = s.entries.size();
    while (at > 0 && blank(s.entries[at - 1]))
        --at;
    s.entries.insert(s.entries.begin() + (long)at, Entry{std::string(key), std::string(v), ""});
}

void remove(Section& s, std::string_view key)
{
    // A copy, since `key` may view an entry's own key, which erasing moves or destroys.
    const std::string wanted(key);
    for (size_t i = 0; i < s.entries.size();)
        if (!s.entries[i].key.empty() && sameName(s.entries[i].key, wanted))
            s.entries.erase(s.entries.begin() + (long)i);
        else
            ++i;
}

bool load(std::string_view os2path, File* file)
{
    std::string text;
    std::shared_ptr<os2host::FileHold> hold;
    APIRET rc = os2host::readFileForUpdate(os2path, &text, &hold);
    if (rc != NO_ERROR && rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND)
        return false;
    *file = rc == NO_ERROR ? parse(text) : File();
    // Must follow the assignment above, which replaces the whole record, `hold` included.
    file->hold = std::move(hold);
    return true;
}

// The search starts at index 3 to skip the root, so the path must begin like "C:\". Folders made
// here stay even if the write then fails.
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
    return os2host::replaceFile(os2path, format(file), file.hold.get()) == NO_ERROR;
}

bool validValue(std::string_view v) { return v.find_first_of("\r\n") == std::string_view::npos; }

bool validKey(std::string_view key)
{
    // Outer blanks are refused because parse() would trim them and the key would read back
    // differently. The emptiness test comes first so that `key[0]` exists.
    std::string_view t = trim(key);
    return !t.empty() && t.size() == key.size() && validValue(key) && key.find('=') == std::string_view::npos &&
           key[0] != '[' && key[0] != ';';
}

} // namespace initext
