// Look-up of the resources linked into the program (layout in resources.h).
#include "resources.h"

#include <cstring>
#include <mutex>

namespace os2host
{
namespace
{

// Keeps the resource blobs that get registered and answers look-ups by module, type and id.
// Registration checks a blob as a whole, so the later binary search follows its directory and
// offsets with no checks of its own. A look-up scans the blobs in registration order under a
// mutex, then turns to findOs2Resource. Strings and dialogs go the other way round: the OS/2
// binary form is tried first, the blob second. Blob dialogs are decoded by Reader and readItem
// into a tree of items.
const size_t kHeaderSize = 16;
const size_t kEntrySize = 16;
const ULONG kBlobVersion = 1;
const ULONG kDialogVersion = 1;
const int kMaxDialogDepth = 32;

ULONG readU32(const unsigned char* p)
{
    return (ULONG)p[0] | (ULONG)p[1] << 8 | (ULONG)p[2] << 16 | (ULONG)p[3] << 24;
}

struct Blob
{
    HMODULE module;
    const unsigned char* bytes;
    ULONG count;
};

std::mutex& storeMutex()
{
    static std::mutex m;
    return m;
}
std::vector<Blob>& store()
{
    static std::vector<Blob> blobs;
    return blobs;
}

// Binary search of one blob's sorted directory.
bool findInBlob(const Blob& b, ULONG type, ULONG id, Resource* out)
{
    size_t lo = 0, hi = b.count;
    while (lo < hi)
    {
        // The search relies on the strictly ascending (type, id) order that validResourceBlob
        // enforces. With entries (5,1), (5,3), (6,1), a search for (6,1) probes index 1, moves lo
        // to 2 and finds it there.
        size_t mid = lo + (hi - lo) / 2;
        const unsigned char* e = b.bytes + kHeaderSize + mid * kEntrySize;
        ULONG t = readU32(e), i = readU32(e + 4);
        if (t == type && i == id)
        {
            // Points into the registered blob itself; nothing is copied.
            out->data = b.bytes + readU32(e + 8);
            out->size = readU32(e + 12);
            return true;
        }
        if (t < type || (t == type && i < id))
            lo = mid + 1;
        else
            hi = mid;
    }
    return false;
}

// Reads the dialog template's items with bounds checks throughout: a
// truncated or hostile resource fails cleanly.
class Reader
{
  public:
    Reader(const unsigned char* p, size_t n) : p_(p), end_(p + n) {}
    bool u32(ULONG* v)
    {
        // Compares the bytes left instead of forming p_ + 4, which could point past the end of the
        // buffer.
        if ((size_t)(end_ - p_) < 4)
            return false;
        *v = readU32(p_);
        p_ += 4;
        return true;
    }
    bool i32(LONG* v)
    {
        ULONG u;
        if (!u32(&u))
            return false;
        *v = (LONG)u;
        return true;
    }
    // A length followed by that many bytes. On failure the length may already be consumed, so
    // callers give up on the whole template instead of reading on.
    bool bytes(std::string* s)
    {
        ULONG n;
        if (!u32(&n) || (size_t)(end_ - p_) < n)
            return false;
        s->assign((const char*)p_, n);
        p_ += n;
        return true;
    }
    size_t left() const { return (size_t)(end_ - p_); }

  private:
    const unsigned char* p_;
    const unsigned char* end_;
};

bool readItem(Reader& r, DialogItem* item, int depth)
{
    // The frame is depth 0, so 32 levels can nest below it; the limit keeps crafted nesting from
    // exhausting the stack.
    if (depth > kMaxDialogDepth)
        return false;
    if (!r.u32(&item->classNumber) || !r.u32(&item->id) || !r.u32(&item->style) ||
        !r.u32(&item->frameFlags) || !r.i32(&item->x) || !r.i32(&item->y) || !r.i32(&item->cx) ||
        !r.i32(&item->cy) || !r.bytes(&item->className) || !r.bytes(&item->text))
        return false;
    ULONG n;
    // Each parameter takes at least 8 bytes and each child far more, so a
    // count beyond what is left is malformed (and no huge allocation is made).
    if (!r.u32(&n) || n > r.left() / 8)
        return false;
    item->presParams.resize(n);
    for (PresParam& pp : item->presParams)
        if (!r.u32(&pp.id) || !r.bytes(&pp.value))
            return false;
    // The smallest item takes 48 bytes: eight numbers (32), two empty strings' lengths (8) and two
    // zero counts (8). With 100 bytes left, a count of 3 is therefore refused.
    if (!r.u32(&n) || n > r.left() / 48)
        return false;
    item->children.resize(n);
    for (DialogItem& child : item->children)
        if (!readItem(r, &child, depth + 1))
            return false;
    return true;
}

} // namespace

bool validResourceBlob(const void* blob, size_t size)
{
    const unsigned char* b = (const unsigned char*)blob;
    if (!b || size < kHeaderSize || std::memcmp(b, "QMRS", 4) != 0 || readU32(b + 4) != kBlobVersion)
        return false;
    ULONG count = readU32(b + 8);
    // Dividing the space left avoids an overflow in count * kEntrySize. A 64-byte blob has room
    // for (64 - 16) / 16 = 3 entries at most.
    if (count > (size - kHeaderSize) / kEntrySize)
        return false;
    ULONG prevType = 0, prevId = 0;
    for (ULONG k = 0; k < count; ++k)
    {
        const unsigned char* e = b + kHeaderSize + (size_t)k * kEntrySize;
        ULONG type = readU32(e), id = readU32(e + 4);
        // Widened to 64 bits so that off + len + 1 cannot wrap around and slip under size.
        uint64_t off = readU32(e + 8), len = readU32(e + 12);
        // Equal pairs are refused too, so a blob holds one entry at most for a (type, id).
        if (k > 0 && (type < prevType || (type == prevType && id <= prevId)))
            return false;
        // The data must lie in the blob with its terminating zero byte.
        if (off < kHeaderSize + (uint64_t)count * kEntrySize || off + len + 1 > size || b[off + len] != 0)
            return false;
        prevType = type;
        prevId = id;
    }
    return true;
}

bool registerResources(HMODULE module, const void* blob, size_t size)
{
    if (!validResourceBlob(blob, size))
        return false;
    std::lock_guard<std::mutex> lock(storeMutex());
    // Only the pointer is stored, and appending keeps registration order, which lets the first
    // blob win in findResource.
    store().push_back(Blob{module, (const unsigned char*)blob, readU32((const unsigned char*)blob + 8)});
    return true;
}

bool findResource(HMODULE module, ULONG type, ULONG id, Resource* out)
{
    if (!out)
        return false;
    {
        // The lock covers the scan alone and is released before findOs2Resource is called.
        std::lock_guard<std::mutex> lock(storeMutex());
        for (const Blob& b : store())
            if (b.module == module && findInBlob(b, type, id, out))
                return true;
    }
    return findOs2Resource(module, type, id, out);
}

bool findString(HMODULE module, ULONG id, std::string* text)
{
    Resource r;
    if (!text)
        return false;
    // String 35 is in bundle 35 / 16 + 1 = 3 at index 35 % 16 = 3. Once a bundle is found its
    // answer is final, even when it is false.
    if (findOs2Resource(module, RT_STRING, id / 16 + 1, &r))
        return os2BundleString(r.data, r.size, id % 16, text);
    if (!findResource(module, RT_STRING, id, &r))
        return false;
    text->assign((const char*)r.data, r.size);
    return true;
}

bool decodeDialogTemplate(const void* data, size_t size, DialogTemplate* out)
{
    if (!data || !out)
        return false;
    Reader r((const unsigned char*)data, size);
    ULONG version;
    DialogTemplate t;
    // Bytes left over after the frame item make the template malformed. Decoding goes into a
    // local, so a failure leaves out as it was.
    if (!r.u32(&version) || version != kDialogVersion || !r.u32(&t.codePage) || !readItem(r, &t.frame, 0) ||
        r.left() != 0)
        return false;
    *out = std::move(t);
    return true;
}

bool loadDialogTemplate(HMODULE module, ULONG id, DialogTemplate* out)
{
    Resource r;
    if (!out)
        return false;
    DialogTemplate t;
    // A binary template that is found but malformed ends the look-up; the blob is not tried in its
    // place.
    if (findOs2Resource(module, RT_DIALOG, id, &r)) {
        if (!decodeOs2DialogTemplate(r.data, r.size, &t))
            return false;
    } else if (!findResource(module, RT_DIALOG, id, &r) || !decodeDialogTemplate(r.data, r.size, &t))
        return false;
    // The decoded bytes of a blob template carry no template id of their own, so it is filled in
    // here.
    t.id = id;
    *out = std::move(t);
    return true;
}

} // namespace os2host

int Os2RegisterResources(const void* blob, size_t size)
{
    return os2host::registerResources(0, blob, size) ? 1 : 0;
}
