// The user's MMPM2.INI and DESKTOP.INI keep what they held: a read-only file
// is never written, a rewritten one keeps its mode, its owner and the user's
// other lines byte for byte, the machine's faults and budgets apply to
// them as to any file, and a new desktop object never takes the handle of
// one that is there.
#include <chrono>
#include <filesystem>
#include <set>
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tool_machine.h"

namespace
{
const char kIni[] = "C:\\MMOS2\\MMPM2.INI";
const char kDesktop[] = "C:\\OS2\\WPS\\DESKTOP.INI";
const char kIniError[] = "The file MMPM2.INI could not be read or written.";

unsigned modeOf(const ToolMachine& m, const std::string& os2)
{
    struct stat st{};
    EXPECT_EQ(stat(m.host(os2).c_str(), &st), 0) << os2;
    return st.st_mode & 07777;
}

int installFax(const ToolMachine& m)
{
    m.write("C:\\in.txt", "MDM\n");
    return m.run({"InstallFaxDD", "C:\\in.txt", "C:\\out.txt"});
}

struct DesktopMachine : ToolMachine
{
    explicit DesktopMachine(const std::string& extra = "") : ToolMachine(extra)
    {
        mkdir("C:\\OS2\\DLL");
        write("C:\\OS2\\DLL\\TXMWPS.DLL", "a class library is found, never loaded");
        mkdir("C:\\OS2\\WPS");
    }
    int createModem() const
    {
        write("C:\\in.txt", "OBJECTID=<TARIX_MODEM>;\nTXMWPS\n<WP_DESKTOP>\n");
        return run({"CreateObjects", "C:\\in.txt", "C:\\out.txt"});
    }
};

// A user's configuration as a hand would write it: blanks around '=',
// blank lines, comments, an entry of its own in a section the stand-in adds to.
const char kUserIni[] = "; Multimedia configuration\r\n"
                        "\r\n"
                        "[Device Old]\r\n"
                        "InstallName = Old\r\n"
                        "DeviceType = 1\r\n"
                        "\r\n"
                        "; kept by hand\r\n"
                        "[Aliases]\r\n"
                        "Old = Old\r\n";

std::string faxDeviceSection()
{
    std::string valid = "1,0,0,0,0,0,0,0,0,0";
    for (int i = 1; i < 10; ++i)
        valid += ";0,0,0,0,0,0,0,0,0,0";
    return "[Device Vozurado]\r\nInstallName=Vozurado\r\nDeviceType=6\r\nDeviceFlag=1\r\nVersionNumber=0.1.0\r\n"
           "ProductInfo=Orvex Tarix FAX support\r\nMCDDriver=FAX\r\nVSDDriver=\r\nPDDName=\r\nMCDTable=FAX\r\n"
           "VSDTable=\r\nShareType=1\r\nResourceName=Vozurado\r\nResourceUnits=1\r\nResourceClasses=1\r\n"
           "ClassArray=1,0,0,0,0,0,0,0,0,0\r\nValidClassArray=" +
           valid + "\r\nExtensions=TIF\r\nAlias=Vozurado\r\n";
}

TEST(UserIni, RewriteKeepsTheOtherLinesModeAndOwner)
{
    ToolMachine m;
    m.mkdir("C:\\MMOS2");
    m.write(kIni, kUserIni);
    chmod(m.host(kIni).c_str(), 0640);
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(m.host(kIni).c_str(), 4321, 4322), 0);
    }
    EXPECT_EQ(installFax(m), 0);
    EXPECT_EQ(boxes(m), std::vector<std::string>{});
    EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    // Only what the commands changed is new: one alias entry and two sections.
    std::string want = std::string(kUserIni);
    want.insert(want.size(), "Vozurado=Vozurado\r\n");
    want += "\r\n" + faxDeviceSection() + "\r\n[Extensions]\r\nTIF=Vozurado\r\n";
    EXPECT_EQ(m.read(kIni), want);
    EXPECT_EQ(modeOf(m, kIni), 0640u);
    if (root) {
        struct stat st{};
        ASSERT_EQ(stat(m.host(kIni).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
    }
    // No temporary file is left next to it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m.host("C:\\MMOS2")))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"MMPM2.INI"});
}

TEST(UserIni, ReadOnlyMultimediaConfigurationIsNeverWritten)
{
    ToolMachine m;
    m.mkdir("C:\\MMOS2");
    m.write(kIni, kUserIni);
    chmod(m.host(kIni).c_str(), 0444);
    EXPECT_EQ(installFax(m), 0);
    EXPECT_EQ(boxes(m), std::vector<std::string>{"Device Driver Installation Failed.: " +
                                                 registrationError("Vozurado", kIniError)});
    EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    EXPECT_EQ(m.read(kIni), kUserIni);
    EXPECT_EQ(modeOf(m, kIni), 0444u);
}

// A fault of the machine file on the configuration's own name, or a budget
// that the new file does not fit, fails the command and leaves the file.
// A rewritten file keeps what the user gave it: its owner, every mode bit
// (the set-id ones too, which a change of owner clears), its ACL and its
// extended attributes.
class KeptMode : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(KeptMode, RewriteKeepsOwnerSetIdBitsAclAndAttributes)
{
    ToolMachine m;
    m.mkdir("C:\\MMOS2");
    m.write(kIni, kUserIni);
    std::string host = m.host(kIni);
    // Another user's file, where the run may give it back to that user.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(host.c_str(), 4321, 4322), 0);
    }
    ASSERT_EQ(chmod(host.c_str(), GetParam()), 0);
    // The owner, the owning group and the others, one more user who may
    // read, and the mask (the group's bits of the mode).
    const uint32_t all = 0xFFFFFFFF;
    const std::vector<std::pair<uint16_t, uint32_t>> acl = {{0x01, all}, {0x02, 4323}, {0x04, all}, {0x10, all}, {0x20, all}};
    std::string blob("\x02\0\0\0", 4);
    for (auto [tag, id] : acl) {
        unsigned mode = GetParam();
        uint16_t perm = tag == 0x01 ? (mode >> 6) & 7 : tag == 0x02 ? 4 : tag == 0x20 ? mode & 7 : (mode >> 3) & 7;
        blob.append((const char*)&tag, 2).append((const char*)&perm, 2).append((const char*)&id, 4);
    }
    if (setxattr(host.c_str(), "system.posix_acl_access", blob.data(), blob.size(), 0) != 0 ||
        setxattr(host.c_str(), "user.origin", "by hand", 7, 0) != 0)
        GTEST_SKIP() << "the test folder's file system keeps no ACLs or extended attributes";
    auto attribute = [&](const char* name) {
        std::string v(256, '\0');
        ssize_t n = getxattr(host.c_str(), name, v.data(), v.size());
        return n < 0 ? std::string("none") : v.substr(0, (size_t)n);
    };
    struct stat was{};
    ASSERT_EQ(stat(host.c_str(), &was), 0);
    ASSERT_EQ(was.st_mode & 07777, GetParam());
    std::string aclWas = attribute("system.posix_acl_access");

    EXPECT_EQ(installFax(m), 0);
    EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    struct stat now{};
    ASSERT_EQ(stat(host.c_str(), &now), 0);
    EXPECT_NE(was.st_ino, now.st_ino) << "a new file took its place";
    EXPECT_EQ(now.st_mode & 07777, GetParam());
    EXPECT_EQ(now.st_uid, was.st_uid);
    EXPECT_EQ(now.st_gid, was.st_gid);
    EXPECT_EQ(attribute("system.posix_acl_access"), aclWas);
    EXPECT_EQ(attribute("user.origin"), "by hand");
}

// Without the superuser's rights the file stays the process's own, and
// setgid holds only for a group the process is in: its own.
INSTANTIATE_TEST_SUITE_P(SetId, KeptMode, ::testing::Values(02755u, 06755u, 04700u),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

struct IniRefusal
{
    const char* name;
    std::string ini;         // added to the machine file
    const char* faultedCall; // the fault journaled, or null
};
void PrintTo(const IniRefusal& c, std::ostream* os) { *os << c.name; }
class IniRefused : public ::testing::TestWithParam<IniRefusal>
{
};

TEST_P(IniRefused, AsAnIniErrorAndTheFileStays)
{
    ToolMachine m(GetParam().ini);
    m.mkdir("C:\\MMOS2");
    m.write(kIni, kUserIni);
    EXPECT_EQ(installFax(m), 0);
    EXPECT_EQ(boxes(m), std::vector<std::string>{"Device Driver Installation Failed.: " +
                                                 registrationError("Vozurado", kIniError)});
    EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    EXPECT_EQ(m.read(kIni), kUserIni);
    std::vector<Json> faults = m.events("fault");
    if (GetParam().faultedCall) {
        ASSERT_FALSE(faults.empty());
        EXPECT_EQ(faults[0]["call"], GetParam().faultedCall);
        EXPECT_EQ(faults[0]["target"], "C:\\MMOS2\\MMPM2.INI");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Machine, IniRefused,
    ::testing::Values(IniRefusal{"DosOpenFault", "[faults]\nDosOpen c:\\mmos2\\mmpm2.ini = 5\n", "DosOpen"},
                      IniRefusal{"DosWriteFault", "[faults]\nDosWrite C:\\MMOS2\\MMPM2.INI = 29\n", "DosWrite"},
                      IniRefusal{"BudgetTooSmall", "[drive C]\nfree = 300\n", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO where the configuration belongs is never waited on: the
// registration fails at once as for a file that cannot be read.
TEST(UserIni, AFifoInItsPlaceIsAnIniErrorAndStays)
{
    ToolMachine m;
    m.mkdir("C:\\MMOS2");
    ASSERT_EQ(mkfifo((m.host("C:\\MMOS2") + "/MMPM2.INI").c_str(), 0644), 0);
    EXPECT_EQ(installFax(m), 0);
    EXPECT_EQ(boxes(m), std::vector<std::string>{"Device Driver Installation Failed.: " +
                                                 registrationError("Vozurado", kIniError)});
    EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    struct stat st{};
    EXPECT_TRUE(stat(m.host(kIni).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

const char kUserDesktop[] = "[Classes]\r\n"
                            "UserClass = USERCLS\r\n"
                            "\r\n"
                            "[Object 131073]\r\n"
                            "Class=WPProgram\r\n"
                            "Title=User Editor\r\n"
                            "Setup=OBJECTID=<USER_EDITOR>;EXENAME=C:\\E.EXE;\r\n"
                            "Location=<WP_DESKTOP>\r\n"
                            "ObjectId=<USER_EDITOR>\r\n";

TEST(UserDesktop, PrivateFileKeepsItsModeAndTheUsersObject)
{
    DesktopMachine m;
    m.write(kDesktop, kUserDesktop);
    chmod(m.host(kDesktop).c_str(), 0600);
    EXPECT_EQ(m.createModem(), 0);
    EXPECT_EQ(boxes(m), std::vector<std::string>{});
    EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    EXPECT_EQ(modeOf(m, kDesktop), 0600u);
    std::string text = m.read(kDesktop);
    // The user's lines stand as they were, the new class and object follow them.
    EXPECT_EQ(text.rfind("[Classes]\r\nUserClass = USERCLS\r\ntxmWPS=TXMWPS\r\n\r\n[Object 131073]\r\n"
                         "Class=WPProgram\r\nTitle=User Editor\r\n"
                         "Setup=OBJECTID=<USER_EDITOR>;EXENAME=C:\\E.EXE;\r\nLocation=<WP_DESKTOP>\r\n"
                         "ObjectId=<USER_EDITOR>\r\n\r\n",
                         0),
              0u)
        << text;
}

TEST(UserDesktop, ReadOnlyDesktopIsNeverWritten)
{
    DesktopMachine m;
    m.write(kDesktop, kUserDesktop);
    chmod(m.host(kDesktop).c_str(), 0444);
    EXPECT_EQ(m.createModem(), 0);
    EXPECT_EQ(boxes(m), (std::vector<std::string>{"Info: Object could not be registered !!",
                                                  "Info: CreateNewObjects failed"}));
    EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    EXPECT_EQ(m.read(kDesktop), kUserDesktop);
    EXPECT_EQ(modeOf(m, kDesktop), 0444u);
}

struct DesktopFault
{
    const char* name;
    const char* fault;
    std::vector<std::string> boxes;
};
void PrintTo(const DesktopFault& c, std::ostream* os) { *os << c.name; }
class DesktopFaulted : public ::testing::TestWithParam<DesktopFault>
{
};

TEST_P(DesktopFaulted, FailsTheCallAndKeepsTheFile)
{
    DesktopMachine m(std::string("[faults]\n") + GetParam().fault + "\n");
    m.write(kDesktop, kUserDesktop);
    EXPECT_EQ(m.createModem(), 0);
    EXPECT_EQ(boxes(m), GetParam().boxes);
    EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    EXPECT_EQ(m.read(kDesktop), kUserDesktop);
    EXPECT_FALSE(m.events("fault").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Machine, DesktopFaulted,
    ::testing::Values(DesktopFault{"DosOpen", "DosOpen C:\\OS2\\WPS\\DESKTOP.INI = 32",
                                   {"Info: Object could not be registered !!", "Info: CreateNewObjects failed"}},
                      DesktopFault{"DosWrite", "DosWrite c:\\os2\\wps\\desktop.ini = 112",
                                   {"Info: Object could not be registered !!", "Info: CreateNewObjects failed"}}),
    [](const auto& info) { return std::string(info.param.name); });

// However the counter reads, the new object's handle is above every one in use.
struct CounterCase
{
    const char* name;
    std::string desktopSection; // the [Desktop] section, or none
};
void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }
class HandleCounter : public ::testing::TestWithParam<CounterCase>
{
};

TEST_P(HandleCounter, NeverGivesAHandleInUse)
{
    DesktopMachine m;
    std::string user = std::string(kUserDesktop) + "\r\n[Object 131080]\r\nClass=WPFolder\r\nTitle=User Folder\r\n"
                                                   "Setup=\r\nLocation=<WP_DESKTOP>\r\nObjectId=\r\n" +
                       GetParam().desktopSection;
    m.write(kDesktop, user);
    EXPECT_EQ(m.createModem(), 0);
    EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    std::vector<Json> wp = m.events("wp");
    ASSERT_EQ(wp.size(), 2u);
    long handle = wp[1]["result"].get<long>();
    EXPECT_GT(handle, 131080);
    Ini ini = readIni(m, kDesktop);
    EXPECT_EQ(ini["Object 131073"]["Title"], "User Editor");
    EXPECT_EQ(ini["Object 131080"]["Title"], "User Folder");
    EXPECT_EQ(ini["Object " + std::to_string(handle)]["Title"], "Tarix Modem");
    EXPECT_GT(std::stol(ini["Desktop"]["NextHandle"]), handle);
    // Every object section of the file still has its user's title.
    EXPECT_EQ(sectionsWith(ini, "Object ").size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, HandleCounter,
    ::testing::Values(CounterCase{"NoCounter", ""},
                      CounterCase{"CorruptCounter", "\r\n[Desktop]\r\nNextHandle=many\r\n"},
                      CounterCase{"CounterTooLow", "\r\n[Desktop]\r\nNextHandle=131073\r\n"},
                      CounterCase{"CounterBetween", "\r\n[Desktop]\r\nNextHandle=131075\r\n"},
                      // past the last handle: taken as missing, not as the end of all handles
                      CounterCase{"CounterOf32Bits", "\r\n[Desktop]\r\nNextHandle=4294967296\r\n"},
                      CounterCase{"CounterAtTheTop", "\r\n[Desktop]\r\nNextHandle=4294967295\r\n"},
                      CounterCase{"CounterOverflows", "\r\n[Desktop]\r\nNextHandle=99999999999999999999999\r\n"},
                      CounterCase{"NegativeCounter", "\r\n[Desktop]\r\nNextHandle=-1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserDesktop, CounterAboveEveryHandleIsUsed)
{
    DesktopMachine m;
    m.write(kDesktop, std::string(kUserDesktop) + "\r\n[Desktop]\r\nNextHandle=140000\r\n");
    EXPECT_EQ(m.createModem(), 0);
    std::vector<Json> wp = m.events("wp");
    ASSERT_EQ(wp.size(), 2u);
    EXPECT_EQ(wp[1]["result"], 140000);
}
// A rewrite killed on the way leaves the file as it was or as it became,
// whole, and nothing that a program would see: what it left under a
// rewrite's own name is never listed and goes when a program looks into
// the folder.
TEST(Kills, ARewriteKilledOnTheWayLeavesNothingInSight)
{
    ToolMachine m;
    m.mkdir("C:\\MMOS2");
    std::string big = kUserIni;
    for (int i = 0; i < 20000; ++i)
        big += "; line " + std::to_string(i) + "\r\n";
    m.write(kIni, big);
    std::string folder = m.host("C:\\MMOS2");
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    for (int round = 0; round < 10; ++round) {
        m.write("C:\\in.txt", "MDM\n");
        int pid = m.start(ToolMachine::tool(), {"InstallFaxDD", "C:\\in.txt", "C:\\out.txt"});
        // Killed as soon as anything new appears in the folder.
        pollfd p{watch, POLLIN, 0};
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0)
            if (poll(&p, 1, 1) > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {
        }
        m.runProgram(STANDIN_PROBE, {"list", "C:\\MMOS2\\*"});
        EXPECT_EQ(m.output(), "list .\nlist ..\nlist MMPM2.INI\nlist 18\n") << "round " << round;
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"MMPM2.INI"}) << "round " << round;
        std::string text = m.read(kIni);
        EXPECT_TRUE(text == big || (text.rfind(big, 0) == 0 && text.find("[Device Vozurado]") != std::string::npos))
            << "round " << round << ": " << text.size() << " bytes";
    }
    close(watch);
}

// ---- Programs at once --------------------------------------------------------------
// Each update holds the file from other writers from its read to its
// rewrite, so programs that change one file at once never lose a change.

TEST(AtOnce, EightCreateObjectsKeepEveryObject)
{
    DesktopMachine m;
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < 8; ++i) {
        std::string n = std::to_string(i);
        m.write("C:\\in" + n + ".txt", "OBJECTID=<MODEM_" + n + ">;\nTXMWPS\n<WP_DESKTOP>\n");
        runs.push_back({"CreateObjects", "C:\\in" + n + ".txt", "C:\\out" + n + ".txt"});
    }
    EXPECT_EQ(m.runTogether(runs), std::vector<int>(8, 0));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m.read("C:\\out" + std::to_string(i) + ".txt"), "OK\r\n");
    Ini ini = readIni(m, kDesktop);
    std::set<std::string> ids;
    for (const std::string& o : sectionsWith(ini, "Object "))
        ids.insert(ini[o]["ObjectId"]);
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_EQ(boxes(m), std::vector<std::string>{});
}

TEST(AtOnce, FaxBesideAnsweringMachineKeepsEveryDevice)
{
    for (int round = 0; round < 15; ++round) {
        ToolMachine m;
        if (round % 2) { // half the rounds make the file, half change the user's
            m.mkdir("C:\\MMOS2");
            m.write(kIni, kUserIni);
        }
        m.write("C:\\fax.txt", "MDM\n");
        m.write("C:\\tam.txt", "MDM\n");
        EXPECT_EQ(m.runTogether({{"InstallFaxDD", "C:\\fax.txt", "C:\\fax.out"},
                                 {"InstallTamDD", "C:\\tam.txt", "C:\\tam.out"}}),
                  (std::vector<int>{0, 0}));
        EXPECT_EQ(m.read("C:\\fax.out"), "OK\r\n");
        EXPECT_EQ(m.read("C:\\tam.out"), "OK\r\n");
        std::string ini = m.read(kIni);
        for (const char* device : {"Vozurado", "Vidororu", "Redidadu"})
            EXPECT_NE(ini.find("[Device " + std::string(device) + "]"), std::string::npos) << "round " << round;
        EXPECT_EQ(ini.find("[Device Old]\r\nInstallName = Old\r\n") != std::string::npos, round % 2 == 1);
    }
}

// A program that only reads the file lets the update through; one that
// writes it keeps the update out, which gives up after a while.
TEST(AtOnce, AnUpdateWaitsForAWriterOnlySoLong)
{
    ToolMachine m;
    m.mkdir("C:\\MMOS2");
    m.write(kIni, kUserIni);
    auto holding = [&](const char* mode) {
        std::filesystem::remove(m.host("C:\\RELEASE"));
        std::filesystem::remove(m.host("C:\\HELD"));
        int pid = m.start(STANDIN_PROBE, {"hold", kIni, mode});
        for (int i = 0; i < 2000 && !m.exists("C:\\HELD"); ++i)
            usleep(5000);
        EXPECT_TRUE(m.exists("C:\\HELD"));
        int code = installFax(m);
        m.write("C:\\RELEASE", "");
        m.finish(STANDIN_PROBE, pid);
        return code;
    };
    EXPECT_EQ(holding("40"), 0); // OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY
    EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    std::string registered = m.read(kIni);
    EXPECT_NE(registered.find("[Device Vozurado]"), std::string::npos);
    auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(holding("41"), 0); // OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(15));
    EXPECT_EQ(m.read("C:\\out.txt"), "CANCEL\r\n");
    EXPECT_EQ(boxes(m).back(), "Device Driver Installation Failed.: " + registrationError("Vozurado", kIniError));
    EXPECT_EQ(m.read(kIni), registered);
}
} // namespace
