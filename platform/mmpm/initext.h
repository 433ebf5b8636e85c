// A small text INI model shared by the layer's stand-ins that keep their
// state in files on the machine's drives (the multimedia configuration, the
// desktop's objects): [sections] of key=value lines, kept in file order.
// Lines that are neither are kept as they stand, so that a rewrite loses
// nothing. Names compare without regard to case (letters A to Z only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace initext
{

struct Entry
{
    std::string key;   // empty: a line kept as it stands (value)
    std::string value;
};
struct Section
{
    std::string name;
    std::vector<Entry> entries;
};
struct File
{
    std::vector<Entry> preamble; // lines before the first section
    std::vector<Section> sections;
};

bool sameName(std::string_view a, std::string_view b);

// Parses text with LF or CR LF line ends; blanks around section names and
// keys go, values are kept as they stand after the '='.
File parse(std::string_view text);
// Lines end in CR LF, as text files do on the machine.
std::string format(const File& file);

Section* findSection(File& file, std::string_view name);
const Section* findSection(const File& file, std::string_view name);
// The section, added at the end when missing.
Section& section(File& file, std::string_view name);
void removeSection(File& file, std::string_view name);

const Entry* findEntry(const Section& s, std::string_view key);
std::string value(const Section& s, std::string_view key, std::string_view fallback = {});
// Replaces the first entry of that key or adds one at the end.
void set(Section& s, std::string_view key, std::string_view value);
// Removes every entry of that key.
void remove(Section& s, std::string_view key);

// True when a text can stand as a key (no '=', no line break, not empty
// after trimming, no leading '[') or as a value (no line break).
bool validKey(std::string_view key);
bool validValue(std::string_view value);

// A file on the machine (an OS/2 path). A file, or a folder on its way,
// that does not exist yet reads as an empty file; false when it cannot be
// read.
bool load(std::string_view os2path, File* file);
// Writes the whole file anew (new file, then rename), making the folders on
// its way that are missing. False when it cannot be written.
bool save(std::string_view os2path, const File& file);

} // namespace initext
