// Maps the objects where the linker placed them (an OS/2 executable is not
// moved), then applies the fixups in the mapped memory and gives each
// object its protection.
#include "loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>

#include "bind.h"

namespace lx
{
namespace
{
// Places a parsed image in memory in three passes whose order matters: placeImage maps and fills
// the objects, applyFixup writes into them, and only then do they get their final protection. For
// each fixup, target works out the value, asking the bind functions for imports, and applyFixup
// stores it in the form the source type wants. The first fault fills the caller's LoadProblem and
// stops the load. The code relies on checks made by readImage, such as the range of import module
// numbers.
constexpr uint32_t kArenaEnd = 512u << 20; // OS/2 2.x's private arena

// Flat selectors of this process, for the 16:32 pointers a program holds.
uint16_t flatCode()
{
    uint16_t cs;
    asm("mov %%cs, %0" : "=r"(cs));
    return cs;
}

bool problemOf(LoadProblem* p, const std::string& action, const std::string& what)
{
    p->action = action;
    p->what = what;
    return false;
}

std::string hex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// The tile that holds a flat address (ldt.h): made on first use.
uint16_t tileSelector(uint32_t address)
{
    // Address 0x00023456 lies in tile 2, so its selector is 2 << 3 | 7 = 0x17, and the low 16
    // bits, 0x3456, are the offset that goes with it.
    return (uint16_t)((address >> 16) << 3 | 7);
}

bool mapped(const Object& o)
{
    return !(o.flags & kObjResource);
}

// What a fixup's target resolves to: a flat address (32-bit targets), or a
// 16:16 pointer for a 16-bit import.
bool target(const Image& img, const Fixup& f, uint32_t* value, LoadProblem* problem)
{
    switch (f.kind)
    {
    case kTargetInternal:
        if (f.targetObject == 0 || f.targetObject > img.objects.size())
            return problemOf(problem, "fixup", "a fixup names object " + std::to_string(f.targetObject));
        *value = img.objects[f.targetObject - 1].base + f.targetOffset;
        return true;
    case kTargetEntry:
    {
        // For this kind targetObject holds an entry ordinal, not an object number. Forwarder
        // entries carry object 0 and so are refused here.
        const Entry* e = img.entry(f.targetObject);
        if (!e || e->object == 0 || e->object > img.objects.size())
            return problemOf(problem, "fixup", "a fixup names entry " + std::to_string(f.targetObject));
        *value = img.objects[e->object - 1].base + e->offset;
        return true;
    }
    case kTargetImportOrdinal:
    case kTargetImportName:
    {
        const std::string& module = img.importModules[f.targetObject - 1];
        // Filled in before anything can fail, so that a failed import is reported with its module
        // and its ordinal or name; applyFixup clears all three after a success.
        problem->module = module;
        problem->ordinal = f.kind == kTargetImportOrdinal ? f.targetOffset : 0;
        problem->name = f.importName;
        const char* name = f.kind == kTargetImportName ? f.importName.c_str() : ordinalName(module, f.targetOffset);
        if (!hostModule(module))
            return problemOf(problem, "import", "module " + module + " is not one the host layer provides");
        // A 16:16 import gets a stub and not the function itself, so a function the layer lacks is
        // no load error here.
        if (f.source == kSrcPointer1616)
        {
            *value = bindStub16(module, f.targetOffset);
            if (*value) return true;
            return problemOf(problem, "import", "no 16-bit stub for " + module + "." + std::to_string(f.targetOffset));
        }
        uint32_t fn = name ? bindFunction(name) : 0;
        if (!fn)
        {
            std::string which = f.kind == kTargetImportName ? f.importName : std::to_string(f.targetOffset);
            return problemOf(problem, "import",
                             "the host layer lacks " + module + "." + which + (name && f.kind == kTargetImportOrdinal ? std::string(" (") + name + ")" : std::string()));
        }
        *value = fn;
        return true;
    }
    }
    return problemOf(problem, "fixup", "unknown target kind");
}

bool applyFixup(const Image& img, const Fixup& f, LoadProblem* problem)
{
    const Object& o = img.objects[f.object];
    if (!mapped(o))
        return problemOf(problem, "fixup", "a fixup lies in resource object " + std::to_string(f.object + 1));
    uint32_t value = 0;
    if (!target(img, f, &value, problem)) return false;
    problem->module.clear();
    problem->name.clear();
    problem->ordinal = 0;
    value += (uint32_t)f.additive;
    int64_t at = f.offset;
    size_t width = f.source == kSrcByte ? 1
                 : f.source == kSrcOffset16 || f.source == kSrcSelector16 ? 2
                 : f.source == kSrcPointer1632 ? 6 : 4;
    // A source that starts on the page before, or runs past the object's
    // end, is written where it lies inside the object.
    if (at < 0 || (uint64_t)at + width > o.span)
        return problemOf(problem, "fixup", "a fixup lies outside object " + std::to_string(f.object + 1));
    uint8_t* p = (uint8_t*)(uintptr_t)o.base + at;
    switch (f.source)
    {
    case kSrcByte:
        *p = (uint8_t)value;
        return true;
    case kSrcOffset16:
        std::memcpy(p, &value, 2);
        return true;
    case kSrcOffset32:
        std::memcpy(p, &value, 4);
        return true;
    case kSrcRelative32:
    {
        // The processor adds the displacement to the address after the 4-byte field: a field at
        // 0x10005 aimed at 0x10100 holds 0x10100 - 0x10009 = 0xF7.
        uint32_t rel = value - (o.base + (uint32_t)at + 4);
        std::memcpy(p, &rel, 4);
        return true;
    }
    case kSrcPointer1632:
    {
        uint16_t sel = flatCode();
        std::memcpy(p, &value, 4);
        std::memcpy(p + 4, &sel, 2);
        return true;
    }
    case kSrcPointer1616:
    {
        // A 16-bit import's stub comes as a 16:16 pointer already; a flat
        // address becomes its tiled 16:16 address.
        bool import = f.kind == kTargetImportOrdinal || f.kind == kTargetImportName;
        uint16_t off = (uint16_t)value, sel = import ? (uint16_t)(value >> 16) : tileSelector(value);
        std::memcpy(p, &off, 2);
        std::memcpy(p + 2, &sel, 2);
        return true;
    }
    case kSrcSelector16:
        // Leaving the switch leads to the report at the end, as a bare selector is supported only
        // for targets inside the image.
        if (f.kind == kTargetImportOrdinal || f.kind == kTargetImportName) break;
        {
            uint16_t sel = tileSelector(value);
            std::memcpy(p, &sel, 2);
        }
        return true;
    default:
        break;
    }
    return problemOf(problem, "fixup",
                     "fixup type " + std::to_string(f.source) + " at " + hex(o.base + (uint32_t)at) + " is not supported");
}

int protectionOf(uint32_t flags)
{
    int prot = 0;
    if (flags & kObjReadable) prot |= PROT_READ;
    // Write and execute each bring read along; flags with none of the three bits give no access at
    // all.
    if (flags & kObjWritable) prot |= PROT_WRITE | PROT_READ;
    if (flags & kObjExecutable) prot |= PROT_EXEC | PROT_READ;
    return prot;
}
} // namespace

// A resource object is never mapped, so its bytes come from `img`, which must then outlive the
// pointer. Those of any other object are in the mapped memory, which exists only after placeImage.
// r.object counts from 1, and readImage has checked its range.
const void* resourceData(const Image& img, const ResourceEntry& r)
{
    const Object& o = img.objects[r.object - 1];
    return mapped(o) ? (const void*)(uintptr_t)(o.base + r.offset) : (const void*)(o.bytes.data() + r.offset);
}

bool placeImage(const Image& img, LoadProblem* problem)
{
    for (size_t i = 0; i < img.objects.size(); ++i)
    {
        const Object& o = img.objects[i];
        if (o.span == 0 || !mapped(o)) continue;
        // The subtraction cannot wrap, as the base is by then known to be below the arena's end:
        // base 0x1FFF0000 leaves 0x10000 bytes, so a span of 0x20000 is refused. The lower bound
        // keeps page 0 out of use.
        if (o.base % kPageSize || o.base < kPageSize || o.base >= kArenaEnd || kArenaEnd - o.base < o.span)
            return problemOf(problem, "load", "object " + std::to_string(i + 1) + " at " + hex(o.base) +
                                                  " lies outside the private arena");
        void* want = (void*)(uintptr_t)o.base;
        void* got = mmap(want, o.span, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        // A kernel that does not know MAP_FIXED_NOREPLACE takes the address as a hint and may map
        // elsewhere, so the result is compared as well.
        if (got == MAP_FAILED || got != want)
        {
            if (got != MAP_FAILED) munmap(got, o.span);
            return problemOf(problem, "load", "object " + std::to_string(i + 1) + " cannot be placed at " +
                                                  hex(o.base) + ": " + std::strerror(errno == 0 ? EEXIST : errno));
        }
        // The bytes may be shorter than the span; the rest reads as zero because anonymous memory
        // starts out that way.
        std::memcpy(got, o.bytes.data(), o.bytes.size());
    }
    for (const Fixup& f : img.fixups)
        if (!applyFixup(img, f, problem)) return false;
    // Comes last, since fixups also land in objects that end up without write access.
    for (const Object& o : img.objects)
        if (o.span && mapped(o)) mprotect((void*)(uintptr_t)o.base, o.span, protectionOf(o.flags));
    return true;
}

} // namespace lx
