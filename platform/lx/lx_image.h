// An LX executable read into records: header, objects with their page
// contents, fixups, imports, entry points and resources. Reading checks
// every offset against the file, so a damaged or hostile file is refused
// with a reason instead of read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lx
{

// Object flags.
constexpr uint32_t kObjReadable = 0x0001;
constexpr uint32_t kObjWritable = 0x0002;
constexpr uint32_t kObjExecutable = 0x0004;
constexpr uint32_t kObjResource = 0x0008;
constexpr uint32_t kObjBig = 0x2000; // 32-bit code or data

// Module flags.
constexpr uint32_t kModLibrary = 0x8000;
constexpr uint32_t kModTypeMask = 0x0700;
constexpr uint32_t kModWindowApi = 0x0300; // a Presentation Manager program
constexpr uint32_t kModLinkError = 0x2000;

// Fixup source types (low nibble of the source byte).
enum SourceType : uint8_t
{
    kSrcByte = 0x00,
    kSrcSelector16 = 0x02,
    kSrcPointer1616 = 0x03,
    kSrcOffset16 = 0x05,
    kSrcPointer1632 = 0x06,
    kSrcOffset32 = 0x07,
    kSrcRelative32 = 0x08,
};

enum TargetKind : uint8_t
{
    kTargetInternal = 0,
    kTargetImportOrdinal = 1,
    kTargetImportName = 2,
    kTargetEntry = 3,
};

struct Object
{
    uint32_t size = 0;  // virtual size
    uint32_t base = 0;  // relocation base address
    uint32_t flags = 0;
    uint32_t span = 0;          // what the object takes in memory: `size`, or its pages, in whole pages
    std::vector<uint8_t> bytes; // the contents of its pages in the file; the rest of `span` is zero
};

struct Fixup
{
    uint8_t source = 0;     // SourceType
    TargetKind kind = kTargetInternal;
    uint32_t object = 0;    // the page's object (0-based)
    int32_t offset = 0;     // of the source in that object (a page may reach back into the previous)
    // Internal: the target object (1-based) and offset. Imports: the module
    // (1-based index into importModules) and the ordinal, or the name.
    // Entry: the entry ordinal in `targetObject`.
    uint32_t targetObject = 0;
    uint32_t targetOffset = 0;
    std::string importName;
    int32_t additive = 0;
};

struct Entry
{
    uint32_t ordinal = 0;
    uint32_t object = 0; // 1-based; 0 for a forwarder
    uint32_t offset = 0;
    bool bits32 = true;
};

struct ResourceEntry
{
    uint16_t type = 0;
    uint16_t id = 0;
    uint32_t size = 0;
    uint32_t object = 0; // 1-based
    uint32_t offset = 0; // in that object
};

struct Image
{
    uint32_t flags = 0;
    uint32_t entryObject = 0, entryOffset = 0; // 1-based object of EIP
    uint32_t stackObject = 0, stackOffset = 0; // 1-based object of ESP
    uint32_t autoDataObject = 0;
    uint32_t stackSize = 0;
    std::string moduleName; // first entry of the resident names
    std::vector<Object> objects;
    std::vector<Fixup> fixups;
    std::vector<std::string> importModules;
    std::vector<Entry> entries;
    std::vector<ResourceEntry> resources;
    // Exported names (resident and non-resident name tables) and their ordinals.
    std::vector<std::pair<std::string, uint32_t>> names;

    bool isLibrary() const { return (flags & kModLibrary) != 0; }
    const Entry* entry(uint32_t ordinal) const;
};

constexpr uint32_t kPageSize = 4096;

// True when the file is an LX executable (bare or behind a DOS stub).
bool isLx(const uint8_t* data, size_t size);

// Reads the whole file. False with *error saying what is wrong.
bool readImage(const uint8_t* data, size_t size, Image* out, std::string* error);

} // namespace lx
