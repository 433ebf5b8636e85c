// A small text INI model shared by the layer's stand-ins that keep their
// state in files on the machine's drives (the multimedia configuration, the
// desktop's objects): [sections] of key=value lines, kept in file order.
// Every line read is kept as it stands, with its line end, comments, blank
// lines and odd lines included, so that a rewrite changes only the entries
// that were set or removed. Names compare without regard to case (letters
// A to Z only).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace os2host
{
struct FileHold;
}

namespace initext
{

struct Entry
{
    std::string key;   // empty: a line that is no entry (comment, blank, odd line)
    std::string value; // the value after '=' as it stands; the whole text of a keyless line
    std::string line;  // the line as read, line end included; empty once set anew
};
struct Section
{
    std::string name;
    std::string line; // the header as read; empty for a section added since
    std::vector<Entry> entries;
};
struct File
{
    std::vector<Entry> preamble; // lines before the first section
    std::vector<Section> sections;
    std::string eol = "\r\n"; // how new lines end: as the file's first line did
    // The file on the machine this was read from, kept from other writers
    // until this record goes (load and save).
    std::shared_ptr<os2host::FileHold> hold;
};

bool sameName(std::string_view a, std::string_view b);

// Parses text with LF or CR LF line ends; blanks around section names and
// keys go, values are kept as they stand after the '='.
File parse(std::string_view text);
// The lines read, as they were, with the new and changed ones in their
// places: a new entry after the last line of its section that is not
// blank, a new section at the end after a blank line. New lines end as the
// file's first line did (CR LF, as text files do on the machine, in a new
// file).
std::string format(const File& file);

Section* findSection(File& file, std::string_view name);
const Section* findSection(const File& file, std::string_view name);
// The section, added at the end when missing.
Section& section(File& file, std::string_view name);
void removeSection(File& file, std::string_view name);

const Entry* findEntry(const Section& s, std::string_view key);
std::string value(const Section& s, std::string_view key, std::string_view fallback = {});
// Gives the first entry of that key the value (its line stays as it was when
// the value is the same), or adds an entry after the section's last line
// that is not blank.
void set(Section& s, std::string_view key, std::string_view value);
// Removes every entry of that key.
void remove(Section& s, std::string_view key);

// True when a text can stand as a key (no '=', no line break, not empty
// after trimming, no leading '[') or as a value (no line break).
bool validKey(std::string_view key);
bool validValue(std::string_view value);

// A file on the machine (an OS/2 path), read as DosOpen and DosRead read
// files, and held from other writers of the machine until *file goes, so
// that no update in between is lost (one that waited too long fails). A
// file, or a folder on its way, that does not exist yet reads as an empty
// file; false when it cannot be read.
bool load(std::string_view os2path, File* file);
// Gives the file its new text as any file of the machine is written (the
// checks, budget and faults of DosOpen and DosWrite on its OS/2 name): a new
// file in the same folder, then renamed over the old one, whose owner, mode
// bits, ACLs and extended attributes it keeps; the folders on its way that
// are missing are made. False when it cannot be written; the old file is
// then as it was.
bool save(std::string_view os2path, const File& file);

} // namespace initext
