// GetOptions through the options dialog: the input file's five lines, what
// the user does (the input script), and the answer file and directories
// that result.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tool_machine.h"

namespace
{
struct Options
{
    std::string source = "A:\\";
    std::string target = "C:\\DSPAPP";
    std::string adapters = "Harborline;*Reefdeck";
    std::string selected = "5";
    std::string enabled = "31";
};

std::string inputFile(const Options& o, const char* eol = "\n")
{
    return o.source + eol + o.target + eol + o.adapters + eol + o.selected + eol + o.enabled + eol;
}

std::string okAnswer(const std::string& source, const std::string& target, int products, const std::string& adapter,
                     int index)
{
    return "OK\r\n" + source + "\r\n" + target + "\r\n" + std::to_string(products) + "\r\n" + adapter + "\r\n" +
           std::to_string(index) + "\r\n";
}

// Runs GetOptions from `cwd` with answer file "out.txt" relative to it.
void getOptions(const ToolMachine& m, const Options& o, const std::vector<std::string>& dialogLines,
                const std::string& cwd = "C:\\", const char* eol = "\n")
{
    std::string dir = cwd.back() == '\\' ? cwd : cwd + "\\";
    m.write(dir + "in.txt", inputFile(o, eol));
    std::vector<std::string> lines;
    for (const std::string& l : dialogLines)
        lines.push_back("dialog 1: " + l);
    EXPECT_EQ(m.run({"GetOptions", "in.txt", "out.txt"}, script(lines), cwd), 0);
    EXPECT_FALSE(m.exists(dir + "in.txt"));
}

std::vector<std::string> boxTexts(const ToolMachine& m)
{
    std::vector<std::string> out;
    for (const Json& b : m.events("msgbox"))
        out.push_back(b["title"].get<std::string>() + ": " + b["text"].get<std::string>());
    return out;
}

const char kProductMsg[] = "Product Selection: You have not selected any products.  To continue with the "
                           "installation, you must select at least one product.";
const char kSourceMsg[] = "Source Directory: You have not entered a valid source directory.  To continue with the "
                          "installation, you must enter a valid source directory.";
const char kTargetMsg[] = "Target Directory: You have not entered a valid target directory.  To continue with the "
                          "installation, you must enter a valid target directory.";
const char kCreateMsg[] = "Target Directory: Target directory could not be created. To continue with the "
                          "installation, you must enter a valid target directory.";

TEST(GetOptions, BeginInstallKeepsTheProposal)
{
    ToolMachine m;
    Options o;
    o.source = "  A:\\  ";
    o.target = "C:\\DSPAPP\\";
    getOptions(m, o, {"press 1"});
    EXPECT_TRUE(m.events("msgbox").empty());
    EXPECT_EQ(m.read("C:\\out.txt"), okAnswer("A:\\", "C:\\DSPAPP", 5, "Reefdeck", 1));
    EXPECT_TRUE(m.isDir("C:\\DSPAPP"));
}

TEST(GetOptions, CrLfInputGivesTheSameAnswer)
{
    ToolMachine lf, crlf;
    getOptions(lf, Options(), {"press 1"});
    getOptions(crlf, Options(), {"press 1"}, "C:\\", "\r\n");
    EXPECT_EQ(crlf.read("C:\\out.txt"), lf.read("C:\\out.txt"));
    EXPECT_EQ(crlf.read("C:\\out.txt"), okAnswer("A:\\", "C:\\DSPAPP", 5, "Reefdeck", 1));
}

TEST(GetOptions, ValuesChangedInTheDialog)
{
    ToolMachine m;
    getOptions(m, Options(),
               {R"(check 2002; check 2003; uncheck 2000; text 3000 "B:\SRC"; text 3001 " C:\NEW\SUB "; press 1)"});
    // Runtime off and FAX on from the proposal 5, answering machine added;
    // the adapter keeps its selection even though the list is disabled.
    EXPECT_EQ(m.read("C:\\out.txt"), okAnswer("B:\\SRC", "C:\\NEW\\SUB", 12, "Reefdeck", 1));
    EXPECT_TRUE(m.isDir("C:\\NEW\\SUB"));
}

TEST(GetOptions, AdapterChosenWhileRuntimeIsOn)
{
    ToolMachine m;
    getOptions(m, Options(), {"select 5000 0; press 1"});
    EXPECT_EQ(m.read("C:\\out.txt"), okAnswer("A:\\", "C:\\DSPAPP", 5, "Harborline", 0));
}

// A line aimed at a control the dialog does not have is a mistake in the
// script: the tool stops at once, before any of the line's actions, and
// writes no answer.
TEST(GetOptions, ScriptLineForAMissingControlStopsTheTool)
{
    ToolMachine m;
    m.write("C:\\in.txt", inputFile(Options(), "\n"));
    EXPECT_EQ(m.run({"GetOptions", "in.txt", "out.txt"}, script({"dialog 1: uncheck 2000; check 2009; press 1"})), 2);
    EXPECT_FALSE(m.exists("C:\\out.txt"));
    auto errors = m.events("input");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0]["action"], "use");
    EXPECT_EQ(errors[1]["action"], "error");
    EXPECT_EQ(errors[1]["line"], 1);
    EXPECT_EQ(errors[1]["error"], "'dialog 1' has no control 2009 (check 2009)");
    EXPECT_TRUE(m.events("msgbox").empty());
    auto exits = m.events("exit");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0]["code"], 2);
}

// The adapter list follows the Runtime box at once.
TEST(GetOptions, RuntimeBoxEnablesTheAdapterList)
{
    struct Case
    {
        const char* selected;
        const char* actions;
        int products;
        const char* adapter;
        int index;
    } cases[] = {
        {"4", "select 5000 0; press 1", 4, "Reefdeck", 1},                       // disabled from the start
        {"4", "check 2000; select 5000 0; press 1", 5, "Harborline", 0},         // enabled by the click
        {"5", "uncheck 2000; select 5000 0; check 2002; press 1", 4, "Reefdeck", 1}, // disabled again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions);
        ToolMachine m;
        Options o;
        o.selected = c.selected;
        getOptions(m, o, {c.actions});
        EXPECT_EQ(m.read("C:\\out.txt"), okAnswer("A:\\", "C:\\DSPAPP", c.products, c.adapter, c.index));
    }
}

// The dialog under a user's fingers: keys given all at once (type-ahead),
// the drop-down list of adapters, a selection typed over.
struct HandsCase
{
    const char* name;
    const char* actions;
    const char* target;
    const char* adapter;
    int index;
};
void PrintTo(const HandsCase& c, std::ostream* os) { *os << c.name; }

class Hands : public ::testing::TestWithParam<HandsCase>
{
};

TEST_P(Hands, AnswerHoldsWhatWasDone)
{
    const HandsCase& c = GetParam();
    ToolMachine m;
    Options o;
    o.adapters = "Harborline;*Reefdeck;Coralwave";
    getOptions(m, o, {c.actions});
    EXPECT_TRUE(m.events("msgbox").empty());
    EXPECT_EQ(m.read("C:\\out.txt"), okAnswer("A:\\", c.target, 5, c.adapter, c.index));
}

INSTANTIATE_TEST_SUITE_P(
    GetOptions, Hands,
    ::testing::Values(
        // Alt+T selects the target's text; the letters that follow at once
        // replace it, none of them taken for a mnemonic; Enter is Begin Install.
        HandsCase{"TypedTargetAtOnce", R"(key Alt+T C : \ T Y P E D Enter)", "C:\\TYPED", "Reefdeck", 1},
        HandsCase{"NextAdapterFromTheList", "key Alt+U Alt+Down Down Enter; press 1", "C:\\DSPAPP", "Coralwave", 2},
        HandsCase{"EscClosesOnlyTheList", "key Alt+U Alt+Down Esc Enter", "C:\\DSPAPP", "Reefdeck", 1},
        HandsCase{"ListOpenedByItsButton", "open 5000; key Up Enter; key Enter", "C:\\DSPAPP", "Harborline", 0},
        HandsCase{"TargetTailTypedOver", R"(key Alt+T End Shift+Left Shift+Left Shift+Left; type "NEW"; press 1)",
                  "C:\\DSPNEW", "Reefdeck", 1},
        // Its last six letters copied and pasted after a backslash.
        HandsCase{"TargetPartCopiedAndPasted",
                  R"(key Alt+T End Shift+Left Shift+Left Shift+Left Shift+Left Shift+Left Shift+Left Ctrl+Insert End \ Shift+Insert Enter)",
                  "C:\\DSPAPP\\DSPAPP", "Reefdeck", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A click in the target field places the cursor; Shift+End selects from
// there to the end, and what is typed replaces it.
TEST(GetOptions, ClickThenShiftEndReplacesTheTail)
{
    ToolMachine m;
    getOptions(m, Options(), {R"(click 3001 40 8; key Shift+End; type "NEW"; press 1)"});
    std::string answer = m.read("C:\\out.txt");
    std::string target = answer.substr(answer.find("\r\n") + 2 + 5); // after "OK", "A:\"
    target = target.substr(0, target.find("\r\n"));
    ASSERT_GT(target.size(), 3u) << answer;
    std::string kept = target.substr(0, target.size() - 3);
    EXPECT_EQ(target.substr(kept.size()), "NEW");
    EXPECT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), std::string("C:\\DSPAPP").size());
    EXPECT_EQ(std::string("C:\\DSPAPP").rfind(kept, 0), 0u) << target;
}

struct EndCase
{
    const char* name;
    const char* actions;
    bool answered;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class DialogEnd : public ::testing::TestWithParam<EndCase>
{
};

TEST_P(DialogEnd, AnswerOrNone)
{
    ToolMachine m;
    m.write("C:\\out.txt", "old\r\n");
    getOptions(m, Options(), {GetParam().actions});
    EXPECT_TRUE(m.events("msgbox").empty());
    ASSERT_EQ(m.exists("C:\\out.txt"), GetParam().answered);
    if (GetParam().answered) {
        EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    }
    EXPECT_FALSE(m.exists("C:\\DSPAPP")) << "only Begin Install creates the target";
}

INSTANTIATE_TEST_SUITE_P(GetOptions, DialogEnd,
                         ::testing::Values(EndCase{"Cancel", "press 2", true}, EndCase{"Esc", "key Esc", true},
                                           EndCase{"ExitInstall", "press 1000", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GetOptions, ValidationMessagesInOrder)
{
    ToolMachine m;
    Options o;
    o.source = "   ";
    o.target = "";
    o.selected = "0";
    getOptions(m, o,
               {"press 1", "check 2000; press 1", R"(text 3000 " A:\ "; press 1)", R"(text 3001 "Q:\X"; press 1)",
                R"(text 3001 "C:\OK"; press 1)"});
    EXPECT_EQ(boxTexts(m), (std::vector<std::string>{kProductMsg, kSourceMsg, kTargetMsg, kCreateMsg}));
    // The boxes are modal to the dialog: desktop parent, dialog owner.
    std::vector<Json> windows = m.events("window");
    ASSERT_FALSE(windows.empty());
    Json dialogHandle = windows[0]["handle"];
    for (const Json& b : m.events("msgbox")) {
        EXPECT_EQ(b["parent"], 1);
        EXPECT_EQ(b["owner"], dialogHandle);
        EXPECT_EQ(b["style"], 0x4040);
        EXPECT_EQ(b["id"], 0);
    }
    EXPECT_EQ(m.read("C:\\out.txt"), okAnswer("A:\\", "C:\\OK", 1, "Reefdeck", 1));
}

TEST(GetOptions, SourceAndTargetBlankShowOnlyTheSourceMessage)
{
    ToolMachine m;
    Options o;
    o.source = " ";
    o.target = " ";
    getOptions(m, o, {"press 1", "press 2"});
    EXPECT_EQ(boxTexts(m), (std::vector<std::string>{kSourceMsg}));
    EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
}

// After each message the focus is where the user must type: a key goes
// into that field.
TEST(GetOptions, FocusMovesToTheFieldToCorrect)
{
    struct Case
    {
        const char* source;
        const char* target;
        const char* expected;
    } cases[] = {
        {"  ", "C:\\T", "OK\r\nQ\r\nC:\\T\r\n5\r\nReefdeck\r\n1\r\n"},
        {"A:", "  ", "OK\r\nA:\r\nQ\r\n5\r\nReefdeck\r\n1\r\n"},
        {"A:", "Q:\\X", "OK\r\nA:\r\nQ:\\XQ\r\n5\r\nReefdeck\r\n1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ToolMachine m;
        Options o;
        o.source = c.source;
        o.target = c.target;
        std::vector<std::string> lines = {"press 1", "key End; key Q; press 1"};
        if (std::string(c.target) == "Q:\\X") // make the corrected target creatable
            lines[1] = "key Home; key Delete; key C; key End; key Q; press 1";
        getOptions(m, o, lines);
        std::string expected = c.expected;
        if (std::string(c.target) == "Q:\\X")
            expected = "OK\r\nA:\r\nC:\\XQ\r\n5\r\nReefdeck\r\n1\r\n";
        EXPECT_EQ(m.read("C:\\out.txt"), expected);
        EXPECT_EQ(m.events("msgbox").size(), 1u);
    }
}

struct TargetCase
{
    const char* name;
    const char* typed;       // line 2 of the input file
    const char* cwd;         // where the tool starts
    const char* answer;      // line 3 of the answer
    std::vector<const char*> dirs; // directories that exist afterwards
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class Target : public ::testing::TestWithParam<TargetCase>
{
};

// The answer file is named relative to the starting directory, so finding
// it there also shows that the current drive and directory were put back.
TEST_P(Target, CreatedComponentByComponent)
{
    const TargetCase& c = GetParam();
    ToolMachine m;
    m.mkdir(c.cwd);
    Options o;
    o.target = c.typed;
    getOptions(m, o, {"press 1"}, c.cwd);
    EXPECT_TRUE(m.events("msgbox").empty());
    std::string dir = std::string(c.cwd).back() == '\\' ? c.cwd : std::string(c.cwd) + "\\";
    EXPECT_EQ(m.read(dir + "out.txt"), okAnswer("A:\\", c.answer, 5, "Reefdeck", 1));
    for (const char* d : c.dirs)
        EXPECT_TRUE(m.isDir(d)) << d;
}

INSTANTIATE_TEST_SUITE_P(
    GetOptions, Target,
    ::testing::Values(TargetCase{"Trimmed", "  C:\\DSPAPP\\  ", "C:\\", "C:\\DSPAPP", {"C:\\DSPAPP"}},
                      TargetCase{"TwoLevels", "C:\\NEW\\SUB", "C:\\", "C:\\NEW\\SUB", {"C:\\NEW\\SUB"}},
                      TargetCase{"Relative", "DSPAPP", "C:\\WORK", "DSPAPP", {"C:\\WORK\\DSPAPP"}},
                      TargetCase{"RelativeTwoLevels", "A\\B", "C:\\WORK", "A\\B", {"C:\\WORK\\A\\B"}},
                      TargetCase{"DriveRelative", "C:DSPAPP", "D:\\", "C:DSPAPP", {"C:\\DSPAPP"}},
                      TargetCase{"OtherDrive", "D:\\TARIX", "C:\\WORK", "D:\\TARIX", {"D:\\TARIX"}},
                      TargetCase{"EmptyComponent", "C:\\A\\\\B", "C:\\", "C:\\A\\\\B", {"C:\\A\\B"}},
                      TargetCase{"TwoTrailingBackslashes", "C:\\DSPAPP\\\\", "C:\\", "C:\\DSPAPP\\", {"C:\\DSPAPP"}},
                      TargetCase{"Existing", "C:\\WORK", "C:\\WORK", "C:\\WORK", {"C:\\WORK"}},
                      TargetCase{"RootOfCurrentDrive", "\\", "C:\\WORK", "\\", {}},
                      TargetCase{"DriveRoot", "C:\\", "D:\\", "C:\\", {}},
                      TargetCase{"DriveAlone", "D:", "C:\\WORK", "D:", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetOptions, MissingDriveGivesTheCreationMessage)
{
    ToolMachine m;
    Options o;
    o.target = "Q:\\X";
    getOptions(m, o, {"press 1", "press 2"});
    EXPECT_EQ(boxTexts(m), (std::vector<std::string>{kCreateMsg}));
    EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
}

// Targets that name no drive letter, or a drive that is not there, or a
// component no file system takes, are refused without harm.
TEST(GetOptions, RefusedTargets)
{
    for (const char* target : {"Q:", "::", ":", "1:\\X", "C:\\A:B", "C:\\A|B"}) {
        SCOPED_TRACE(target);
        ToolMachine m;
        Options o;
        o.target = target;
        getOptions(m, o, {"press 1", "press 2"});
        EXPECT_EQ(boxTexts(m), (std::vector<std::string>{kCreateMsg}));
        EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    }
}

// A creation that stops partway leaves the process inside what it made:
// a relative retry is taken from there. (The script names its files with
// full paths, which this does not disturb.)
TEST(GetOptions, RetryAfterAPartialCreation)
{
    ToolMachine m("[faults]\nDosCreateDir C:\\P\\BAD = 5\n");
    Options o;
    o.target = "C:\\P\\BAD";
    m.write("C:\\in.txt", inputFile(o));
    m.run({"GetOptions", "C:\\in.txt", "C:\\out.txt"}, script({"dialog 1: press 1", R"(dialog 1: text 3001 "R"; press 1)"}));
    EXPECT_EQ(boxTexts(m), (std::vector<std::string>{kCreateMsg}));
    EXPECT_TRUE(m.isDir("C:\\P\\R"));
    EXPECT_FALSE(m.exists("C:\\R"));
    EXPECT_EQ(m.read("C:\\out.txt"), okAnswer("A:\\", "R", 5, "Reefdeck", 1));
    EXPECT_FALSE(m.exists("C:\\in.txt"));
}

// The target field holds what an entry field holds by default, 32 bytes:
// a long text typed into it ends at that, with the alarm for each byte
// refused, and that is the target created and answered.
TEST(GetOptions, ALongTypedTargetEndsAtTheFieldsLimit)
{
    ToolMachine m;
    const std::string typed = "C:\\LONG\\" + std::string(100000, 'T');
    const std::string held = typed.substr(0, 32);
    getOptions(m, Options(), {"text 3001 \"" + typed + "\"; press 1"});
    EXPECT_EQ(m.read("C:\\out.txt"), okAnswer("A:\\", held, 5, "Reefdeck", 1));
    EXPECT_TRUE(m.isDir(held));
    // One alarm for each byte refused (counted without parsing each line).
    std::ifstream journal(m.root + "/journal.jsonl");
    size_t alarms = 0;
    for (std::string line; std::getline(journal, line);)
        alarms += line.rfind("{\"event\":\"alarm\"", 0) == 0;
    EXPECT_EQ(alarms, typed.size() - held.size());
}

// In a double-byte code page the second byte of a character may be 0x5C,
// the backslash: the target is trimmed and walked down by whole
// characters. (0x83 0x5C is one character of 932.)
TEST(GetOptions, DoubleByteTargetIsNeverCutAtASecondByte)
{
    const std::string kanji = "\x83\x5C";
    struct Case
    {
        std::string target, answered;
        std::vector<std::string> made; // host folders below drive C:
    } cases[] = {
        {"C:\\" + kanji, "C:\\" + kanji, {kanji}},
        {" C:\\" + kanji + "\\" + kanji + "\\ ", "C:\\" + kanji + "\\" + kanji, {kanji, kanji + "/" + kanji}},
        {"C:\\A" + kanji + "\\SUB", "C:\\A" + kanji + "\\SUB", {"A" + kanji, "A" + kanji + "/SUB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answered);
        ToolMachine m;
        m.codePage = "932";
        Options o;
        o.target = c.target;
        getOptions(m, o, {"press 1"});
        EXPECT_EQ(m.read("C:\\out.txt"), okAnswer("A:\\", c.answered, 5, "Reefdeck", 1));
        std::vector<std::string> made;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m.root + "/c"))
            if (e.is_directory())
                made.push_back(std::filesystem::relative(e.path(), m.root + "/c").string());
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, c.made);
    }
}

struct AdapterCase
{
    const char* name;
    std::string list;
    const char* actions;
    std::string adapter;
    int index;
};
void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.name; }

class Adapters : public ::testing::TestWithParam<AdapterCase>
{
};

TEST_P(Adapters, ListAndDefault)
{
    const AdapterCase& c = GetParam();
    ToolMachine m;
    Options o;
    o.adapters = c.list;
    getOptions(m, o, {c.actions});
    EXPECT_TRUE(m.events("msgbox").empty());
    EXPECT_EQ(m.read("C:\\out.txt"), okAnswer("A:\\", "C:\\DSPAPP", 5, c.adapter, c.index));
}

std::string names(int n, int marked)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        char buf[8];
        snprintf(buf, sizeof buf, "%sN%02d", i == marked ? "*" : "", i);
        s += (i ? ";" : "") + std::string(buf);
    }
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    GetOptions, Adapters,
    ::testing::Values(AdapterCase{"MarkedSecond", "Harborline;*Reefdeck", "press 1", "Reefdeck", 1},
                      AdapterCase{"MarkedFirst", "*Harborline;Reefdeck", "press 1", "Harborline", 0},
                      AdapterCase{"Unmarked", "Harborline;Reefdeck", "press 1", "Harborline", 0},
                      AdapterCase{"LastMarkWins", "*A;*B", "press 1", "B", 1},
                      AdapterCase{"Empty", "", "press 1", "none", 0},
                      AdapterCase{"EmptyMiddleName", "A;;B", "select 5000 1; press 1", "", 1},
                      AdapterCase{"ThirdOfThree", "A;;B", "select 5000 2; press 1", "B", 2},
                      AdapterCase{"BlanksBelongToNames", " A ;*B B ", "press 1", "B B ", 1},
                      AdapterCase{"TrailingSeparator", "A;B;", "select 5000 1; press 1", "B", 1},
                      AdapterCase{"FiftyKept", names(50, 49), "press 1", "N49", 49},
                      AdapterCase{"FiftyFirstLeftOut", names(51, 50), "select 5000 49; press 1", "N49", 49},
                      AdapterCase{"MarkBeyondFiftyIgnored", names(51, 50), "press 1", "N00", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Only 50 names fit: the 51st is not offered at all.
TEST(GetOptions, FiftyFirstNameIsNotOffered)
{
    ToolMachine m;
    Options o;
    o.adapters = names(51, -1);
    getOptions(m, o, {"select 5000 50; press 1"});
    EXPECT_EQ(m.read("C:\\out.txt"), okAnswer("A:\\", "C:\\DSPAPP", 5, "N00", 0));
}

struct ProductCase
{
    const char* name;
    const char* selected;
    const char* enabled;
    const char* actions;
    int products; // 0: the product message, then Cancel
};
void PrintTo(const ProductCase& c, std::ostream* os) { *os << c.name; }

class Products : public ::testing::TestWithParam<ProductCase>
{
};

TEST_P(Products, BitsAndBoxes)
{
    const ProductCase& c = GetParam();
    ToolMachine m;
    Options o;
    o.selected = c.selected;
    o.enabled = c.enabled;
    getOptions(m, o, {c.actions, "press 2"});
    if (c.products == 0) {
        EXPECT_EQ(boxTexts(m), (std::vector<std::string>{kProductMsg}));
        EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    } else {
        EXPECT_TRUE(m.events("msgbox").empty());
        EXPECT_EQ(m.read("C:\\out.txt"), okAnswer("A:\\", "C:\\DSPAPP", c.products, "Reefdeck", 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    GetOptions, Products,
    ::testing::Values(ProductCase{"AllBitsSet", "-1", "31", "press 1", 31},
                      ProductCase{"HighBitsIgnored", "33", "31", "press 1", 1},
                      ProductCase{"LeadingBlanksAndSign", "  +6xyz", "31", "press 1", 6},
                      ProductCase{"NoDigits", "abc", "31", "press 1", 0},
                      ProductCase{"NothingEnabledNothingSelected", "0", "0", "check 2000; check 2001; press 1", 0},
                      ProductCase{"DisabledBoxesKeepTheirState", "5", "0", "uncheck 2000; check 2001; press 1", 5},
                      ProductCase{"OnlyEnabledBoxesChange", "5", "2", "uncheck 2000; check 2001; press 1", 7},
                      ProductCase{"UncheckAll", "31", "31",
                                  "uncheck 2000; uncheck 2001; uncheck 2002; uncheck 2003; uncheck 2004; press 1",
                                  0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetOptions, ShortInputOpensNoDialog)
{
    ToolMachine m;
    m.write("C:\\in.txt", "A:\\\nC:\\X\nA;B\n5\n");
    m.run({"GetOptions", "in.txt", "out.txt"}, "dialog 1: press 1\n");
    EXPECT_TRUE(m.events("dialog").empty());
    EXPECT_EQ(boxTexts(m), (std::vector<std::string>{"Installation Error: Invalid contents in options file: \n    "
                                                     "in.txt\n\nPress OK to cancel the installation."}));
    EXPECT_FALSE(m.exists("C:\\out.txt"));
    EXPECT_FALSE(m.exists("C:\\in.txt"));
}

TEST(GetOptions, DialogThatCannotBeShown)
{
    ToolMachine m("[faults]\nWinLoadDlg 1 = 0\n");
    m.write("C:\\out.txt", "OK\r\n");
    getOptions(m, Options(), {"press 1"});
    EXPECT_EQ(boxTexts(m), (std::vector<std::string>{"Installation Error: Unable to display options dialog."
                                                     "\n\nPress OK to cancel the installation."}));
    EXPECT_FALSE(m.exists("C:\\out.txt"));
}

// A line longer than its buffer: the rest is read as the next line.
TEST(GetOptions, OverlongLineSpillsIntoTheNextField)
{
    ToolMachine m;
    std::string source(300, 'S');
    m.write("C:\\in.txt", source + "\nC:\\T\nA\n1\n");
    m.run({"GetOptions", "in.txt", "out.txt"}, "dialog 1: press 1\ndialog 1: press 2\n");
    // 255 S, then 45 S as the target, "C:\T" as the adapter list, "A" as
    // the products (0) and "1" as the enabled products.
    EXPECT_EQ(boxTexts(m), (std::vector<std::string>{kProductMsg}));
}

// The dialog is centred on the screen (1024 x 768 on this machine).
TEST(GetOptions, DialogIsCentred)
{
    ToolMachine m;
    getOptions(m, Options(), {"press 2"});
    bool shown = false;
    for (const Json& w : m.events("window"))
        if (w["action"] == "show" && w.value("template", 0) == 1) {
            shown = true;
            EXPECT_EQ(w["x"].get<int>(), (1024 - w["cx"].get<int>()) / 2);
            EXPECT_EQ(w["y"].get<int>(), (768 - w["cy"].get<int>()) / 2);
        }
    EXPECT_TRUE(shown);
}
} // namespace
