// Resources in OS/2's own binary formats, as an LX executable's resource
// object holds them (what OS/2's resource compilers write): string tables
// in bundles of 16, binary dialog templates. Read with bounds checks
// throughout, so a damaged resource fails cleanly.
#include <cstring>
#include <mutex>

#include "resources.h"

namespace os2host
{
namespace
{
constexpr size_t kTemplateHeader = 14; // DLGTEMPLATE up to its first item
constexpr size_t kItemSize = 30;       // DLGTITEM
constexpr USHORT kNone = 0xFFFF;       // an absent offset
constexpr int kMaxDepth = 32;
constexpr USHORT kFrameCDataSize = 10;

USHORT u16(const unsigned char* p) { return (USHORT)(p[0] | p[1] << 8); }
ULONG u32(const unsigned char* p) { return (ULONG)p[0] | (ULONG)p[1] << 8 | (ULONG)p[2] << 16 | (ULONG)p[3] << 24; }

struct Os2Entry
{
    HMODULE module;
    ULONG type, id;
    const void* data;
    ULONG size;
};

std::mutex& os2Mutex()
{
    static std::mutex m;
    return m;
}
std::vector<Os2Entry>& os2Store()
{
    static std::vector<Os2Entry> entries;
    return entries;
}

class Template
{
  public:
    Template(const unsigned char* p, size_t n) : p_(p), n_(n) {}

    // Bytes [off, off + len) of the template, when they lie inside it.
    bool range(size_t off, size_t len, std::string* out) const
    {
        if (off > n_ || n_ - off < len) return false;
        out->assign((const char*)p_ + off, len);
        return true;
    }

    // The item at *next and its children, which follow it in order.
    bool item(size_t* next, DialogItem* out, int depth) const
    {
        if (depth > kMaxDepth || *next > n_ || n_ - *next < kItemSize) return false;
        const unsigned char* it = p_ + *next;
        *next += kItemSize;
        USHORT children = u16(it + 2), cchClass = u16(it + 4), offClass = u16(it + 6);
        USHORT cchText = u16(it + 8), offText = u16(it + 10);
        out->style = u32(it + 12);
        out->x = (SHORT)u16(it + 16);
        out->y = (SHORT)u16(it + 18);
        out->cx = (SHORT)u16(it + 20);
        out->cy = (SHORT)u16(it + 22);
        out->id = u16(it + 24);
        USHORT offPres = u16(it + 26), offCtl = u16(it + 28);
        if (cchClass == 0)
            out->classNumber = offClass; // a predefined class by number
        else if (!range(offClass, cchClass, &out->className))
            return false;
        if (!out->className.empty() && out->className.back() == '\0') out->className.pop_back();
        if (cchText && !text(offText, cchText, &out->text)) return false;
        if (offPres != kNone && !presParams(offPres, &out->presParams)) return false;
        // A frame's control data holds its frame creation flags: a
        // FRAMECDATA (its size, 10, first) or, as resource compilers write
        // it for a dialog, the flags alone.
        if (offCtl != kNone && out->classNumber == 1)
        {
            std::string ctl;
            if (!range(offCtl, 4, &ctl)) return false;
            const unsigned char* c = (const unsigned char*)ctl.data();
            if (u16(c) == kFrameCDataSize)
            {
                if (!range(offCtl, kFrameCDataSize, &ctl)) return false;
                out->frameFlags = u32((const unsigned char*)ctl.data() + 2);
            }
            else
                out->frameFlags = u32(c);
        }
        out->children.resize(children);
        for (DialogItem& child : out->children)
            if (!item(next, &child, depth + 1)) return false;
        return true;
    }

  private:
    // A numeric text (an icon's pointer id) is 0xFF and the number; the
    // layer's dialogs know it as "#number".
    bool text(size_t off, size_t len, std::string* out) const
    {
        if (!range(off, len, out)) return false;
        if (out->size() >= 3 && (unsigned char)(*out)[0] == 0xFF)
            *out = "#" + std::to_string(u16((const unsigned char*)out->data() + 1));
        else if (!out->empty() && out->back() == '\0')
            out->pop_back();
        return true;
    }

    // PRESPARAMS: its size, then { id, size, bytes } per parameter.
    bool presParams(size_t off, std::vector<PresParam>* out) const
    {
        std::string head;
        if (!range(off, 4, &head)) return false;
        ULONG cb = u32((const unsigned char*)head.data());
        size_t at = off + 4, end = at + cb;
        if (end > n_) return false;
        while (at < end)
        {
            std::string pair;
            if (end - at < 8 || !range(at, 8, &pair)) return false;
            PresParam pp;
            pp.id = u32((const unsigned char*)pair.data());
            ULONG len = u32((const unsigned char*)pair.data() + 4);
            if (len > end - at - 8 || !range(at + 8, len, &pp.value)) return false;
            out->push_back(std::move(pp));
            at += 8 + len;
        }
        return true;
    }

    const unsigned char* p_;
    size_t n_;
};
} // namespace

void registerOs2Resource(HMODULE module, ULONG type, ULONG id, const void* data, ULONG size)
{
    std::lock_guard<std::mutex> lock(os2Mutex());
    os2Store().push_back(Os2Entry{module, type, id, data, size});
}

bool findOs2Resource(HMODULE module, ULONG type, ULONG id, Resource* out)
{
    std::lock_guard<std::mutex> lock(os2Mutex());
    for (const Os2Entry& e : os2Store())
        if (e.module == module && e.type == type && e.id == id)
        {
            out->data = e.data;
            out->size = e.size;
            return true;
        }
    return false;
}

bool os2BundleString(const void* bundle, size_t size, ULONG index, std::string* text)
{
    const unsigned char* p = (const unsigned char*)bundle;
    if (!p || size < 2 || index >= 16) return false;
    size_t at = 2; // the code page comes first
    for (ULONG i = 0;; ++i)
    {
        if (at >= size) return false;
        size_t len = p[at];
        if (size - at - 1 < len) return false;
        if (i == index)
        {
            // The length counts the string's terminating zero byte.
            const char* s = (const char*)p + at + 1;
            text->assign(s, len && s[len - 1] == '\0' ? len - 1 : len);
            return true;
        }
        at += 1 + len;
    }
}

bool decodeOs2DialogTemplate(const void* data, size_t size, DialogTemplate* out)
{
    const unsigned char* p = (const unsigned char*)data;
    if (!p || !out || size < kTemplateHeader) return false;
    DialogTemplate t;
    t.codePage = u16(p + 4);
    size_t first = u16(p + 6);
    Template tpl(p, size);
    if (!tpl.item(&first, &t.frame, 0)) return false;
    *out = std::move(t);
    return true;
}

} // namespace os2host
