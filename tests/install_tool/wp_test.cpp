// CreateObjects and DeleteOldObjects on a machine's desktop, and the desktop
// stand-in call by call.
#include <gtest/gtest.h>

#include "tool_machine.h"

namespace
{
// Where the desktop keeps its state: a Classes section that maps each class to its library, and
// one "Object" section with the handle in its name for each object. The tests read results back
// from here.
const char kDesktop[] = "C:\\OS2\\WPS\\DESKTOP.INI";

// A machine whose libpath holds the class library TXMWPS.DLL. Its bytes do
// not matter: a class library is found, never loaded.
struct DesktopMachine : ToolMachine
{
    // The extra text goes to the machine file; tests use it to inject a fault or to make drive C:
    // read-only.
    explicit DesktopMachine(const std::string& extra = "") : ToolMachine(extra)
    {
        // This is the libpath folder named in machine.ini. It has to be made first, because
        // write() does not create folders.
        mkdir("C:\\OS2\\DLL");
        write("C:\\OS2\\DLL\\TXMWPS.DLL", "not a library");
    }
    // Runs the tool with the three input lines in the order it expects: setup string, class
    // library, folder. The exit status is 0 whether or not the object was made; the answer is the
    // OK or CANCEL in C:\out.txt. The input file has to be gone afterwards.
    void createObjects(const std::string& setup, const std::string& dll, const std::string& folder) const
    {
        write("C:\\in.txt", setup + "\n" + dll + "\n" + folder + "\n");
        EXPECT_EQ(run({"CreateObjects", "C:\\in.txt", "C:\\out.txt"}), 0);
        EXPECT_FALSE(exists("C:\\in.txt"));
    }
    std::vector<std::string> objects() const
    {
        // read() fails the test for a missing file, but a desktop nothing was ever saved to simply
        // has no objects, so that case is answered first.
        return exists(kDesktop) ? sectionsWith(readIni(*this, kDesktop), "Object ") : std::vector<std::string>{};
    }
};

// The message boxes as boxes() gives them, each checked to be the tool's
// kind of box.
std::vector<std::string> toolBoxes(const ToolMachine& m)
{
    // These fields are checked on the events themselves, because boxes() keeps only the title and
    // the text.
    for (const Json& b : m.events("msgbox")) {
        EXPECT_EQ(b["style"], 0x4040);
        EXPECT_EQ(b["id"], 0);
        EXPECT_EQ(b["parent"], 1);
        EXPECT_EQ(b["owner"], 1);
    }
    return boxes(m);
}

TEST(CreateObjects, RegistersTheClassAndCreatesTheModem)
{
    DesktopMachine m;
    m.createObjects("OBJECTID=<TARIX_MODEM>;ICONFILE=C:\\TARIX\\MODEM.ICO;", "TXMWPS", "<WP_DESKTOP>");
    EXPECT_TRUE(m.events("msgbox").empty());
    EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    std::vector<Json> wp = m.events("wp");
    // Exactly two calls are expected, the registration before the creation. The check stops the
    // test because both entries are indexed below.
    ASSERT_EQ(wp.size(), 2u);
    EXPECT_EQ(wp[0]["call"], "WinRegisterObjectClass");
    EXPECT_EQ(wp[0]["class"], "txmWPS");
    EXPECT_EQ(wp[0]["library"], "TXMWPS");
    EXPECT_EQ(wp[0]["module"], "TXOS2INS") << "the program that registered it";
    EXPECT_EQ(wp[0]["result"], 1);
    EXPECT_EQ(wp[1]["call"], "WinCreateObject");
    EXPECT_EQ(wp[1]["class"], "txmWPS");
    EXPECT_EQ(wp[1]["title"], "Tarix Modem");
    EXPECT_EQ(wp[1]["setup"], "OBJECTID=<TARIX_MODEM>;ICONFILE=C:\\TARIX\\MODEM.ICO;");
    EXPECT_EQ(wp[1]["location"], "<WP_DESKTOP>");
    EXPECT_EQ(wp[1]["flags"], 1);
    EXPECT_NE(wp[1]["result"], 0);

    Ini ini = readIni(m, kDesktop);
    EXPECT_EQ(ini["Classes"]["txmWPS"], "TXMWPS");
    std::vector<std::string> objects = m.objects();
    ASSERT_EQ(objects.size(), 1u);
    // WinCreateObject returns the handle, and the desktop file uses the same number as the section
    // name, so a handle of 5 would be stored under "Object 5".
    EXPECT_EQ(objects[0], "Object " + std::to_string(wp[1]["result"].get<long>()));
    auto& o = ini[objects[0]];
    EXPECT_EQ(o["Class"], "txmWPS");
    EXPECT_EQ(o["Title"], "Tarix Modem");
    EXPECT_EQ(o["Location"], "<WP_DESKTOP>");
    // This id is not passed on its own; it has to be picked out of the setup string.
    EXPECT_EQ(o["ObjectId"], "<TARIX_MODEM>");
}

TEST(CreateObjects, TwiceWithOneObjectIdLeavesOneObject)
{
    DesktopMachine m;
    m.createObjects("OBJECTID=<TARIX_MODEM>;ICONFILE=A.ICO;", "TXMWPS", "<WP_DESKTOP>");
    m.clearJournal();
    // The second run names another icon and another folder, so the checks can tell a replaced
    // object from one that was merely left in place.
    m.createObjects("OBJECTID=<TARIX_MODEM>;ICONFILE=B.ICO;", "TXMWPS", "<WP_OS2SYS>");
    EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    std::vector<std::string> objects = m.objects();
    ASSERT_EQ(objects.size(), 1u);
    Ini ini = readIni(m, kDesktop);
    EXPECT_EQ(ini[objects[0]]["Setup"], "OBJECTID=<TARIX_MODEM>;ICONFILE=B.ICO;");
    EXPECT_EQ(ini[objects[0]]["Location"], "<WP_OS2SYS>");
}

TEST(CreateObjects, WithoutObjectIdEveryRunAddsOne)
{
    DesktopMachine m;
    // Without an OBJECTID there is nothing to match an earlier object by, so both runs add one.
    // The blank first line still counts as one of the three input lines.
    m.createObjects("", "TXMWPS", "<WP_DESKTOP>");
    m.createObjects("", "TXMWPS", "<WP_DESKTOP>");
    EXPECT_TRUE(m.events("msgbox").empty());
    EXPECT_EQ(m.objects().size(), 2u);
    for (const Json& e : m.events("wp"))
        if (e["call"] == "WinCreateObject") {
            EXPECT_EQ(e["setup"], "") << "an empty line is an empty setup string";
        }
}

TEST(CreateObjects, LinesPassUnchanged)
{
    DesktopMachine m;
    m.mkdir("C:\\My Folder");
    // The setup string has blanks at both ends, the library is in lower case and the folder has a
    // blank in its name. The tool must neither trim nor change any of them.
    m.createObjects(" ICONFILE=X.ICO ", "txmwps", "C:\\My Folder");
    EXPECT_TRUE(m.events("msgbox").empty());
    std::vector<Json> wp = m.events("wp");
    ASSERT_EQ(wp.size(), 2u);
    EXPECT_EQ(wp[0]["library"], "txmwps");
    EXPECT_EQ(wp[1]["setup"], " ICONFILE=X.ICO ");
    EXPECT_EQ(wp[1]["location"], "C:\\My Folder");
}

struct LibraryCase
{
    const char* name;
    const char* dll;
    bool found;
};
// Lets googletest print the case by its name instead of dumping the bytes of the struct.
void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.name; }

class ClassLibrary : public ::testing::TestWithParam<LibraryCase>
{
};

// The class library is looked for as the loader looks for modules.
TEST_P(ClassLibrary, FoundOrTwoBoxes)
{
    DesktopMachine m;
    // This folder is not on the libpath, so OTHER.DLL can be reached by its full path but not by
    // its bare name.
    m.mkdir("C:\\LIB");
    m.write("C:\\LIB\\OTHER.DLL", "x");
    m.createObjects("OBJECTID=<TARIX_MODEM>;", GetParam().dll, "<WP_DESKTOP>");
    if (GetParam().found) {
        EXPECT_TRUE(m.events("msgbox").empty());
        EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
        return;
    }
    // The first box names the step that failed and the second reports the whole operation.
    EXPECT_EQ(toolBoxes(m), (std::vector<std::string>{"Info: Object could not be registered !!",
                                                  "Info: CreateNewObjects failed"}));
    EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    std::vector<Json> wp = m.events("wp");
    // A failed registration ends the work, so the journal holds that one call and no
    // WinCreateObject.
    ASSERT_EQ(wp.size(), 1u) << "no object is created";
    EXPECT_EQ(wp[0]["result"], 0);
    EXPECT_TRUE(m.objects().empty());
}

// A bare name is searched for on the libpath, in any case and with or without its extension, while
// a full path has to name an existing file. Nothing is trimmed, so " TXMWPS" is not found. MDM is
// found although the test writes no such file, so it does not have to lie on the machine's drives.
INSTANTIATE_TEST_SUITE_P(
    CreateObjects, ClassLibrary,
    ::testing::Values(LibraryCase{"ByName", "TXMWPS", true}, LibraryCase{"AnyCase", "TxmWps", true},
                      LibraryCase{"WithExtension", "TXMWPS.DLL", true},
                      LibraryCase{"ByPath", "C:\\LIB\\OTHER.DLL", true},
                      LibraryCase{"PathAnyCase", "c:\\lib\\other.dll", true},
                      LibraryCase{"LayerLibrary", "MDM", true}, LibraryCase{"Missing", "NOSUCH", false},
                      LibraryCase{"NotOnLibpath", "OTHER", false},
                      LibraryCase{"MissingPath", "C:\\LIB\\NOSUCH.DLL", false},
                      LibraryCase{"FolderNotFile", "C:\\LIB", false}, LibraryCase{"Blanks", " TXMWPS", false},
                      LibraryCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FolderCase
{
    const char* name;
    const char* location;
    bool created;
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class Location : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(Location, MustBeAnExistingFolder)
{
    DesktopMachine m;
    // The folder and the plain file give the cases one path that is accepted and one that exists
    // but is refused.
    m.mkdir("C:\\TARIX");
    m.write("C:\\FILE.TXT", "x");
    m.createObjects("OBJECTID=<TARIX_MODEM>;", "TXMWPS", GetParam().location);
    if (GetParam().created) {
        EXPECT_TRUE(m.events("msgbox").empty());
        EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
        EXPECT_EQ(m.objects().size(), 1u);
        return;
    }
    // The first box differs from the one for a missing library, which shows how far the tool got:
    // the class was registered and only the creation failed.
    EXPECT_EQ(toolBoxes(m), (std::vector<std::string>{"Info: WinCreateObject failed", "Info: CreateNewObjects failed"}));
    EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    EXPECT_TRUE(m.objects().empty());
    // The registration comes before the creation and is not undone when the creation fails.
    Ini ini = readIni(m, kDesktop);
    EXPECT_EQ(ini["Classes"]["txmWPS"], "TXMWPS") << "the class stays registered";
}

// A location is either an object id, compared without regard to case, or the path of an existing
// folder. An unknown id, a missing path or drive, a plain file and an empty line are all refused.
INSTANTIATE_TEST_SUITE_P(CreateObjects, Location,
                         ::testing::Values(FolderCase{"Desktop", "<WP_DESKTOP>", true},
                                           FolderCase{"SystemFolder", "<wp_os2sys>", true},
                                           FolderCase{"ProgramsFolder", "<WP_PROGRAMSFOLDER>", true},
                                           FolderCase{"FolderPath", "C:\\TARIX", true},
                                           FolderCase{"UnknownId", "<WP_NOSUCH>", false},
                                           FolderCase{"MissingPath", "C:\\NOSUCH", false},
                                           FolderCase{"FileNotFolder", "C:\\FILE.TXT", false},
                                           FolderCase{"MissingDrive", "Q:\\TARIX", false},
                                           FolderCase{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CreateObjects, InjectedCreationFailure)
{
    // The library and the location are good here, so the injected result of 0 is the only thing
    // that can make the creation fail.
    DesktopMachine m("[faults]\nWinCreateObject = 0\n");
    m.createObjects("", "TXMWPS", "<WP_DESKTOP>");
    EXPECT_EQ(toolBoxes(m), (std::vector<std::string>{"Info: WinCreateObject failed", "Info: CreateNewObjects failed"}));
    EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
}

TEST(CreateObjects, TwoLinesAreTooFew)
{
    DesktopMachine m;
    // Written directly because createObjects() supplies all three lines. The short file is refused
    // before any desktop call is made and no answer file is written.
    m.write("C:\\in.txt", "OBJECTID=<X>;\nTXMWPS\n");
    m.run({"CreateObjects", "C:\\in.txt", "C:\\out.txt"});
    std::vector<Json> b = m.events("msgbox");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0]["text"], "Invalid contents in options file: \n    C:\\in.txt\n\nPress OK to cancel the installation.");
    EXPECT_TRUE(m.events("wp").empty());
    EXPECT_FALSE(m.exists("C:\\out.txt"));
}

TEST(DeleteOldObjects, AnswersOkAndLeavesObjectsAlone)
{
    DesktopMachine m;
    m.createObjects("OBJECTID=<TARIX_MODEM>;", "TXMWPS", "<WP_DESKTOP>");
    // Removes the calls that created the object, so the empty "wp" list below speaks for the
    // DeleteOldObjects run alone.
    m.clearJournal();
    // The id belongs to an object that exists, so the count of 1 at the end shows that the tool
    // answers OK without deleting it.
    m.write("C:\\in.txt", "<TARIX_MODEM>\n");
    m.run({"DeleteOldObjects", "C:\\in.txt", "C:\\out.txt"});
    EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    EXPECT_TRUE(m.events("msgbox").empty());
    EXPECT_TRUE(m.events("wp").empty());
    EXPECT_EQ(m.objects().size(), 1u);
    EXPECT_FALSE(m.exists("C:\\in.txt"));
}

// ---- The desktop stand-in, call by call ------------------------------------

struct CallCase
{
    const char* name;
    // The whole command line for one run of the probe, often several commands in a row.
    std::vector<std::string> args;
    const char* output; // with handles shown as H
    // Objects left in the desktop file after the run, which may be fewer than the successful
    // creations.
    size_t objects;
};
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class Desktop : public ::testing::TestWithParam<CallCase>
{
};

// Handles are not fixed numbers, so each successful creation is reduced to "create H", while
// "create 0" stays visible as a failure: "create 7\nregister 1\ncreate 0\n" becomes "create
// H\nregister 1\ncreate 0\n". Every line has to end in a line feed, as the probe prints them.
std::string maskHandles(const std::string& out)
{
    std::string s;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t eol = out.find('\n', pos);
        std::string line = out.substr(pos, eol - pos);
        pos = eol + 1;
        if (line.rfind("create ", 0) == 0 && line != "create 0")
            line = "create H";
        s += line + "\n";
    }
    return s;
}

TEST_P(Desktop, Calls)
{
    DesktopMachine m;
    // All commands of a case run in one process, so later ones see the objects made by earlier
    // ones.
    m.runProgram(STANDIN_PROBE, GetParam().args);
    EXPECT_EQ(maskHandles(m.output()), GetParam().output);
    EXPECT_EQ(m.objects().size(), GetParam().objects);
}

// The last argument of each creation decides what happens when the object id is already taken: 0
// refuses, 1 replaces, 2 updates, and 3 is not accepted at all. Ids are compared without regard to
// case, so <f> collides with <F>. Built-in classes need no registration. An object id works as a
// location only when it belongs to a folder. In ReplaceLeavesTheOthers four creations succeed but
// three objects remain, as the last takes the place of the first.
INSTANTIATE_TEST_SUITE_P(
    WorkplaceShell, Desktop,
    ::testing::Values(
        CallCase{"UnregisteredClass", {"create", "txmWPS", "T", "", "<WP_DESKTOP>", "1"}, "create 0\n", 0},
        CallCase{"BuiltinClass", {"create", "WPFolder", "F", "", "<WP_DESKTOP>", "0"}, "create H\n", 1},
        CallCase{"FailIfExists",
                 {"create", "WPFolder", "F", "OBJECTID=<F>", "<WP_DESKTOP>", "0", "create", "WPFolder", "F",
                  "OBJECTID=<f>", "<WP_DESKTOP>", "0"},
                 "create H\ncreate 0\n",
                 1},
        CallCase{"UpdateIfExists",
                 {"create", "WPFolder", "F", "OBJECTID=<F>;A=1", "<WP_DESKTOP>", "0", "create", "WPFolder", "G",
                  "OBJECTID=<F>;B=2", "<WP_DESKTOP>", "2"},
                 "create H\ncreate H\n",
                 1},
        CallCase{"FolderObjectAsLocation",
                 {"create", "WPFolder", "F", "OBJECTID=<MY_FOLDER>", "<WP_DESKTOP>", "0", "register", "txmWPS",
                  "TXMWPS", "create", "txmWPS", "M", "", "<MY_FOLDER>", "1"},
                 "create H\nregister 1\ncreate H\n",
                 2},
        CallCase{"NonFolderObjectIsNoLocation",
                 {"create", "WPProgram", "P", "OBJECTID=<MY_PROG>", "<WP_DESKTOP>", "0", "create", "WPProgram", "Q", "",
                  "<MY_PROG>", "0"},
                 "create H\ncreate 0\n",
                 1},
        CallCase{"ReplaceLeavesTheOthers",
                 {"create", "WPFolder", "A", "OBJECTID=<A>", "<WP_DESKTOP>", "0", "create", "WPFolder", "B",
                  "OBJECTID=<B>", "<WP_DESKTOP>", "0", "create", "WPFolder", "C", "", "<WP_DESKTOP>", "0", "create",
                  "WPFolder", "A2", "OBJECTID=<A>", "<WP_DESKTOP>", "1"},
                 "create H\ncreate H\ncreate H\ncreate H\n",
                 3},
        CallCase{"UnknownFlags", {"create", "WPFolder", "F", "", "<WP_DESKTOP>", "3"}, "create 0\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkplaceShell, UpdateMergesSetupAndKeepsTheHandle)
{
    DesktopMachine m;
    m.runProgram(STANDIN_PROBE, {"create", "WPFolder", "F", "OBJECTID=<F>;A=1;C=3", "<WP_DESKTOP>", "0", "create",
                                 "WPFolder", "G", "OBJECTID=<F>;A=2;B=2", "<WP_DESKTOP>", "2"});
    std::string out = m.output();
    size_t nl = out.find('\n');
    // Compares the two printed lines without their line feeds. For "create 5\ncreate 5\n" the size
    // is 18 and nl is 8, so the second line starts at 9 and has 18 - 8 - 2 = 8 characters.
    EXPECT_EQ(out.substr(0, nl), out.substr(nl + 1, out.size() - nl - 2)) << out;
    Ini ini = readIni(m, kDesktop);
    std::vector<std::string> objects = m.objects();
    ASSERT_EQ(objects.size(), 1u);
    // Keys that the new setup repeats are dropped from the old one, and the new string is added at
    // the end. Of "OBJECTID=<F>;A=1;C=3" only C=3 survives, followed by the three new entries.
    EXPECT_EQ(ini[objects[0]]["Setup"], "C=3;OBJECTID=<F>;A=2;B=2;");
    EXPECT_EQ(ini[objects[0]]["Title"], "G");
}

// Objects and classes are kept on drive C: and outlive the process.
TEST(WorkplaceShell, StateOutlivesTheProcess)
{
    DesktopMachine m;
    m.runProgram(STANDIN_PROBE, {"register", "txmWPS", "TXMWPS"});
    // A second process creates the object, so it can know the class only from what the first one
    // saved. The output holds this run alone, because each start replaces it.
    m.runProgram(STANDIN_PROBE, {"create", "txmWPS", "M", "", "<WP_DESKTOP>", "1"});
    EXPECT_EQ(maskHandles(m.output()), "create H\n");
}

TEST(WorkplaceShell, ReadOnlyDriveKeepsNothing)
{
    // The constructor can still place the class library, since it writes to the host folder
    // directly; the setting affects only programs run on the machine.
    DesktopMachine m("[drive C]\nreadonly = yes\n");
    // WPFolder is built in, so its creation cannot fail for want of a registered class; the 0
    // comes from the drive that cannot store it.
    m.runProgram(STANDIN_PROBE, {"register", "txmWPS", "TXMWPS", "create", "WPFolder", "F", "", "<WP_DESKTOP>", "0"});
    EXPECT_EQ(m.output(), "register 0\ncreate 0\n");
}
} // namespace
