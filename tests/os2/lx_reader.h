// A reader of OS/2 LX executables, as the checks of the OS/2 build need one:
// the header, the name tables and entry table, the imports with the kind of
// fixup that refers to each, and the resources with their bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace lx
{

// Module flags (bits 8-10: how the program uses the window system; 15-17:
// the kind of module).
constexpr uint32_t kWindowMask = 0x700;
constexpr uint32_t kWindowApi = 0x300;
constexpr uint32_t kModuleKindMask = 0x38000;
constexpr uint32_t kProgramModule = 0;

// Fixup source kinds (the low nibble of a fixup's source byte).
constexpr uint8_t kSourceByte = 0, kSourceSelector16 = 2, kSourcePointer1616 = 3, kSourceOffset16 = 5,
                  kSourcePointer1632 = 6, kSourceOffset32 = 7, kSourceRelative32 = 8;

struct Import
{
    std::string module; // as the import module name table spells it
    uint32_t ordinal = 0;
    std::string name; // imports by name; empty for ordinals
    uint8_t source = 0; // the fixup source kind of the reference
    // A reference from 16-bit code or to a 16-bit entry point (selector,
    // 16:16 pointer or 16-bit offset), as opposed to a 32-bit one.
    bool sixteenBit() const
    {
        return source == kSourceSelector16 || source == kSourcePointer1616 || source == kSourceOffset16;
    }
    bool operator<(const Import& o) const
    {
        return std::tie(module, ordinal, name, source) < std::tie(o.module, o.ordinal, o.name, o.source);
    }
};

struct Resource
{
    uint16_t type = 0, id = 0;
    std::string bytes;
};

struct Export
{
    std::string name;
    uint16_t ordinal = 0;
    bool resident = false;
    bool inEntryTable = false; // the ordinal has a live entry point
};

struct Module
{
    uint16_t cpu = 0; // 1 = 286, 2 = 386, 3 = 486
    uint16_t os = 0;  // 1 = OS/2
    uint32_t flags = 0;
    std::string name; // the resident name table's first entry
    std::string description; // the non-resident name table's first entry
    std::vector<Export> exports;
    std::vector<std::string> importModules;
    std::vector<Import> imports; // one per distinct module, ordinal/name and source kind
    std::vector<Resource> resources;

    const Resource* resource(uint16_t type, uint16_t id) const;
    // The string of an RT_STRING bundle (16 strings per bundle, bundle id
    // = string id / 16 + 1); nullopt when it is not there.
    std::optional<std::string> string(uint16_t id) const;
};

// Reads an LX file (with its DOS stub). False and a reason when it is not
// one or does not hold together.
bool read(const std::string& bytes, Module* out, std::string* why);

} // namespace lx
