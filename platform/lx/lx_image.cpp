// Reads an LX executable. Offsets in the header count from the header,
// except those of the data pages and the non-resident names, which count
// from the start of the file.
#include "lx_image.h"
#include "lx_signature.h"

#include <algorithm>
#include <cstring>

namespace lx
{
namespace
{
// Checks the bytes of an LX executable and parses them into an Image. readImage copies the header
// into a Header and then walks the tables it points to, mostly through Cursor, which fails at the
// end of the data instead of reading past it. Objects are read first, because fixups and resources
// are looked up in them; the module numbers of import fixups are checked last, once the module
// table is known. The result is built aside and handed over only when every step has passed, so a
// failure leaves the caller's Image as it was.
constexpr size_t kHeaderSize = 0xC4;
constexpr uint32_t kMaxObjects = 1024;
constexpr uint32_t kMaxObjectSize = 512u << 20; // the private arena holds no more

// Page map flags.
constexpr uint16_t kPageValid = 0;
constexpr uint16_t kPageIterated = 1;
constexpr uint16_t kPageInvalid = 2;
constexpr uint16_t kPageZeroed = 3;
constexpr uint16_t kPageRange = 4;

// Bounds-checked little-endian reads over one byte range.
class Cursor
{
  public:
    // The start may lie past the end of the data: the first read then fails in take, so callers
    // need not check table offsets beforehand.
    Cursor(const uint8_t* data, size_t size, size_t at) : data_(data), size_(size), at_(at) {}
    bool u8(uint8_t* v) { return take(1) && (*v = data_[at_ - 1], true); }
    bool u16(uint16_t* v)
    {
        if (!take(2)) return false;
        *v = (uint16_t)(data_[at_ - 2] | data_[at_ - 1] << 8);
        return true;
    }
    bool u32(uint32_t* v)
    {
        if (!take(4)) return false;
        const uint8_t* p = data_ + at_ - 4;
        *v = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
        return true;
    }
    bool bytes(size_t n, std::string* out)
    {
        if (!take(n)) return false;
        out->assign((const char*)data_ + at_ - n, n);
        return true;
    }
    // A length-prefixed name; a zero length ends a table (false, *end set).
    bool name(std::string* out, bool* end)
    {
        // A zero length byte returns true with *end set and *out left alone; false means that the
        // data ran out.
        uint8_t n = 0;
        if (!u8(&n)) return false;
        *end = n == 0;
        return n == 0 || bytes(n, out);
    }
    size_t at() const { return at_; }

  private:
    bool take(size_t n)
    {
        // Testing at_ first keeps size_ - at_ from wrapping, and n is added only once it is known
        // to fit. A failed take leaves the position where it was.
        if (at_ > size_ || size_ - at_ < n) return false;
        at_ += n;
        return true;
    }
    const uint8_t* data_;
    size_t size_;
    size_t at_;
};

uint32_t le32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

size_t headerOffset(const uint8_t* data, size_t size)
{
    long at = lxHeaderOffset(data, size);
    // Turns a missing header into an offset of size, which the hdr < size test in isLx refuses.
    return at < 0 ? size : (size_t)at;
}

struct Header
{
    uint32_t cpu = 0, os = 0, flags = 0, pages = 0;
    uint32_t eipObj = 0, eip = 0, espObj = 0, esp = 0;
    uint32_t pageSize = 0, pageShift = 0;
    uint32_t objTab = 0, objCount = 0, objMap = 0;
    uint32_t rsrcTab = 0, rsrcCount = 0, resNames = 0, entryTab = 0;
    uint32_t fixPage = 0, fixRec = 0, impMod = 0, impModCount = 0, impProc = 0;
    uint32_t dataPages = 0, nonResNames = 0, nonResSize = 0, autoData = 0, stackSize = 0;
};

// Reads up to offset 0xB0 without bounds checks, so the data must have passed isLx, which asks for
// 0xC4 bytes. The result tells only whether the byte and word order is little-endian; the fields
// are filled in either way.
bool readHeader(const uint8_t* h, Header* out)
{
    auto at = [h](size_t off) { return le32(h + off); };
    out->cpu = (uint32_t)(h[8] | h[9] << 8);
    out->os = (uint32_t)(h[10] | h[11] << 8);
    out->flags = at(0x10);
    out->pages = at(0x14);
    out->eipObj = at(0x18);
    out->eip = at(0x1C);
    out->espObj = at(0x20);
    out->esp = at(0x24);
    out->pageSize = at(0x28);
    out->pageShift = at(0x2C);
    out->objTab = at(0x40);
    out->objCount = at(0x44);
    out->objMap = at(0x48);
    out->rsrcTab = at(0x50);
    out->rsrcCount = at(0x54);
    out->resNames = at(0x58);
    out->entryTab = at(0x5C);
    out->fixPage = at(0x68);
    out->fixRec = at(0x6C);
    out->impMod = at(0x70);
    out->impModCount = at(0x74);
    out->impProc = at(0x78);
    out->dataPages = at(0x80);
    out->nonResNames = at(0x88);
    out->nonResSize = at(0x8C);
    out->autoData = at(0x94);
    out->stackSize = at(0xAC);
    return h[2] == 0 && h[3] == 0; // little-endian bytes and words
}

// Expands one iterated page: records of (count, length, bytes).
bool expandIterated(const uint8_t* src, size_t n, uint8_t* page)
{
    size_t in = 0, out = 0;
    // A record of count 3, length 2 and bytes AB CD writes AB CD AB CD AB CD, 6 bytes of the page.
    // What the records do not reach keeps the zeros that readObjects put there.
    while (in + 4 <= n)
    {
        uint16_t count = (uint16_t)(src[in] | src[in + 1] << 8);
        uint16_t len = (uint16_t)(src[in + 2] | src[in + 3] << 8);
        in += 4;
        if (count == 0) break;
        // The first test keeps the source inside the page's data, the second keeps the output
        // inside the page. The largest product, 65535 * 65535, still fits in 32 bits.
        if (len > n - in || (size_t)count * len > kPageSize - out) return false;
        for (uint16_t i = 0; i < count; ++i, out += len)
            std::memcpy(page + out, src + in, len);
        in += len;
    }
    return true;
}

class ImageReader
{
  public:
    ImageReader(const uint8_t* data, size_t size, size_t hdr) : data_(data), size_(size), hdr_(hdr) {}
    Cursor at(uint32_t off) const { return Cursor(data_, size_, hdr_ + (size_t)off); }
    Cursor atFile(uint32_t off) const { return Cursor(data_, size_, off); }
    const uint8_t* data_;
    size_t size_;
    size_t hdr_;
};

bool fail(std::string* error, const std::string& what)
{
    *error = what;
    return false;
}

bool readObjects(const ImageReader& r, const Header& h, Image* img, std::string* error)
{
    if (h.objCount == 0 || h.objCount > kMaxObjects) return fail(error, "bad object count");
    if (h.pageSize != kPageSize) return fail(error, "page size is not 4096");
    if (h.pageShift > 15) return fail(error, "bad page shift");
    Cursor c = r.at(h.objTab);
    uint64_t total = 0;
    for (uint32_t i = 0; i < h.objCount; ++i)
    {
        Object o;
        uint32_t mapIndex = 0, mapCount = 0, reserved = 0;
        if (!c.u32(&o.size) || !c.u32(&o.base) || !c.u32(&o.flags) || !c.u32(&mapIndex) || !c.u32(&mapCount) ||
            !c.u32(&reserved))
            return fail(error, "object table beyond the end of the file");
        if (o.size > kMaxObjectSize || mapCount > kMaxObjectSize / kPageSize)
            return fail(error, "object " + std::to_string(i + 1) + " too large");
        // The span is the larger of the object's size in pages and its count of mapped pages. A
        // size of 0x1800 with one mapped page gives a span of 0x2000 while bytes holds only
        // 0x1000; the loader leaves the rest zero.
        uint64_t pages = std::max<uint64_t>(((uint64_t)o.size + kPageSize - 1) / kPageSize, mapCount);
        o.span = (uint32_t)(pages * kPageSize);
        total += o.span;
        if (total > kMaxObjectSize) return fail(error, "the objects are larger than the private arena");
        // Page map indices count from 1. With 10 pages and index 8, 10 - 8 + 1 = 3 pages are left,
        // so a count of 4 is refused.
        if (mapCount && (mapIndex == 0 || mapIndex > h.pages || h.pages - mapIndex + 1 < mapCount))
            return fail(error, "bad page map index");
        // The zeros are needed: pages without data are skipped below, and a short page fills only
        // its first dataSize bytes.
        o.bytes.assign((size_t)mapCount * kPageSize, 0);
        for (uint32_t p = 0; p < mapCount; ++p)
        {
            Cursor m = r.at(h.objMap + (mapIndex + p - 1) * 8);
            uint32_t offset = 0;
            uint16_t dataSize = 0, flags = 0;
            if (!m.u32(&offset) || !m.u16(&dataSize) || !m.u16(&flags))
                return fail(error, "page map beyond the end of the file");
            if (dataSize > kPageSize) return fail(error, "page larger than 4096 bytes");
            uint8_t* page = o.bytes.data() + (size_t)p * kPageSize;
            if (flags == kPageZeroed || flags == kPageInvalid || dataSize == 0) continue;
            if (flags != kPageValid && flags != kPageIterated && flags != kPageRange)
                return fail(error, "compressed pages are not supported");
            // The map stores page offsets in units of 1 << pageShift: with a shift of 9, offset 3
            // lies 3 * 512 = 0x600 bytes past dataPages. As dataPages counts from the start of the
            // file, hdr_ is not added.
            size_t from = (size_t)h.dataPages + ((size_t)offset << h.pageShift);
            if (from > r.size_ || r.size_ - from < dataSize) return fail(error, "page data beyond the end of the file");
            if (flags == kPageIterated)
            {
                if (!expandIterated(r.data_ + from, dataSize, page)) return fail(error, "bad iterated page");
            }
            else
                std::memcpy(page, r.data_ + from, dataSize);
        }
        img->objects.push_back(std::move(o));
    }
    return true;
}

// One fixup record; several sources of one target (a source list) give
// one Fixup each.
bool readFixup(Cursor* c, const Header& h, uint32_t object, int32_t pageStart, const ImageReader& r, Image* img)
{
    uint8_t src = 0, flags = 0;
    if (!c->u8(&src) || !c->u8(&flags)) return false;
    // Bit 0x20 decides where the source offsets stand. Without it a single 16-bit offset comes
    // here, ahead of the target; with it only a count comes here, and the offsets follow the
    // target and additive, where the loop at the end reads them.
    bool list = (src & 0x20) != 0;
    uint8_t count = 1;
    uint16_t first = 0;
    if (list ? !c->u8(&count) : !c->u16(&first)) return false;
    Fixup f;
    f.source = src & 0x0F;
    f.kind = (TargetKind)(flags & 0x03);
    f.object = object;
    auto index = [&](uint32_t* v) {
        if (flags & 0x40)
        {
            uint16_t w;
            return c->u16(&w) && (*v = w, true);
        }
        uint8_t b;
        return c->u8(&b) && (*v = b, true);
    };
    auto wideOrWord = [&](bool wide, uint32_t* v) {
        if (wide) return c->u32(v);
        uint16_t w;
        return c->u16(&w) && (*v = w, true);
    };
    switch (f.kind)
    {
    case kTargetInternal:
        if (!index(&f.targetObject)) return false;
        // A selector source has no target offset in its record; reading one would swallow bytes of
        // whatever follows.
        if (f.source != kSrcSelector16 && !wideOrWord(flags & 0x10, &f.targetOffset)) return false;
        break;
    case kTargetImportOrdinal:
        if (!index(&f.targetObject)) return false;
        if (flags & 0x80)
        {
            uint8_t b;
            if (!c->u8(&b)) return false;
            f.targetOffset = b;
        }
        else if (!wideOrWord(flags & 0x10, &f.targetOffset))
            return false;
        break;
    case kTargetImportName:
    {
        uint32_t nameAt = 0;
        if (!index(&f.targetObject) || !wideOrWord(flags & 0x10, &nameAt)) return false;
        // The record holds only an offset into the import name table, so a second cursor fetches
        // the name and c stays inside the record. An empty name is an error.
        Cursor n = r.at(h.impProc + nameAt);
        bool end = false;
        if (!n.name(&f.importName, &end) || end) return false;
        break;
    }
    case kTargetEntry:
        if (!index(&f.targetObject)) return false;
        break;
    }
    if (flags & 0x04)
    {
        uint32_t add = 0;
        if (!wideOrWord(flags & 0x20, &add)) return false;
        // A 16-bit additive is zero-extended: 0xFFFF adds 65535, not -1. Only the 32-bit form can
        // be negative.
        f.additive = (flags & 0x20) ? (int32_t)add : (int32_t)(uint16_t)add;
    }
    for (uint8_t i = 0; i < count; ++i)
    {
        uint16_t off = first;
        if (list && !c->u16(&off)) return false;
        // The source offset is signed, since a field may begin on the page before: 0xFFFE on the
        // object's second page gives 4096 - 2 = 4094. On the first page the sum goes negative, and
        // applyFixup refuses it.
        f.offset = pageStart + (int16_t)off;
        img->fixups.push_back(f);
    }
    return true;
}

bool readFixups(const ImageReader& r, const Header& h, Image* img, std::string* error)
{
    if (h.fixPage == 0) return true;
    // Each page of an object has its fixups, found by the page's number in
    // the object page map.
    for (uint32_t o = 0; o < img->objects.size(); ++o)
    {
        // The page map index is not kept in Object, so it is read again from the 24-byte table
        // record, behind size, base and flags. readObjects has already checked its range.
        Cursor oc = r.at(h.objTab + o * 24 + 12);
        uint32_t mapIndex = 0, mapCount = 0;
        if (!oc.u32(&mapIndex) || !oc.u32(&mapCount)) return fail(error, "object table beyond the end of the file");
        for (uint32_t p = 0; p < mapCount; ++p)
        {
            // The next page's entry tells where this page's records end, so the table needs one
            // entry more than there are pages. Two equal entries mean a page without fixups.
            Cursor t = r.at(h.fixPage + (mapIndex + p - 1) * 4);
            uint32_t from = 0, to = 0;
            if (!t.u32(&from) || !t.u32(&to)) return fail(error, "fixup page table beyond the end of the file");
            if (to < from) return fail(error, "bad fixup page table");
            Cursor c = r.at(h.fixRec + from);
            // Cursor positions count from the start of the file, so the end must include hdr_ too.
            // A record that reads successfully always moves the cursor on, which ends the loop.
            size_t end = r.hdr_ + (size_t)h.fixRec + to;
            while (c.at() < end)
                if (!readFixup(&c, h, o, (int32_t)(p * kPageSize), r, img))
                    return fail(error, "bad fixup record in object " + std::to_string(o + 1));
        }
    }
    return true;
}

bool readNames(Cursor c, Image* img, bool first)
{
    for (;;)
    {
        std::string name;
        bool end = false;
        if (!c.name(&name, &end)) return false;
        if (end) return true;
        uint16_t ordinal = 0;
        if (!c.u16(&ordinal)) return false;
        // The resident table opens with the module's own name; the ordinal beside it is read only
        // to step over it.
        if (first && img->moduleName.empty())
            img->moduleName = name;
        else
            img->names.emplace_back(name, ordinal);
        first = false;
    }
}

bool readEntries(Cursor c, Image* img)
{
    // Ordinals are not stored but follow from position: after a type 0 bundle of count 2, the next
    // bundle's first entry is ordinal 3. A type 0 bundle carries no object number, so it must be
    // skipped before one is read.
    uint32_t ordinal = 1;
    for (;;)
    {
        uint8_t count = 0, type = 0;
        if (!c.u8(&count)) return false;
        if (count == 0) return true;
        if (!c.u8(&type)) return false;
        if (type == 0)
        {
            ordinal += count;
            continue;
        }
        uint16_t object = 0;
        if (!c.u16(&object)) return false;
        for (uint8_t i = 0; i < count; ++i, ++ordinal)
        {
            Entry e;
            e.ordinal = ordinal;
            e.object = object;
            uint8_t flags = 0;
            if (!c.u8(&flags)) return false;
            if (type == 1)
            {
                uint16_t off;
                if (!c.u16(&off)) return false;
                e.offset = off;
                e.bits32 = false;
            }
            else if (type == 2)
            {
                uint16_t off, gate;
                if (!c.u16(&off) || !c.u16(&gate)) return false;
                e.offset = off;
                e.bits32 = false;
            }
            else if (type == 3)
            {
                if (!c.u32(&e.offset)) return false;
            }
            else if (type == 4)
            {
                uint16_t mod;
                uint32_t value;
                if (!c.u16(&mod) || !c.u32(&value)) return false;
                e.object = 0; // forwarders are not followed
            }
            else
                return false;
            img->entries.push_back(e);
        }
    }
}
} // namespace

// Null for an ordinal without an entry, including those that type 0 bundles skip. The pointer
// leads into `entries` and holds only while that vector is unchanged.
const Entry* Image::entry(uint32_t ordinal) const
{
    for (const Entry& e : entries)
        if (e.ordinal == ordinal) return &e;
    return nullptr;
}

bool isLx(const uint8_t* data, size_t size)
{
    size_t hdr = headerOffset(data, size);
    return hdr < size && size - hdr >= kHeaderSize && lxSignature(data + hdr, size - hdr);
}

bool readImage(const uint8_t* data, size_t size, Image* out, std::string* error)
{
    if (!isLx(data, size)) return fail(error, "not an LX executable");
    size_t hdr = headerOffset(data, size);
    Header h;
    if (!readHeader(data + hdr, &h)) return fail(error, "not little-endian");
    if (h.cpu < 2 || h.cpu > 4) return fail(error, "not for the 386");
    if (h.os != 1) return fail(error, "not an OS/2 program");
    ImageReader r(data, size, hdr);
    Image img;
    img.flags = h.flags;
    if (h.flags & kModLinkError) return fail(error, "the linker marked it as not executable");
    img.entryObject = h.eipObj;
    img.entryOffset = h.eip;
    img.stackObject = h.espObj;
    img.stackOffset = h.esp;
    img.autoDataObject = h.autoData;
    img.stackSize = h.stackSize;
    if (!readObjects(r, h, &img, error)) return false;
    auto objectOk = [&](uint32_t o) { return o >= 1 && o <= img.objects.size(); };
    // A library may do without an entry point and a stack, so only a program is held to both. The
    // test has to follow readObjects, which fills the list it counts.
    if (!img.isLibrary() && (!objectOk(img.entryObject) || !objectOk(img.stackObject)))
        return fail(error, "no entry point or stack");
    if (!readFixups(r, h, &img, error)) return false;
    Cursor m = r.at(h.impMod);
    for (uint32_t i = 0; i < h.impModCount; ++i)
    {
        std::string name;
        bool end = false;
        // The header gives the number of modules, so a zero length here is an error and not the
        // end of the table.
        if (!m.name(&name, &end) || end) return fail(error, "bad import module table");
        img.importModules.push_back(name);
    }
    if (h.resNames && !readNames(r.at(h.resNames), &img, true)) return fail(error, "bad resident name table");
    if (h.nonResNames && h.nonResSize && !readNames(r.atFile(h.nonResNames), &img, false))
        return fail(error, "bad non-resident name table");
    if (h.entryTab && !readEntries(r.at(h.entryTab), &img)) return fail(error, "bad entry table");
    Cursor rc = r.at(h.rsrcTab);
    for (uint32_t i = 0; i < h.rsrcCount; ++i)
    {
        ResourceEntry e;
        uint16_t object = 0;
        if (!rc.u16(&e.type) || !rc.u16(&e.id) || !rc.u32(&e.size) || !rc.u16(&object) || !rc.u32(&e.offset))
            return fail(error, "resource table beyond the end of the file");
        e.object = object;
        // The limit is the object's bytes and not its span, because resourceData points into bytes
        // for a resource object. Testing the offset first keeps the subtraction from wrapping.
        if (!objectOk(e.object) || e.offset > img.objects[e.object - 1].bytes.size() ||
            img.objects[e.object - 1].bytes.size() - e.offset < e.size)
            return fail(error, "resource " + std::to_string(e.type) + " " + std::to_string(e.id) +
                                   " lies outside its object");
        img.resources.push_back(e);
    }
    // The loader indexes importModules with targetObject - 1 and does no check of its own.
    // readFixup cannot do this test, as the module table is read after the fixups.
    for (const Fixup& f : img.fixups)
        if ((f.kind == kTargetImportOrdinal || f.kind == kTargetImportName) &&
            (f.targetObject == 0 || f.targetObject > img.importModules.size()))
            return fail(error, "fixup names import module " + std::to_string(f.targetObject) + " of " +
                                   std::to_string(img.importModules.size()));
    *out = std::move(img);
    return true;
}

} // namespace lx
