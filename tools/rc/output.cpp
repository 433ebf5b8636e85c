/*
 * Serialises compiled resources and writes the results to disk. encodeDialog flattens a dialog
 * tree into bytes, and buildBlob packs a set's entries behind a header and a directory of offsets.
 * buildAsm produces assembler text that embeds the blob file and lists it for registration, and
 * buildDepfile produces a make rule. These only build strings; writeFileAtomic puts them in place.
 */
#include "output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace rc
{
namespace
{

void putU32(std::string* out, uint32_t v)
{
    // Shifts fix the order as little-endian on any host: 0x12345678 becomes 78 56 34 12.
    char b[4] = {(char)(v & 0xFF), (char)(v >> 8 & 0xFF), (char)(v >> 16 & 0xFF), (char)(v >> 24 & 0xFF)};
    out->append(b, 4);
}
void putBytes(std::string* out, const std::string& s)
{
    // The length comes first and no terminator follows, so the bytes may contain zeros.
    putU32(out, (uint32_t)s.size());
    *out += s;
}

void encodeItem(const os2host::DialogItem& item, std::string* out)
{
    putU32(out, item.classNumber);
    putU32(out, item.id);
    putU32(out, item.style);
    putU32(out, item.frameFlags);
    putU32(out, (uint32_t)item.x);
    // The casts keep the bit pattern, so -1 is stored as 0xFFFFFFFF.
    putU32(out, (uint32_t)item.y);
    putU32(out, (uint32_t)item.cx);
    putU32(out, (uint32_t)item.cy);
    putBytes(out, item.className);
    putBytes(out, item.text);
    putU32(out, (uint32_t)item.presParams.size());
    for (const os2host::PresParam& pp : item.presParams)
    {
        putU32(out, pp.id);
        putBytes(out, pp.value);
    }
    // The count precedes the children, each of which is written whole with its own descendants, so
    // a reader can rebuild the tree in one pass.
    putU32(out, (uint32_t)item.children.size());
    for (const os2host::DialogItem& child : item.children)
        encodeItem(child, out);
}

// Quotes a path for the assembler's .incbin and for make-style depfiles.
std::string asmQuoted(const std::string& s)
{
    std::string q = "\"";
    for (char c : s)
    {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}
std::string depEscaped(const std::string& s)
{
    std::string q;
    for (char c : s)
    {
        if (c == ' ' || c == '#')
            q += '\\';
        if (c == '$')
            q += '$';
        q += c;
    }
    return q;
}

} // namespace

std::string encodeDialog(const os2host::DialogTemplate& t)
{
    std::string out;
    putU32(&out, 1);
    putU32(&out, t.codePage);
    encodeItem(t.frame, &out);
    return out;
}

std::string buildBlob(const ResourceSet& set, std::string* error)
{
    const uint64_t count = set.entries.size();
    // A 16-byte header and 16 bytes per entry: with two entries the data starts at 48.
    uint64_t offset = 16 + 16 * count;
    std::string blob;
    std::string data;
    blob.reserve(offset);
    blob.append("QMRS", 4);
    putU32(&blob, 1);
    putU32(&blob, (uint32_t)count);
    putU32(&blob, 0);
    uint64_t total = offset;
    for (const auto& [key, bytes] : set.entries)
        total = (total + bytes.size() + 1 + 7) / 8 * 8;
    // Must come before the offsets and sizes are narrowed to 32 bits below. On this error the
    // result is empty; on success *error is left untouched.
    if (total > 0xFFFFFFFFull)
    {
        *error = "resources too large: more than 4 GiB";
        return {};
    }
    for (const auto& [key, bytes] : set.entries)
    {
        putU32(&blob, key.first);
        putU32(&blob, key.second);
        putU32(&blob, (uint32_t)offset);
        putU32(&blob, (uint32_t)bytes.size());
        // Must agree with the padding appended below. A 10-byte entry at 48 ends at 58 and the
        // next starts at 64; an 8-byte one ends at 56 and gets eight zeros, also reaching 64.
        offset = (offset + bytes.size() + 1 + 7) / 8 * 8;
    }
    blob.reserve(total);
    for (const auto& [key, bytes] : set.entries)
    {
        blob += bytes;
        blob.append((8 - blob.size() % 8), '\0'); // at least the one ending zero
    }
    return blob;
}

std::string buildAsm(const std::string& blobPath, const std::string& script)
{
    std::string s;
    s += "/* Made by os2rc from " + script + ": links the compiled resources into the program. */\n";
    s += "\t.section .rodata.qm_resource_blob,\"a\",@progbits\n";
    s += "\t.balign 16\n";
    s += ".Lqm_resource_begin:\n";
    s += "\t.incbin " + asmQuoted(blobPath) + "\n";
    s += ".Lqm_resource_end:\n";
    // One { address, size } record per blob; the program's registration
    // walks the section from __start_qm_resource_list to its stop symbol.
    s += "\t.section qm_resource_list,\"aw\",@progbits\n";
    s += "\t.balign 8\n";
    // .dc.a emits a value of the target's address size, matching the pointer and size_t of
    // LinkedBlob.
    s += "\t.dc.a .Lqm_resource_begin\n";
    s += "\t.dc.a .Lqm_resource_end - .Lqm_resource_begin\n";
    s += "\t.section .note.GNU-stack,\"\",@progbits\n";
    return s;
}

std::string buildDepfile(const std::string& target, const ResourceSet& set)
{
    std::string s = depEscaped(target) + ":";
    for (const std::string& d : set.dependencies)
        s += " \\\n  " + depEscaped(d);
    return s + "\n";
}

bool writeFileAtomic(const std::string& path, const std::string& bytes)
{
    // The temporary file sits beside the target, so the rename stays within one file system; the
    // process id keeps parallel runs apart.
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        // A failed open also lands here, because writing to an unopened stream fails. The flush
        // brings out errors such as a full disk before the rename.
        if (!f.write(bytes.data(), (std::streamsize)bytes.size()) || !f.flush())
        {
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec)
    {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace rc
