// The tool's routines that need no window, built into this test from the
// tool's own module, and the dialog template linked from its own script.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instopts.h"
#include "resources.h"

namespace
{
struct StripCase
{
    const char* in;
    const char* out;
};

TEST(StripNewLine, RemovesOneLineFeedOnly)
{
    // One line feed goes from the very end and nothing else does: "a\n\n" keeps its first feed,
    // "a\r\n" keeps the carriage return, and "\na" is unchanged because its feed is not last.
    const StripCase cases[] = {{"a\n", "a"},       {"a\r\n", "a\r"}, {"a\n\n", "a\n"}, {"", ""},
                               {"a", "a"},         {" \n", " "},     {"\n", ""},       {"a \t", "a \t"},
                               {"\na", "\na"}};
    for (const StripCase& c : cases) {
        char buf[16];
        // The filler makes a stray write visible. After "a\n" is copied in, the terminator sits at
        // index 2 and index 3 must still hold '#'. The longest input has three characters, so the
        // checked index stays well inside the buffer.
        std::memset(buf, '#', sizeof buf);
        std::strcpy(buf, c.in);
        StripNewLine(buf);
        EXPECT_STREQ(buf, c.out) << "input " << testing::PrintToString(std::string(c.in));
        // Nothing past the old terminator is touched.
        EXPECT_EQ(buf[std::strlen(c.in) + 1], '#');
    }
}

struct DirCase
{
    const char* in;
    const char* out;
    ULONG flags;
};

TEST(AdjustDirSpec, TrimsAndClassifies)
{
    // Blanks are trimmed from both ends, then one trailing backslash is dropped unless the text is
    // a root. Only one goes, so "C:\\DSPAPP\\\\" still ends in a backslash. The text alone does
    // not tell the class: "\\" comes back as the current root, while "\\\\" is cut to the same
    // "\\" but reported as DIR_PATH.
    const DirCase cases[] = {
        {"", "", DIR_EMPTY},
        {"   ", "   ", DIR_EMPTY}, // left as it was
        {"\t", "\t", DIR_PATH},    // a tab is not a blank
        {"\\", "\\", DIR_CURRENT_ROOT | DIR_ROOT},
        {"  \\  ", "\\", DIR_CURRENT_ROOT | DIR_ROOT},
        {"C:", "C:", DIR_DRIVE_ONLY},
        {" x: ", "x:", DIR_DRIVE_ONLY},
        {"C:\\", "C:\\", DIR_ROOT},
        {"  A:\\  ", "A:\\", DIR_ROOT},
        {"C:/", "C:/", DIR_PATH},
        {"C:\\DSPAPP\\", "C:\\DSPAPP", DIR_PATH},
        {"  C:\\DSPAPP\\  ", "C:\\DSPAPP", DIR_PATH},
        {"C:\\DSPAPP\\\\", "C:\\DSPAPP\\", DIR_PATH},
        {"\\\\", "\\", DIR_PATH},
        {"DSPAPP", "DSPAPP", DIR_PATH},
        {"C:DSPAPP", "C:DSPAPP", DIR_PATH},
        {"AB", "AB", DIR_PATH},
        {"A B ", "A B", DIR_PATH},
        {"\t\\", "\t", DIR_PATH},
    };
    for (const DirCase& c : cases) {
        char buf[256];
        std::strcpy(buf, c.in);
        // Starting from leftover bits shows that the routine assigns the flags. If it only added
        // its own bits to the old value, the exact comparison below would fail.
        ULONG flags = 0xDEAD;
        AdjustDirSpec(buf, &flags);
        EXPECT_STREQ(buf, c.out) << "input " << testing::PrintToString(std::string(c.in));
        EXPECT_EQ(flags, c.flags) << "input " << testing::PrintToString(std::string(c.in));
    }
}

TEST(AdjustDirSpec, LongTextMovesToTheStart)
{
    char buf[256];
    // 100 blanks, 150 letters, a backslash and a blank make 252 characters, or 253 bytes with the
    // terminator, which fits the buffer. The letters move from index 100 to index 0, so source and
    // target overlap and the copy has to cope with that.
    std::string text = std::string(100, ' ') + std::string(150, 'D') + "\\ ";
    std::strcpy(buf, text.c_str());
    ULONG flags = 0;
    AdjustDirSpec(buf, &flags);
    EXPECT_EQ(std::string(buf), std::string(150, 'D'));
    EXPECT_EQ(flags, (ULONG)DIR_PATH);
}

struct ListCase
{
    std::string list;
    std::vector<std::string> names;
    // Index into names of the entry expected to be preselected.
    UINT selected;
};

// Releases the names the parser allocated one by one. The second bound keeps a wrong count from
// running past the array. The pointers and the count stay in the block, so it has to be cleared
// before it is used again.
void freeNames(OptionsBlock* block)
{
    for (UINT i = 0; i < block->uNumAdapterNames && i < MAX_ADAPTERS; ++i)
        free(block->apszAdapters[i]);
}

TEST(ParseAdapterList, NamesAndDefault)
{
    std::string fifty, fiftyOne;
    for (int i = 0; i < 51; ++i) {
        (i < 50 ? fifty : fiftyOne) += (i ? ";" : "") + std::to_string(i);
    }
    // The default mark sits on the 51st entry. The expected result is fifty names with entry 0
    // selected, so both the surplus name and its mark have to be ignored.
    fiftyOne = fifty + ";*50";
    std::vector<std::string> first50;
    for (int i = 0; i < 50; ++i)
        first50.push_back(std::to_string(i));
    // A leading star marks the default and is taken off the name. The last star wins, so "*A;*B"
    // selects 1, and only one star is removed, so "**A" is named "*A". A semicolon ends a name:
    // "A;B;" has two names, "A;;B" has an empty one in the middle, and ";" is a single empty name.
    // Blanks are kept.
    const ListCase cases[] = {
        {"Harborline;*Reefdeck", {"Harborline", "Reefdeck"}, 1},
        {"*Harborline;Reefdeck", {"Harborline", "Reefdeck"}, 0},
        {"*A;*B", {"A", "B"}, 1},
        {"", {}, 0},
        {"A;;B", {"A", "", "B"}, 0},
        {"A;B;", {"A", "B"}, 0},
        {";", {""}, 0},
        {"*", {""}, 0},
        {"**A", {"*A"}, 0},
        {" a b ; c", {" a b ", " c"}, 0},
        {fifty, first50, 0},
        {fiftyOne, first50, 0},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.list);
        OptionsBlock block;
        std::memset(&block, 0, sizeof block);
        // No case expects 77, so a list without a star, even the empty one, passes only if the
        // parser itself sets the selection to 0.
        block.uSelectedAdapter = 77;
        // The parser takes a writable pointer, so it gets a copy with its own terminator.
        // Comparing that copy with the list afterwards shows whether the parser cut it up in
        // place.
        std::vector<char> text(c.list.begin(), c.list.end());
        text.push_back(0);
        ASSERT_TRUE(ParseAdapterList(text.data(), &block));
        // This check has to stop the test. The loop below reads one pointer for each expected
        // name, and entries the parser did not fill are still null from the memset.
        ASSERT_EQ(block.uNumAdapterNames, c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_STREQ(block.apszAdapters[i], c.names[i].c_str());
        EXPECT_EQ(block.uSelectedAdapter, c.selected);
        EXPECT_EQ(std::string(text.data()), c.list) << "the list text is left as it was";
        freeNames(&block);
    }
}

TEST(ParseAdapterList, NameLengthLimit)
{
    OptionsBlock block;
    std::memset(&block, 0, sizeof block);
    // 255 characters is the longest name accepted; the second half of the test shows that one more
    // refuses the whole list.
    std::string longest(255, 'N');
    ASSERT_TRUE(ParseAdapterList(longest.data(), &block));
    EXPECT_EQ(std::strlen(block.apszAdapters[0]), 255u);
    freeNames(&block);

    // freeNames left a dangling pointer and the old count behind, so the block is cleared before
    // the next call.
    std::memset(&block, 0, sizeof block);
    block.uNumAdapterNames = 99;
    std::string tooLong = "A;" + std::string(256, 'N');
    EXPECT_FALSE(ParseAdapterList(tooLong.data(), &block));
    EXPECT_EQ(block.uNumAdapterNames, 99u) << "a refused list leaves the count alone";
    // After a refusal the count does not tell how many names were allocated, so the one made
    // before the long entry is freed by its index.
    free(block.apszAdapters[0]); // "A", made before the refusal
}

// ---- Dialog template 1 ----------------------------------------------------

struct Control
{
    ULONG id;
    ULONG cls; // predefined class number: 2 combo box, 3 button, 5 static, 6 entry field
    ULONG style;
    LONG x, y, cx, cy;
    const char* text;
};

TEST(DialogTemplate, OptionsDialogAsDesigned)
{
    os2host::DialogTemplate t;
    // Everything below reads the loaded template, so a failed load ends the test here.
    ASSERT_TRUE(os2host::loadDialogTemplate(0, 1, &t));
    EXPECT_EQ(t.codePage, 437u);
    const os2host::DialogItem& f = t.frame;
    EXPECT_EQ(f.classNumber, 1u);
    EXPECT_EQ(f.id, 100u);
    EXPECT_EQ(f.text, "Tarix Installation Options");
    EXPECT_EQ(f.style, (ULONG)(FS_DLGBORDER | WS_SAVEBITS | WS_CLIPSIBLINGS));
    EXPECT_EQ(f.frameFlags, (ULONG)(FCF_TITLEBAR | FCF_SYSMENU));
    // Comparing the four numbers as one vector shows the whole rectangle when any of them differs.
    EXPECT_EQ(std::vector<LONG>({f.x, f.y, f.cx, f.cy}), std::vector<LONG>({35, 38, 280, 183}));
    EXPECT_TRUE(f.presParams.empty());

    const ULONG V = WS_VISIBLE;
    // Listed in the order of the template, because the comparison goes by position. The id cannot
    // serve as a key: 100 is shared by the group box and the two directory labels.
    const Control controls[] = {
        {100, 5, SS_GROUPBOX | WS_GROUP | V, 13, 87, 257, 90, "Product Selection"},
        {2000, 3, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | V, 21, 157, 239, 10, "Install Tarix ~Runtime"},
        {4000, 5, SS_TEXT | DT_MNEMONIC | WS_DISABLED | V, 38, 144, 61, 8, "A~udio adapter:"},
        {5000, 2, CBS_DROPDOWNLIST | WS_TABSTOP | WS_DISABLED | V, 108, 98, 82, 56, "Harborline\nReefdeck"},
        {2001, 3, BS_AUTOCHECKBOX | WS_TABSTOP | V, 21, 128, 239, 10, "Install Tarix ~Modem"},
        {2002, 3, BS_AUTOCHECKBOX | WS_TABSTOP | V, 21, 116, 239, 10, "Install ~FAX Support"},
        {2003, 3, BS_AUTOCHECKBOX | WS_TABSTOP | V, 21, 104, 239, 10,
         "Install Telephone ~Answering Machine Support"},
        {2004, 3, BS_AUTOCHECKBOX | WS_TABSTOP | V, 21, 92, 239, 10, "Install WINOS2 Applications"},
        {100, 5, SS_TEXT | DT_MNEMONIC | WS_GROUP | V, 15, 69, 192, 8,
         "~Source directory containing installation files"},
        {3000, 6, ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | V, 17, 56, 245, 9, ""},
        {100, 5, SS_TEXT | DT_MNEMONIC | V, 15, 41, 192, 8, "~Target base directory for Tarix files"},
        {3001, 6, ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | V, 17, 28, 245, 9, ""},
        {1, 3, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | V, 23, 7, 70, 14, "~Begin Install"},
        {2, 3, BS_PUSHBUTTON | WS_TABSTOP | V, 105, 7, 70, 14, "~Cancel"},
        {1000, 3, BS_PUSHBUTTON | WS_TABSTOP | V, 187, 7, 70, 14, "E~xit Install"},
    };
    // A wrong count has to stop the test, since the loop indexes the children by the length of
    // this table.
    ASSERT_EQ(f.children.size(), std::size(controls));
    for (size_t i = 0; i < std::size(controls); ++i) {
        const Control& c = controls[i];
        const os2host::DialogItem& it = f.children[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(it.id, c.id);
        EXPECT_EQ(it.classNumber, c.cls);
        EXPECT_EQ(it.style, c.style);
        EXPECT_EQ(it.frameFlags, 0u);
        EXPECT_EQ(std::vector<LONG>({it.x, it.y, it.cx, it.cy}), std::vector<LONG>({c.x, c.y, c.cx, c.cy}));
        EXPECT_EQ(it.text, c.text);
        EXPECT_TRUE(it.presParams.empty());
        EXPECT_TRUE(it.children.empty());
    }
}
} // namespace
