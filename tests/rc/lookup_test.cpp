// Resources compiled by os2rc into this program (lookup.rc, included.rc and a
// generated script with a 4 MiB resource), read back through the run-time
// look-up exactly as the host layer's calls read them.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "blob_pattern.h"
#include "lookup_ids.h"
#include "resources.h"

using os2host::DialogItem;
using os2host::DialogTemplate;
using os2host::PresParam;
using os2host::Resource;

namespace
{

// Looks up strings, binary data and dialog templates by module, type and id and compares them with
// expected tables; further tests give the template decoder and the blob check hand-made bytes that
// they must refuse. Dialog tests load a template, compare the frame and its children through
// expectItem() and check the remaining fields themselves. Sentinel values show that a failed
// look-up leaves the caller's output untouched. The last test registers a second blob for module 0
// and nothing takes it away again, so tests that expect string 9999 to be absent must run before
// it.
ULONG classNumber(PCSZ wc)
{
    // Predefined window classes are numbers cast to string pointers, so the pointer must not be
    // read as text; the low 16 bits are the number.
    return (ULONG)(uintptr_t)wc & 0xFFFF;
}

std::string fileBytes(const std::string& name)
{
    // A file that cannot be opened gives an empty string, which the caller has to reject before
    // comparing.
    std::ifstream f(std::string(RC_TEST_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string bytesOf(const Resource& r)
{
    return std::string((const char*)r.data, r.size);
}

// Gives the four bytes of a number as the resources store them, low byte first: 0x00FF0000 becomes
// 00 00 FF 00.
std::string le32(ULONG v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += (char)(v >> (8 * i) & 0xFF);
    return s;
}

struct StringCase
{
    ULONG id;
    std::string text;
};

TEST(RcStrings, EachIdGivesItsBytes)
{
    const StringCase cases[] = {
        {STR_PLAIN, "Setup Initialization Error"},
        {STR_ESCAPES, "tab\there\nnew\\back\"quoteAB"},
        {STR_DOUBLED, "say \"hi\" \".\""},
        {STR_PATH, "C:\\DSPAPP\\NEW"}, // unknown escapes keep their backslash
        {STR_CP437, "\x82\xE9\xB0\x9B\xFF"}, // code page 437 bytes, unconverted
        {1003, "expression id"},             // STR_BASE | 2 + 1
        {STR_EMPTY, ""},
        {STR_JOINED, "abcd"},
        {500, "2000"},                       // STR_NUMBER is 401 + 99
        {STR_INCLUDED, "from the included script"},
        {STR_BIG_COUNT, "1"},                // from the generated script
    };
    for (const StringCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Set anew for each id: with an empty start value, STR_EMPTY would pass even if the
        // look-up wrote nothing.
        std::string text = "sentinel";
        ASSERT_TRUE(os2host::findString(0, c.id, &text));
        EXPECT_EQ(text, c.text);
        Resource r;
        // A string is also an ordinary resource of type RT_STRING. Its size leaves out the closing
        // zero byte, so the byte at index `size` may be read and must be zero.
        ASSERT_TRUE(os2host::findResource(0, RT_STRING, c.id, &r));
        EXPECT_EQ(r.size, c.text.size());
        EXPECT_EQ(((const char*)r.data)[r.size], '\0') << "a string ends with a zero byte";
    }
}

TEST(RcStrings, MissingIdOrOtherModuleLeavesOutputAlone)
{
    std::string text = "sentinel";
    EXPECT_FALSE(os2host::findString(0, 9999, &text));
    EXPECT_FALSE(os2host::findString(0, STR_PLAIN + 1000, &text));
    EXPECT_FALSE(os2host::findString(7, STR_PLAIN, &text)); // another module
    EXPECT_EQ(text, "sentinel");
    EXPECT_FALSE(os2host::findString(0, STR_PLAIN, nullptr));
}

struct FileCase
{
    ULONG type, id;
    const char* file;
};

TEST(RcBinary, ResourcesHoldTheFilesBytes)
{
    // An id is unique just within its type: BMP_LOGO and DLG_STARTUP are both 7500.
    const FileCase cases[] = {
        {RT_POINTER, PTR_SETUP, "pointer.ptr"},
        {RT_POINTER, ICO_PLAIN, "pointer.ptr"}, // ICON with an unquoted name
        {RT_BITMAP, BMP_LOGO, "logo.bmp"},
        {RT_PAYLOAD, CHUNK_ID, "chunk.bin"},
    };
    for (const FileCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        std::string expected = fileBytes(c.file);
        ASSERT_FALSE(expected.empty());
        Resource r;
        ASSERT_TRUE(os2host::findResource(0, c.type, c.id, &r));
        EXPECT_EQ(bytesOf(r), expected);
        // This is about the address in memory, so it depends on where the blob itself starts as
        // well as on the offsets inside it.
        EXPECT_EQ((uintptr_t)r.data % 8, 0u);
    }
}

TEST(RcBinary, MegabytesFromAGeneratedScript)
{
    Resource r;
    ASSERT_TRUE(os2host::findResource(0, RT_PAYLOAD, BIG_ID, &r));
    ASSERT_EQ(r.size, rctest::kBigSize);
    const unsigned char* p = (const unsigned char*)r.data;
    // Mismatches are counted and checked once at the end, because an assertion for each of the
    // 4194307 bytes would be slow and could flood the log.
    size_t bad = 0;
    for (size_t i = 0; i < r.size; ++i)
        bad += p[i] != rctest::patternByte((uint32_t)i);
    EXPECT_EQ(bad, 0u);
}

TEST(RcBinary, MissingResourceLeavesOutputAlone)
{
    const FileCase missing[] = {
        {RT_PAYLOAD, CHUNK_ID + 1, nullptr}, // the next chunk of a group
        {RT_BITMAP, BMP_LOGO + 1, nullptr},
        {RT_POINTER, BMP_LOGO, nullptr},     // an id of another type
        {RT_DIALOG, DLG_ALL + 100, nullptr},
    };
    int sentinel = 0;
    for (const FileCase& c : missing)
    {
        Resource r{&sentinel, 12345};
        EXPECT_FALSE(os2host::findResource(0, c.type, c.id, &r));
        EXPECT_EQ(r.data, &sentinel);
        EXPECT_EQ(r.size, 12345u);
    }
    Resource r;
    EXPECT_FALSE(os2host::findResource(1, RT_POINTER, PTR_SETUP, &r));
    EXPECT_FALSE(os2host::findResource(0, RT_POINTER, PTR_SETUP, nullptr));
}

// One expected item, its children left out.
struct ItemCase
{
    ULONG id;
    // The number of a predefined class, or 0 when the class goes by name; className then holds the
    // name and is otherwise empty.
    ULONG classNo;
    const char* className;
    ULONG style;
    LONG x, y, cx, cy;
    std::string text;
};

// Compares the fields that ItemCase has. Frame flags, presentation parameters and children are not
// looked at, so callers check those themselves. EXPECT lets one call report every field that
// differs instead of stopping at the first.
void expectItem(const DialogItem& got, const ItemCase& want)
{
    SCOPED_TRACE("item " + std::to_string(want.id) + " " + want.text);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.classNumber, want.classNo);
    EXPECT_EQ(got.className, want.className);
    EXPECT_EQ(got.style, want.style) << std::hex << got.style << " vs " << want.style;
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
    EXPECT_EQ(got.text, want.text);
}

const ULONG kStatic = classNumber(WC_STATIC);
const ULONG kButton = classNumber(WC_BUTTON);

TEST(RcDialogs, StartupDialog)
{
    DialogTemplate t;
    ASSERT_TRUE(os2host::loadDialogTemplate(0, DLG_STARTUP, &t));
    EXPECT_EQ(t.id, (ULONG)DLG_STARTUP);
    EXPECT_EQ(t.codePage, 437u);
    expectItem(t.frame, {DLG_STARTUP, classNumber(WC_FRAME), "", WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, 73, 67,
                         214, 43, ""});
    EXPECT_EQ(t.frame.frameFlags, 0u);
    ASSERT_EQ(t.frame.presParams.size(), 1u);
    EXPECT_EQ(t.frame.presParams[0].id, (ULONG)PP_FONTNAMESIZE);
    // Length 4 takes in the literal's own terminator after its three characters; the plain string
    // would be a byte short.
    EXPECT_EQ(t.frame.presParams[0].value, std::string("12.", 4)); // with its zero byte
    ASSERT_EQ(t.frame.children.size(), 2u);
    expectItem(t.frame.children[0], {101, kStatic, "",
                                     SS_TEXT | DT_CENTER | DT_VCENTER | DT_MNEMONIC | WS_GROUP | WS_VISIBLE, 49, 17,
                                     153, 9, "Setup is initializing. Please wait ..."});
    expectItem(t.frame.children[1], {1000, kStatic, "", SS_ICON | WS_VISIBLE, 24, 13, 18, 16, "#1000"});
    for (const DialogItem& c : t.frame.children)
    {
        EXPECT_TRUE(c.presParams.empty());
        EXPECT_TRUE(c.children.empty());
        EXPECT_EQ(c.frameFlags, 0u);
    }
}

TEST(RcDialogs, LogoFrameWithDefaultStyle)
{
    DialogTemplate t;
    ASSERT_TRUE(os2host::loadDialogTemplate(0, DLG_LOGO, &t));
    expectItem(t.frame, {DLG_LOGO, classNumber(WC_FRAME), "", FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS, 39, 76,
                         192, 114, ""});
    EXPECT_EQ(t.frame.frameFlags, (ULONG)FCF_DLGBORDER);
    ASSERT_EQ(t.frame.presParams.size(), 1u);
    EXPECT_EQ(t.frame.presParams[0].value, std::string("8.Helv", 7));
    EXPECT_TRUE(t.frame.children.empty());
}

TEST(RcDialogs, EveryControlKeywordInTemplateOrder)
{
    DialogTemplate t;
    ASSERT_TRUE(os2host::loadDialogTemplate(0, DLG_ALL, &t));
    EXPECT_EQ(t.codePage, 850u);
    expectItem(t.frame, {DLG_ALL, classNumber(WC_FRAME), "", FS_DLGBORDER | WS_SAVEBITS | WS_CLIPSIBLINGS, 35, 38, 280,
                         183, "All ~controls"});
    EXPECT_EQ(t.frame.frameFlags, (ULONG)(FCF_TITLEBAR | FCF_SYSMENU));
    EXPECT_TRUE(t.frame.presParams.empty());
    // Matched with the children by index, so the rows must stay in the order of the template. The
    // custom control must remain the last row, because back() and the final loop below rely on it.
    const ItemCase want[] = {
        {100, kStatic, "", SS_GROUPBOX | WS_GROUP | WS_VISIBLE, 13, 87, 257, 90, "Product Selection"},
        {2000, kButton, "", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 21, 157, 239, 10,
         "Install Tarix ~Runtime"},
        {4000, kStatic, "", SS_TEXT | DT_MNEMONIC | WS_DISABLED | WS_VISIBLE, 38, 144, 61, 8, "A~udio adapter:"},
        // a kind of combo box given replaces the default kind
        {5000, classNumber(WC_COMBOBOX), "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_DISABLED | WS_VISIBLE, 108, 98, 82, 56,
         "Harborline\nReefdeck"},
        {5001, classNumber(WC_COMBOBOX), "", CBS_SIMPLE | WS_TABSTOP | WS_VISIBLE, 1, 2, 3, 4, ""},
        {2001, kButton, "", BS_CHECKBOX | WS_TABSTOP | WS_VISIBLE, 21, 128, 239, 10, "Check"},
        {11, kStatic, "", SS_TEXT | DT_CENTER | WS_GROUP | WS_VISIBLE, 5, 6, 7, 8, "Centre"},
        {12, kStatic, "", SS_TEXT | DT_RIGHT | WS_GROUP | WS_VISIBLE, 5, 6, 7, 8, "Right"},
        {3000, classNumber(WC_ENTRYFIELD), "", ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE, 17, 56, 245, 9, ""},
        {1, kButton, "", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, 23, 7, 70, 14, "~Begin Install"},
        {1000, kButton, "", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 187, 7, 70, 14, "E~xit Install"},
        {6000, 0, "MyClass", WS_VISIBLE | 0x10, -5, -6, 7, 8, "Custom"}, // CONTROL: the style as given
    };
    ASSERT_EQ(t.frame.children.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i)
    {
        expectItem(t.frame.children[i], want[i]);
        EXPECT_EQ(t.frame.children[i].frameFlags, 0u);
    }
    const DialogItem& custom = t.frame.children.back();
    ASSERT_EQ(custom.presParams.size(), 2u);
    EXPECT_EQ(custom.presParams[0].id, (ULONG)PP_FOREGROUNDCOLOR);
    EXPECT_EQ(custom.presParams[0].value, le32(0x00FF0000));
    EXPECT_EQ(custom.presParams[1].id, 0x1234u);
    // A parameter may hold several values with nothing between them: the string "a" with its zero
    // byte, then the number, giving 61 00 04 03 02 01.
    EXPECT_EQ(custom.presParams[1].value, std::string("a", 2) + le32(0x01020304));
    ASSERT_EQ(custom.children.size(), 1u);
    expectItem(custom.children[0], {6001, kButton, "", BS_PUSHBUTTON | WS_VISIBLE, 1, 1, 2, 2, "#77"});
    for (size_t i = 0; i + 1 < std::size(want); ++i)
        EXPECT_TRUE(t.frame.children[i].children.empty());
}

TEST(RcDialogs, FrameInBracesTakesBlockPresParams)
{
    DialogTemplate t;
    ASSERT_TRUE(os2host::loadDialogTemplate(0, DLG_BRACES, &t));
    expectItem(t.frame, {DLG_BRACES, classNumber(WC_FRAME), "", WS_VISIBLE, 0, 0, 10, 10, "Braces"});
    EXPECT_EQ(t.frame.frameFlags, (ULONG)FCF_TITLEBAR);
    ASSERT_EQ(t.frame.presParams.size(), 1u);
    EXPECT_EQ(t.frame.presParams[0].value, std::string("10.System Proportional", 23));
    ASSERT_EQ(t.frame.children.size(), 1u);
    expectItem(t.frame.children[0], {1, kStatic, "", SS_TEXT | WS_GROUP | WS_VISIBLE, 0, 0, 1, 1, "x"});
}

TEST(RcDialogs, IncludedScriptWithItsCodePage)
{
    DialogTemplate t;
    ASSERT_TRUE(os2host::loadDialogTemplate(0, DLG_INCLUDED, &t));
    EXPECT_EQ(t.codePage, 850u);
    expectItem(t.frame, {DLG_INCLUDED, classNumber(WC_FRAME), "", FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS, 1, 2,
                         3, 4, "Included"});
}

TEST(RcDialogs, MissingTemplateLeavesOutputAlone)
{
    DialogTemplate t;
    // One field of the template and one of its frame, so that a write at either level would show.
    t.id = 4242;
    t.frame.text = "sentinel";
    EXPECT_FALSE(os2host::loadDialogTemplate(0, 9999, &t));
    EXPECT_FALSE(os2host::loadDialogTemplate(0, STR_PLAIN, &t)); // a string id, not a dialog
    EXPECT_FALSE(os2host::loadDialogTemplate(3, DLG_STARTUP, &t));
    EXPECT_EQ(t.id, 4242u);
    EXPECT_EQ(t.frame.text, "sentinel");
}

// ---- hostile bytes --------------------------------------------------------

TEST(RcDecode, EveryTruncationOfATemplateFails)
{
    Resource r;
    ASSERT_TRUE(os2host::findResource(0, RT_DIALOG, DLG_ALL, &r));
    DialogTemplate full;
    // The whole template has to decode first; otherwise the failures below would prove nothing
    // about the cuts.
    ASSERT_TRUE(os2host::decodeDialogTemplate(r.data, r.size, &full));
    for (size_t n = 0; n < r.size; ++n)
    {
        DialogTemplate t;
        t.frame.text = "sentinel";
        ASSERT_FALSE(os2host::decodeDialogTemplate(r.data, n, &t)) << n;
        ASSERT_EQ(t.frame.text, "sentinel");
    }
    // The decoder must use up its input exactly: a single extra byte makes it fail.
    std::string longer = bytesOf(r) + '\0';
    DialogTemplate t;
    EXPECT_FALSE(os2host::decodeDialogTemplate(longer.data(), longer.size(), &t)) << "trailing bytes";
}

// Turns pairs of hex digits into bytes; spaces may stand between pairs but not inside one. For
// example, "b5010000" gives b5 01 00 00, which is 437 when read low byte first. std::stoi throws
// on a pair that does not start with a hex digit.
std::string fromHex(const char* hex)
{
    std::string s;
    for (const char* p = hex; p[0] && p[1];)
    {
        if (*p == ' ')
        {
            ++p;
            continue;
        }
        s += (char)std::stoi(std::string(p, 2), nullptr, 16);
        p += 2;
    }
    return s;
}

TEST(RcDecode, HostileTemplatesFail)
{
    // version 1, code page 437, then the frame: class 5, id 1, style, flags,
    // x, y, cx, cy; then its class name, text, parameters and children.
    const std::string head = "01000000 b5010000 05000000 01000000 00000000 00000000 00000000 00000000 00000000 00000000 ";
    // After the head a template goes on with name length, text length, parameter count and child
    // count, each followed by the bytes or items it announces. The first row changes the version
    // to 2; the others break one of these counts. In "parameter value cut", parameter 15 claims 9
    // bytes but 2 follow.
    const struct
    {
        const char* why;
        std::string hex;
    } cases[] = {
        {"wrong version", "02" + head.substr(2) + "00000000 00000000 00000000 00000000"},
        {"name longer than the data", head + "ffffffff 41"},
        {"text longer than the data", head + "00000000 05000000 41424344"},
        {"huge parameter count", head + "00000000 00000000 ffffffff"},
        {"parameter value cut", head + "00000000 00000000 01000000 0f000000 09000000 3132"},
        {"huge child count", head + "00000000 00000000 00000000 ffffff7f"},
        {"child missing", head + "00000000 00000000 00000000 01000000"},
    };
    for (const auto& c : cases)
    {
        std::string b = fromHex(c.hex.c_str());
        DialogTemplate t;
        t.frame.text = "sentinel";
        EXPECT_FALSE(os2host::decodeDialogTemplate(b.data(), b.size(), &t)) << c.why;
        EXPECT_EQ(t.frame.text, "sentinel");
    }
    // The same head with a sound ending: no name, text "AB", parameter 15 with one zero byte, no
    // children. It shows that the head is right and that the rows above fail because of what they
    // change.
    std::string good = fromHex((head + "00000000 02000000 4142 01000000 0f000000 01000000 00 00000000").c_str());
    DialogTemplate t;
    ASSERT_TRUE(os2host::decodeDialogTemplate(good.data(), good.size(), &t));
    EXPECT_EQ(t.frame.classNumber, 5u);
    EXPECT_EQ(t.frame.id, 1u);
    EXPECT_EQ(t.frame.text, "AB");
    ASSERT_EQ(t.frame.presParams.size(), 1u);
    EXPECT_EQ(t.frame.presParams[0].value, std::string(1, '\0'));
    EXPECT_EQ(t.codePage, 437u);
}

TEST(RcBlob, MalformedBlobsAreRefused)
{
    // A blob starts with 16 bytes: the letters QMRS, version 1, the entry count and a zero. Each
    // entry takes 16 bytes more: type, id, offset from the start of the blob, and size. The data
    // follow, with a zero byte after each piece. With two entries the table ends at 16 + 2 * 16 =
    // 48 (0x30), the first offset free for data.
    const struct
    {
        const char* why;
        const char* hex;
    } cases[] = {
        {"too short", "514d5253 01000000 00000000"},
        {"bad magic", "514d5254 01000000 00000000 00000000"},
        {"bad version", "514d5253 02000000 00000000 00000000"},
        {"count beyond the data", "514d5253 01000000 02000000 00000000 05000000 01000000 20000000 00000000 00"},
        {"data beyond the end", "514d5253 01000000 01000000 00000000 05000000 01000000 20000000 08000000 41424300"},
        {"no zero after the data", "514d5253 01000000 01000000 00000000 05000000 01000000 20000000 01000000 4142"},
        {"data inside the table", "514d5253 01000000 01000000 00000000 05000000 01000000 10000000 00000000 00"},
        {"not sorted",
         "514d5253 01000000 02000000 00000000 05000000 02000000 30000000 00000000 05000000 01000000 30000000 00000000 "
         "00"},
        {"twice the same",
         "514d5253 01000000 02000000 00000000 05000000 01000000 30000000 00000000 05000000 01000000 30000000 00000000 "
         "00"},
    };
    // Entries of one type must rise strictly by id, so neither the ids 2, 1 nor a repeated 1 may
    // pass.
    for (const auto& c : cases)
    {
        std::string b = fromHex(c.hex);
        EXPECT_FALSE(os2host::validResourceBlob(b.data(), b.size())) << c.why;
    }
    // The smallest good blobs: empty, and one empty string.
    std::string empty = fromHex("514d5253 01000000 00000000 00000000");
    EXPECT_TRUE(os2host::validResourceBlob(empty.data(), empty.size()));
    // Offset 32 (0x20) lies right behind the single entry; the size is 0, and the one byte there
    // is the closing zero.
    std::string one = fromHex("514d5253 01000000 01000000 00000000 05000000 01000000 20000000 00000000 00");
    EXPECT_TRUE(os2host::validResourceBlob(one.data(), one.size()));
    // A size of 16 is enough for an empty blob, so here it is the null pointer that is refused.
    EXPECT_FALSE(os2host::validResourceBlob(nullptr, 16));
}

TEST(RcBlob, RegisteredBlobsServeTheirModuleAfterTheFirst)
{
    // A second blob for the program with a string the first does not have and
    // one it has: the first registered wins.
    static const std::string blob = fromHex("514d5253 01000000 02000000 00000000"
                                            "05000000 90010000 30000000 01000000" // string 400
                                            "05000000 0f270000 38000000 02000000" // string 9999
                                            "58000000 00000000 4e4e0000 00000000");
    // The bytes are static and so outlive this test, as the blob stays registered. The data start
    // at 48 with "X", and the second piece at 56 keeps to multiples of 8.
    ASSERT_TRUE(os2host::registerResources(0, blob.data(), blob.size()));
    std::string text;
    ASSERT_TRUE(os2host::findString(0, 9999, &text));
    EXPECT_EQ(text, "NN");
    // 0x190 is 400, which is STR_PLAIN; getting "X" here would mean that the newer blob had been
    // preferred.
    ASSERT_TRUE(os2host::findString(0, STR_PLAIN, &text));
    EXPECT_EQ(text, "Setup Initialization Error");
    // 20 bytes hold the header and the first four bytes of an entry, while the count still
    // promises two entries.
    std::string bad = blob.substr(0, 20);
    EXPECT_FALSE(os2host::registerResources(0, bad.data(), bad.size()));
}

} // namespace
