// The resources of the LX programs, in the binary forms of OS/2's resource
// compiler: the launcher's string table with its texts, dialogs that agree
// item for item with the Linux build's, the start-up icon as an OS/2 colour
// icon of its picture, and payload groups that expand to the LX payload
// programs and carry their check values.
#define INCL_WIN
#define INCL_GPI
#include <os2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "gpi_host.h"
#include "implode.h"
#include "os2_build.h"
#include "resources.h"
#include "shell_command.h"

namespace
{

using os2host::DialogItem;
using os2host::DialogTemplate;

// Reads n bytes (at most 4) as a little-endian number: the bytes 34 12 give 0x1234. Bytes past the
// end count as zero, so a short buffer yields a smaller number, not a failure; callers that care
// about truncation must check the size themselves.
uint32_t le(const std::string& b, size_t at, size_t n)
{
    uint32_t v = 0;
    for (size_t i = 0; i < n && at + i < b.size(); ++i)
        v |= (uint32_t)(uint8_t)b[at + i] << (8 * i);
    return v;
}

// ---- OS/2's binary dialog template ------------------------------------------
// A header (size, type, code page, offset of the items, status, focus item,
// presentation-parameter offset) and 30-byte items in template order, each
// with its child count; texts, class names, control data and presentation
// parameters lie behind the items. A text that names a resource is 0xFF and
// its 16-bit id ("#1000" to the window procedure).
bool decodeItem(const std::string& b, size_t* at, DialogItem* out, std::string* why)
{
    // All offsets in an item count from the start of the template, so the whole template is passed
    // down and only the position *at moves on.
    const size_t i = *at;
    if (i + 30 > b.size())
        return *why = "an item runs past the template", false;
    const uint32_t children = le(b, i + 2, 2), cchClass = le(b, i + 4, 2), offClass = le(b, i + 6, 2);
    const uint32_t cchText = le(b, i + 8, 2), offText = le(b, i + 10, 2);
    // With a class name length of zero, the offset field holds the number of a predefined class
    // instead of an offset.
    if (cchClass)
        out->className = b.substr(offClass, cchClass);
    else
        out->classNumber = offClass;
    std::string text = cchText ? b.substr(offText, cchText) : "";
    // The closing NUL goes first, so that texts compare equal with the Linux build's and the size
    // test below sees only the marker and the id.
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    // The bytes FF E8 03 become "#1000": the id is read from the two bytes after the marker.
    if (text.size() == 3 && (uint8_t)text[0] == 0xFF)
        text = "#" + std::to_string(le(text, 1, 2));
    out->text = text;
    out->style = le(b, i + 12, 4);
    // The cast to 16 signed bits keeps negative positions: 0xFFFF is read as -1, not 65535.
    out->x = (int16_t)le(b, i + 16, 2);
    out->y = (int16_t)le(b, i + 18, 2);
    out->cx = (int16_t)le(b, i + 20, 2);
    out->cy = (int16_t)le(b, i + 22, 2);
    out->id = le(b, i + 24, 2);
    // An offset of 0xFFFF in either field means that the item has no such data.
    const uint32_t offPres = le(b, i + 26, 2), offCtl = le(b, i + 28, 2);
    // A frame's control data: its frame creation flags.
    if (out->classNumber == 1 && offCtl != 0xFFFF)
        out->frameFlags = le(b, offCtl, 4);
    if (offPres != 0xFFFF)
    {
        // PRESPARAMS: the size of what follows, then id, size, value each.
        const uint32_t cb = le(b, offPres, 4);
        // Each entry takes 8 bytes for id and size plus its value. One parameter with a 4-byte
        // value has cb = 12: p goes from offPres + 4 to offPres + 16, and the loop ends. The
        // second condition keeps the entry's head inside the template even if cb claims more.
        for (size_t p = offPres + 4; p + 8 <= offPres + 4 + cb && p + 8 <= b.size();)
        {
            os2host::PresParam pp;
            pp.id = le(b, p, 4);
            const uint32_t n = le(b, p + 4, 4);
            pp.value = b.substr(p + 8, n);
            out->presParams.push_back(pp);
            p += 8 + n;
        }
    }
    *at = i + 30;
    // The children follow their parent directly, each with its own descendants behind it. Every
    // call leaves *at behind the whole subtree it read, which is where the next sibling starts;
    // the step past this item must therefore come before the loop.
    for (uint32_t c = 0; c < children; ++c)
    {
        // The child is filled in place. The recursion appends only to the child's own list, so the
        // pointer into this one holds during the call.
        out->children.emplace_back();
        if (!decodeItem(b, at, &out->children.back(), why))
            return false;
    }
    return true;
}

// Checks the 14-byte header, then decodes the first item as the frame; the other items are reached
// only as its descendants. On false, `why` has the reason and `out` may be partly filled.
bool decodeOs2Dialog(const std::string& b, DialogTemplate* out, std::string* why)
{
    // The size field must equal the resource's exact length, so trailing padding is refused as
    // well as truncation.
    if (b.size() < 14 || le(b, 0, 2) != b.size() || le(b, 2, 2) != 0)
        return *why = "not a dialog template", false;
    out->codePage = le(b, 4, 2);
    size_t at = le(b, 6, 2);
    return decodeItem(b, &at, &out->frame, why);
}

// Compares two items and then their subtrees. Differences in single fields are all reported, but a
// differing count ends the comparison of this item, because the loops index both lists by the same
// i. The caller still goes on to the next sibling.
void expectSameItem(const DialogItem& os2, const DialogItem& linux, const std::string& where)
{
    SCOPED_TRACE(where + " id " + std::to_string(linux.id));
    EXPECT_EQ(os2.classNumber, linux.classNumber);
    EXPECT_EQ(os2.className, linux.className);
    EXPECT_EQ(os2.id, linux.id);
    EXPECT_EQ(os2.style, linux.style) << std::hex << os2.style << " " << linux.style;
    EXPECT_EQ(os2.frameFlags, linux.frameFlags);
    EXPECT_EQ(os2.x, linux.x);
    EXPECT_EQ(os2.y, linux.y);
    EXPECT_EQ(os2.cx, linux.cx);
    EXPECT_EQ(os2.cy, linux.cy);
    EXPECT_EQ(os2.text, linux.text);
    ASSERT_EQ(os2.presParams.size(), linux.presParams.size());
    for (size_t i = 0; i < os2.presParams.size(); ++i)
    {
        EXPECT_EQ(os2.presParams[i].id, linux.presParams[i].id);
        EXPECT_EQ(os2.presParams[i].value, linux.presParams[i].value);
    }
    ASSERT_EQ(os2.children.size(), linux.children.size());
    for (size_t i = 0; i < os2.children.size(); ++i)
        expectSameItem(os2.children[i], linux.children[i], where);
}

// ---- The Linux build's compiled resources (platform/core/resources.h) --------
std::map<std::pair<uint32_t, uint32_t>, std::string> linuxResources(const char* blobPath)
{
    // The index begins after a 16-byte header whose count is at offset 8. Each 16-byte entry has
    // type, id, offset from the start of the blob, and size; entry 2 is at 16 + 32 = 48.
    std::map<std::pair<uint32_t, uint32_t>, std::string> entries;
    std::string blob = os2check::readBytes(blobPath);
    EXPECT_TRUE(os2host::validResourceBlob(blob.data(), blob.size())) << blobPath;
    const uint32_t count = le(blob, 8, 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t e = 16 + 16 * (size_t)i;
        entries[{le(blob, e, 4), le(blob, e + 4, 4)}] = blob.substr(le(blob, e + 8, 4), le(blob, e + 12, 4));
    }
    return entries;
}

// An OS/2 program and the path of the resource blob that the Linux build has for it.
struct Dialogs
{
    const char* program;
    const char* blob;
};

// GoogleTest finds this by argument lookup and prints the program's name for the parameter.
void PrintTo(const Dialogs& d, std::ostream* os)
{
    *os << d.program;
}

class LxDialogs : public ::testing::TestWithParam<Dialogs>
{
};

TEST_P(LxDialogs, AgreeWithTheLinuxBuildItemForItem)
{
    lx::Module m;
    QM_READ_LX(GetParam().program, m);
    std::set<uint32_t> os2Ids, linuxIds;
    // Gathered apart from the loop below, which goes by the Linux dialogs and would not notice one
    // that only the LX program has.
    for (const lx::Resource& r : m.resources)
        if (r.type == RT_DIALOG)
            os2Ids.insert(r.id);
    for (const auto& [key, bytes] : linuxResources(GetParam().blob))
    {
        if (key.first != RT_DIALOG)
            continue;
        linuxIds.insert(key.second);
        DialogTemplate linux, os2;
        ASSERT_TRUE(os2host::decodeDialogTemplate(bytes.data(), bytes.size(), &linux));
        const lx::Resource* r = m.resource(RT_DIALOG, (uint16_t)key.second);
        ASSERT_NE(r, nullptr) << "dialog " << key.second;
        std::string why;
        ASSERT_TRUE(decodeOs2Dialog(r->bytes, &os2, &why)) << "dialog " << key.second << ": " << why;
        EXPECT_EQ(os2.codePage, 437u);
        expectSameItem(os2.frame, linux.frame, "dialog " + std::to_string(key.second));
    }
    // Without this, two empty sets would agree and the test would pass having compared nothing.
    EXPECT_FALSE(linuxIds.empty());
    EXPECT_EQ(os2Ids, linuxIds);
}

INSTANTIATE_TEST_SUITE_P(Os2Build, LxDialogs,
                         ::testing::Values(Dialogs{"QM20SET.EXE", QM20SET_BLOB}, Dialogs{"TXOS2INS.EXE", TXOS2INS_BLOB}),
                         [](const ::testing::TestParamInfo<Dialogs>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the extension is cut: QM20SET.EXE gives QM20SET.
                             std::string n = info.param.program;
                             return n.substr(0, n.find('.'));
                         });

TEST(LauncherResources, StringTableHoldsTheLaunchersTexts)
{
    lx::Module m;
    QM_READ_LX("QM20SET.EXE", m);
    const std::map<uint16_t, std::string> texts = {
        {61, "Setup is unable to locate the script file <%s> which is needed to complete the installation. "
             "Error 107."},
        {62, "Setup is unable to run an intermediate file needed to proceed with the installation. Error 105."},
        {63, "Setup is unable to find a hard disk location to store temporary files.Make at least 500KB free disk "
             "space available and then try the installation again.Error 101."},
        {64, "Setup is unable to run an intermediate file needed to proceed with the installation. Error 106."},
        {65, "Setup is unable to run an intermediate file needed to proceed with the installation. Error 104."},
        {66, "Setup was started with a command line argument that contained an incomplete parameter quote '%s'. "
             "Error 110."},
        {400, "Setup Initialization Error"},
        {401, "2000"},
        {10000, "##Version## 2.00.062.0"},
    };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(m.string(id).value_or("(missing)"), text) << "string " << id;
    // The table holds what the Linux build's holds, but for the strings that
    // the packing of each build's own payload writes.
    std::set<uint32_t> packed;
    {
        std::istringstream groups(os2check::readBytes(QM_PAYLOAD_GROUPS));
        std::string line;
        bool inTable = false;
        while (std::getline(groups, line))
        {
            // rfind with position 0 tests for a prefix. Between the two keywords, a line with a
            // digit and a comma counts as an entry, and its first number is the string's id.
            if (line.rfind("STRINGTABLE", 0) == 0)
                inTable = true;
            else if (line.rfind("END", 0) == 0)
                inTable = false;
            else if (inTable && line.find_first_of("0123456789") != std::string::npos && line.find(',') != std::string::npos)
                packed.insert((uint32_t)std::stoul(line.substr(line.find_first_of("0123456789"))));
        }
    }
    // Shows that the parsing found the entries of both groups; the ids collected here are left out
    // of the comparison below.
    EXPECT_TRUE(packed.count(500) && packed.count(600));
    for (const auto& [key, bytes] : linuxResources(QM20SET_BLOB))
    {
        if (key.first != RT_STRING || packed.count(key.second))
            continue;
        EXPECT_EQ(m.string((uint16_t)key.second).value_or("(missing)"), bytes) << "string " << key.second;
    }
}

// The groups' chunks expand, one by one and in order, to the payload
// programs of the OS/2 build.
struct Chunk
{
    // Borrowed: the resource's bytes must outlive the decoding.
    const std::string* bytes;
    size_t at = 0;
    std::string out;
};
// The callbacks below ignore their context argument and work on this chunk, so it must be set
// before each ImplodeDecode call.
Chunk* g_chunk = nullptr;

// Hands out the next bytes, at most *size of them, and returns how many; 0 once the chunk is used
// up.
uint32_t ChunkRead(uint8_t* buffer, uint32_t* size, void*)
{
    size_t n = std::min<size_t>(*size, g_chunk->bytes->size() - g_chunk->at);
    std::memcpy(buffer, g_chunk->bytes->data() + g_chunk->at, n);
    g_chunk->at += n;
    return (uint32_t)n;
}

void ChunkWrite(uint8_t* buffer, uint32_t* count, void*)
{
    g_chunk->out.append((const char*)buffer, *count);
}

TEST(LauncherResources, PayloadGroupsExpandToTheLxPayloadPrograms)
{
    lx::Module m;
    QM_READ_LX("QM20SET.EXE", m);
    // A group G keeps its chunk count in string G, its check value in string G+1 and its chunks in
    // resources of type 3000 from id G on.
    for (const auto& [group, program] : {std::pair<uint16_t, const char*>{500, "QM20INST.EXE"}, {600, "QM20DEL.EXE"}})
    {
        SCOPED_TRACE(program);
        const std::string expected = os2check::readBytes(os2check::buildDir() / program);
        ASSERT_FALSE(expected.empty());
        const std::string count = m.string(group).value_or("");
        ASSERT_FALSE(count.empty()) << "no chunk count " << group;
        const int chunks = std::stoi(count);
        // Rounded up: 50000 bytes make one chunk, 50001 make two.
        EXPECT_EQ(chunks, (int)((expected.size() + 49999) / 50000));
        std::string joined;
        for (int i = 0; i < chunks; ++i)
        {
            const lx::Resource* r = m.resource(3000, (uint16_t)(group + i));
            ASSERT_NE(r, nullptr) << "chunk " << group + i;
            ASSERT_GE(r->bytes.size(), 2u);
            // The length is given because the first byte is NUL; a plain literal would end there
            // and be empty.
            EXPECT_EQ(r->bytes.substr(0, 2), std::string("\0\6", 2)) << "raw literals, 4096-byte dictionary";
            Chunk c{&r->bytes, 0, ""};
            std::vector<uint8_t> state(sizeof(ImplodeState), 0);
            g_chunk = &c;
            EXPECT_EQ(ImplodeDecode(ChunkRead, ChunkWrite, (ImplodeState*)state.data(), nullptr), IMPLODE_OK);
            g_chunk = nullptr;
            EXPECT_LT(c.out.size(), 64010u);
            joined += c.out;
        }
        EXPECT_FALSE(m.resource(3000, (uint16_t)(group + chunks))) << "a chunk beyond the count";
        // Compared as a bool, so a mismatch prints the message and not two whole binaries.
        EXPECT_TRUE(joined == expected) << "the chunks do not expand to " << program;
        // String G+1: the program's check value, the CRC cksum gives it.
        int status = -1;
        // cksum prints the CRC in decimal first, and stoul stops at the blank after it.
        const std::string sum =
            qmtest::runCommand("cksum < '" + (os2check::buildDir() / program).string() + "'", &status);
        ASSERT_EQ(status, 0);
        char check[16];
        // Eight capital hex digits with leading zeros: 255 becomes 000000FF.
        std::snprintf(check, sizeof check, "%08lX", std::stoul(sum));
        EXPECT_EQ(m.string((uint16_t)(group + 1)).value_or("(missing)"), check);
    }
}

// Pointer 1000 is an OS/2 colour icon: the picture, its grey ground
// transparent.
TEST(LauncherResources, StartupIconIsAnOs2ColourIconOfItsPicture)
{
    lx::Module m;
    QM_READ_LX("QM20SET.EXE", m);
    const lx::Resource* r = m.resource(RT_POINTER, 1000);
    ASSERT_NE(r, nullptr);
    ASSERT_GE(r->bytes.size(), 2u);
    EXPECT_EQ(le(r->bytes, 0, 2), (uint32_t)BFT_COLORICON);
    os2host::Surface icon, picture;
    ASSERT_TRUE(os2host::decodePointerBytes(r->bytes.data(), r->bytes.size(), &icon));
    const std::string bmp = os2check::readBytes(SETUP_ICON_PICTURE);
    ASSERT_TRUE(os2host::decodeBitmapBytes(bmp.data(), bmp.size(), &picture));
    // Equal sizes let one index address the same pel in both surfaces below.
    ASSERT_EQ(icon.cx, picture.cx);
    ASSERT_EQ(icon.cy, picture.cy);
    size_t clear = 0;
    for (size_t i = 0; i < picture.pels.size(); ++i)
    {
        // Ground pels must come out of the icon as 0xFF000000, the others with the picture's own
        // colour.
        const bool ground = picture.pels[i] == 0xC0C0C0;
        clear += ground;
        EXPECT_EQ(icon.pels[i], ground ? 0xFF000000u : picture.pels[i]) << "pel " << i;
    }
    // A picture without any ground would leave the transparent case untested.
    EXPECT_NE(clear, 0u);
}

} // namespace
