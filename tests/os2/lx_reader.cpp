/*
 * Turns the bytes of an OS/2 LX executable into a Module with its names, exports, imports and
 * resources. read() locates the header, takes the table offsets from it and then walks the name,
 * entry, import, fixup and resource tables; the import module names have to come before the fixup
 * records, which refer to them by number. File reads go through Bytes, which notes a read past the
 * end and returns zero or an empty string, so loops test its flag and read() reports the failure.
 * The caller's Module is assigned only after all of it succeeded. The lookups in Module search the
 * resources collected here.
 */
#include "lx_reader.h"

#include <algorithm>
#include <set>

namespace lx
{
namespace
{

// Bounds-checked little-endian reads of the file; the first fault sticks.
struct Bytes
{
    // A reference, not a copy: the file's string must outlive this reader.
    const std::string& b;
    bool bad = false;

    uint32_t at(size_t off, size_t n)
    {
        // Comparing with the bytes left, after `off` is known to be in range, avoids a sum off + n
        // that could wrap around.
        if (off > b.size() || b.size() - off < n)
        {
            bad = true;
            return 0;
        }
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= (uint32_t)(uint8_t)b[off + i] << (8 * i);
        return v;
    }
    uint32_t u8(size_t off) { return at(off, 1); }
    uint32_t u16(size_t off) { return at(off, 2); }
    uint32_t u32(size_t off) { return at(off, 4); }
    std::string text(size_t off, size_t n)
    {
        if (off > b.size() || b.size() - off < n)
        {
            bad = true;
            return "";
        }
        return b.substr(off, n);
    }
};

// A table of length-prefixed names, each followed by a 16-bit ordinal; it
// ends at a length of 0.
std::vector<std::pair<std::string, uint16_t>> nameTable(Bytes& f, size_t off)
{
    std::vector<std::pair<std::string, uint16_t>> names;
    while (!f.bad)
    {
        // A failed read gives 0 and so ends the table as well; callers tell the two apart by
        // f.bad. A name of 5 bytes takes 1 + 5 + 2 = 8 bytes.
        uint32_t n = f.u8(off);
        if (n == 0)
            break;
        std::string name = f.text(off + 1, n);
        names.emplace_back(name, (uint16_t)f.u16(off + 1 + n));
        off += 1 + n + 2;
    }
    return names;
}

} // namespace

// The pointer refers into `resources` and is valid only while that vector is unchanged. The first
// match wins; null means there is none.
const Resource* Module::resource(uint16_t type, uint16_t id) const
{
    for (const Resource& r : resources)
        if (r.type == type && r.id == id)
            return &r;
    return nullptr;
}

// Id 17 is in bundle 17 / 16 + 1 = 2 at index 17 % 16 = 1. A missing or truncated bundle and a
// length of 0 give no value, while a lone NUL gives an empty string.
std::optional<std::string> Module::string(uint16_t id) const
{
    // A bundle: its code page, then 16 strings, each a length byte (the
    // terminating NUL counted) and its bytes.
    const Resource* r = resource(5, (uint16_t)(id / 16 + 1));
    if (!r)
        return std::nullopt;
    size_t at = 2;
    for (int i = 0; i < 16; ++i)
    {
        if (at >= r->bytes.size())
            return std::nullopt;
        size_t n = (uint8_t)r->bytes[at];
        if (r->bytes.size() - at - 1 < n)
            return std::nullopt;
        if (i == id % 16)
        {
            if (n == 0)
                return std::nullopt;
            std::string s = r->bytes.substr(at + 1, n);
            if (s.back() == '\0')
                s.pop_back();
            return s;
        }
        at += 1 + n;
    }
    return std::nullopt;
}

bool read(const std::string& bytes, Module* out, std::string* why)
{
    Bytes f{bytes};
    auto fail = [&](const std::string& w) {
        *why = w;
        return false;
    };
    // The header is at the start of the file, or where the field at 0x3C of a leading MZ header
    // points. A pointer outside the file makes the signature read empty and fails below.
    size_t lx = 0;
    if (f.text(0, 2) == "MZ")
        lx = f.u32(0x3C);
    if (f.text(lx, 2) != "LX")
        return fail("no LX header");
    if (f.u8(lx + 2) != 0 || f.u8(lx + 3) != 0)
        return fail("not little-endian");
    Module m;
    m.cpu = (uint16_t)f.u16(lx + 0x08);
    m.os = (uint16_t)f.u16(lx + 0x0A);
    m.flags = f.u32(lx + 0x10);
    const uint32_t pageSize = f.u32(lx + 0x28), pageShift = f.u32(lx + 0x2C);
    const uint32_t objects = f.u32(lx + 0x44);
    const size_t objectTable = lx + f.u32(lx + 0x40), pageTable = lx + f.u32(lx + 0x48);
    const size_t resourceTable = lx + f.u32(lx + 0x50);
    const uint32_t resourceCount = f.u32(lx + 0x54);
    const size_t residentNames = lx + f.u32(lx + 0x58), entryTable = lx + f.u32(lx + 0x5C);
    const size_t fixupPages = lx + f.u32(lx + 0x68), fixupRecords = lx + f.u32(lx + 0x6C);
    const size_t importModules = lx + f.u32(lx + 0x70);
    const uint32_t importModuleCount = f.u32(lx + 0x74);
    const size_t importProcs = lx + f.u32(lx + 0x78);
    // Unlike the table offsets above, this one and the next count from the start of the file, so
    // the header's position is not added.
    const size_t dataPages = f.u32(lx + 0x80);
    const size_t nonResidentNames = f.u32(lx + 0x88);
    const uint32_t nonResidentSize = f.u32(lx + 0x8C);
    const uint32_t pages = f.u32(lx + 0x14);
    // The flag sticks, so one test covers all the header reads above.
    if (f.bad)
        return fail("the LX header is cut short");
    if (pageSize == 0 || pageShift > 31)
        return fail("bad page size");

    // Names and exports.
    auto resident = nameTable(f, residentNames);
    if (resident.empty())
        return fail("no module name");
    // The first resident name is the module's own and the first non-resident one its description,
    // which is why both export loops start at 1.
    m.name = resident[0].first;
    std::vector<std::pair<std::string, uint16_t>> nonResident;
    if (nonResidentSize != 0)
        nonResident = nameTable(f, nonResidentNames);
    if (!nonResident.empty())
        m.description = nonResident[0].first;
    std::set<uint16_t> entries;
    // Ordinals start at 1 and are not stored: each bundle covers the next `count` of them. Type 0
    // only skips ordinals and has a 2-byte header. After a skip of 2, a bundle of 3 entries of
    // type 3 holds ordinals 3 to 5 and takes 4 + 3 * 5 = 19 bytes.
    for (size_t at = entryTable, ordinal = 1; !f.bad;)
    {
        uint32_t count = f.u8(at), type = f.u8(at + 1);
        if (count == 0)
            break;
        if (type == 0)
        {
            ordinal += count;
            at += 2;
            continue;
        }
        static const size_t kEntrySize[] = {0, 3, 5, 5, 7};
        if (type > 4)
            return fail("bad entry bundle type " + std::to_string(type));
        for (uint32_t i = 0; i < count; ++i)
            entries.insert((uint16_t)(ordinal + i));
        ordinal += count;
        at += 4 + count * kEntrySize[type];
    }
    // The last value tells whether the entry table really defines the ordinal that the name gives.
    for (size_t i = 1; i < resident.size(); ++i)
        m.exports.push_back({resident[i].first, resident[i].second, true, entries.count(resident[i].second) != 0});
    for (size_t i = 1; i < nonResident.size(); ++i)
        m.exports.push_back(
            {nonResident[i].first, nonResident[i].second, false, entries.count(nonResident[i].second) != 0});

    // Imports: every fixup record of every page that refers to one.
    for (uint32_t i = 0, at = 0; i < importModuleCount && !f.bad; ++i)
    {
        uint32_t n = f.u8(importModules + at);
        m.importModules.push_back(f.text(importModules + at + 1, n));
        at += 1 + n;
    }
    // Many fixups can refer to the same import; the set keeps equal ones once and in order.
    std::set<Import> imports;
    for (uint32_t page = 0; page < pages && !f.bad; ++page)
    {
        size_t at = fixupRecords + f.u32(fixupPages + 4 * page);
        // A page's records end where the next page's begin, so the table has one entry more than
        // there are pages.
        const size_t end = fixupRecords + f.u32(fixupPages + 4 * (page + 1));
        while (at < end && !f.bad)
        {
            const uint32_t src = f.u8(at), flags = f.u8(at + 1);
            at += 2;
            // A source list has a count byte here instead of the 2-byte source offset; its offsets
            // follow at the end of the record and are skipped there, 6 bytes for 3 sources.
            const bool list = (src & 0x20) != 0;
            uint32_t sources = 1;
            if (list)
                sources = f.u8(at++);
            else
                at += 2;
            // This and `offset` move `at` past what they read. Calls that drop the result are
            // still needed, or the next record would be read from the wrong place.
            auto objectOrModule = [&] {
                uint32_t v = (flags & 0x40) ? f.u16(at) : f.u8(at);
                at += (flags & 0x40) ? 2 : 1;
                return v;
            };
            auto offset = [&](bool wide) {
                uint32_t v = wide ? f.u32(at) : f.u16(at);
                at += wide ? 4 : 2;
                return v;
            };
            Import imp;
            imp.source = (uint8_t)(src & 0x0F);
            bool isImport = false;
            switch (flags & 3)
            {
            case 0: // internal: object, then an offset unless a selector
                objectOrModule();
                if ((src & 0x0F) != kSourceSelector16)
                    offset(flags & 0x10);
                break;
            case 1: { // import by ordinal
                uint32_t mod = objectOrModule();
                // The ordinal takes 1 byte with flag 0x80, otherwise 4 bytes with 0x10 and 2
                // without.
                if (flags & 0x80)
                    imp.ordinal = f.u8(at++);
                else
                    imp.ordinal = offset(flags & 0x10);
                // Module numbers count from 1, so 0 must be refused before the subtraction below.
                if (mod == 0 || mod > m.importModules.size())
                    return fail("a fixup names import module " + std::to_string(mod));
                imp.module = m.importModules[mod - 1];
                isImport = true;
                break;
            }
            case 2: { // import by name
                uint32_t mod = objectOrModule();
                uint32_t name = offset(flags & 0x10);
                if (mod == 0 || mod > m.importModules.size())
                    return fail("a fixup names import module " + std::to_string(mod));
                imp.module = m.importModules[mod - 1];
                imp.name = f.text(importProcs + name + 1, f.u8(importProcs + name));
                isImport = true;
                break;
            }
            default: // internal through the entry table
                objectOrModule();
                break;
            }
            // An additive value follows the target, 4 bytes with flag 0x20 and 2 without. Only its
            // length matters here.
            if (flags & 0x04)
                offset(flags & 0x20);
            if (list)
                at += 2 * sources;
            if (isImport)
                imports.insert(imp);
        }
    }
    m.imports.assign(imports.begin(), imports.end());

    // Resources: an object's bytes are its pages' in order.
    auto objectBytes = [&](uint32_t object, std::string* data) {
        if (object == 0 || object > objects)
            return false;
        size_t entry = objectTable + 24 * (object - 1);
        uint32_t size = f.u32(entry), first = f.u32(entry + 12), count = f.u32(entry + 16);
        data->clear();
        for (uint32_t p = 0; p < count && !f.bad; ++p)
        {
            // Page numbers count from 1 too: an object whose first page is 3 starts at table entry
            // 2.
            size_t pe = pageTable + 8 * (first - 1 + p);
            uint32_t off = f.u32(pe), n = f.u16(pe + 4), kind = f.u16(pe + 6);
            std::string page;
            // Kinds 2 and 3 store no bytes in the file; the page stays empty here and the resize
            // below fills it with zeros.
            if (kind == 0)
                page = f.text(dataPages + ((size_t)off << pageShift), n);
            else if (kind != 3 && kind != 2)
                return false; // iterated or compressed pages: not made by this build
            // A page stored short is padded to full length, so the next one lands at its proper
            // offset in the object.
            page.resize(pageSize, '\0');
            *data += page;
        }
        // The object's size need not be a multiple of the page size: the surplus is cut, or
        // missing bytes are added as zeros.
        data->resize(size, '\0');
        return !f.bad;
    };
    // Resources often share an object, so its bytes are assembled once and kept by object number.
    std::map<uint32_t, std::string> loaded;
    for (uint32_t i = 0; i < resourceCount && !f.bad; ++i)
    {
        size_t e = resourceTable + 14 * i;
        Resource r;
        r.type = (uint16_t)f.u16(e);
        r.id = (uint16_t)f.u16(e + 2);
        uint32_t size = f.u32(e + 4), object = f.u16(e + 8), offset = f.u32(e + 10);
        if (!loaded.count(object) && !objectBytes(object, &loaded[object]))
            return fail("resource " + std::to_string(r.type) + ":" + std::to_string(r.id) + " in a bad object");
        const std::string& data = loaded[object];
        if (offset > data.size() || data.size() - offset < size)
            return fail("resource " + std::to_string(r.type) + ":" + std::to_string(r.id) + " beyond its object");
        r.bytes = data.substr(offset, size);
        m.resources.push_back(std::move(r));
    }
    // The loops above just stop at a bad read; this test turns that into a failure.
    if (f.bad)
        return fail("a table runs past the end of the file");
    *out = std::move(m);
    return true;
}

} // namespace lx
