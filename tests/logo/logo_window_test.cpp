// The launcher's start-up window on temporary machines: which kind of logo
// it shows, its size and place, its snapshot, how long it stays and when the
// launcher then ends.
#include <gtest/gtest.h>

#include <png.h>

#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <time.h>
#include <sstream>

#include "machine_harness.h"

namespace fs = std::filesystem;
using qmtest::Event;
using qmtest::Machine;

namespace
{

#if defined(__SANITIZE_ADDRESS__)
const bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif
#else
const bool kSanitized = false;
#endif

const int kScale = 10;
const int kScreenCx = 1024, kScreenCy = 768;
const int kDlgFrame = 4; // SV_CXDLGFRAME, SV_CYDLGFRAME

std::string ReadData(const std::string& name)
{
    std::ifstream in(std::string(BMP_DATA) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The pels of a PNG as 0xRRGGBB, rows from the top.
std::vector<uint32_t> ReadPng(const fs::path& path, int* cx, int* cy)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pels;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pels;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return pels;
    *cx = (int)image.width;
    *cy = (int)image.height;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        pels.push_back((uint32_t)rgb[i] << 16 | (uint32_t)rgb[i + 1] << 8 | rgb[i + 2]);
    return pels;
}

class LogoWindowTest : public ::testing::Test
{
  protected:
    // With a limit (megabytes), the launcher runs under `ulimit -v` of it;
    // not in a sanitizer build, whose shadow memory needs far more.
    void Start(const std::string& ini = "", const std::vector<std::string>& args = {},
               const std::string& program = "QM20SET.EXE", long addressLimitMb = 0)
    {
        if (!machine)
            machine = std::make_unique<Machine>(ini);
        exe = machine->install(program, 'A', "", "QM20SET.EXE");
        machine->writeFile(machine->drive('A') / "SETUP.INS", "# nothing to do\n");
        fs::create_directories(machine->root() / "snap");
        std::map<std::string, std::string> env{{"TEMP", "C:\\TEMP"},
                                               {"OS2HOST_CLOCK_SCALE", std::to_string(clockScale)},
                                               {"OS2HOST_SNAPSHOTS", (machine->root() / "snap").string()}};
        if (addressLimitMb > 0 && !kSanitized)
        {
            std::vector<std::string> shell{"-c", "ulimit -v " + std::to_string(addressLimitMb * 1024) +
                                                     " && exec \"$0\" \"$@\"",
                                           exe.string()};
            shell.insert(shell.end(), args.begin(), args.end());
            exitCode = machine->run("/bin/sh", shell, machine->drive('A'), env, std::chrono::seconds(60));
        }
        else
            exitCode = machine->run(exe, args, machine->drive('A'), env, std::chrono::seconds(60));
        ASSERT_EQ(exitCode, 0);
        machine->waitForExit("QM20DEL", std::chrono::seconds(60));
    }
    void Put(const std::string& name, const std::string& bytes)
    {
        if (!machine)
            machine = std::make_unique<Machine>();
        machine->writeFile(machine->drive('A') / name, bytes);
    }
    // The launcher's shown logo windows.
    std::vector<Event> Shown()
    {
        std::vector<Event> shown;
        for (const Event& e : machine->events("window", "QM20SET"))
            if (e.at("action") == "show" && e.count("template"))
                shown.push_back(e);
        return shown;
    }
    Event Only(const std::vector<Event>& events)
    {
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? Event() : events[0];
    }
    static long Num(const Event& e, const char* key) { return std::stol(e.at(key)); }
    fs::path SnapshotOf(const std::string& handle)
    {
        fs::path found;
        for (const Event& e : machine->events("snapshot", "QM20SET"))
            if (e.at("handle") == handle)
                found = e.at("file");
        return found;
    }

    std::unique_ptr<Machine> machine;
    fs::path exe;
    int exitCode = -2;
    int clockScale = kScale; // of the machine Start runs
};

TEST_F(LogoWindowTest, TextLogoIsCentredPaintedAndKeptForItsMinimumTime)
{
    Put("setup.lgo", "#background=0,0,128\r\n#text=255,255,0\r\n<Helv,28>Tarix\r\nModem\r\n#raised\r\n");
    Put("install.lgo", "#background=255,0,0\nOther\n");
    Start();
    Event logo = Only(Shown());
    EXPECT_EQ(logo["template"], "7501");
    // Two lines of Helv at 28 pels, one eighth apart, and the dialog border.
    EXPECT_EQ(Num(logo, "cy"), 2 * (28 * 9 / 8) + 2 * kDlgFrame);
    EXPECT_EQ(Num(logo, "x"), (kScreenCx - Num(logo, "cx")) / 2);
    EXPECT_EQ(Num(logo, "y"), (kScreenCy - Num(logo, "cy")) / 2);

    int cx = 0, cy = 0;
    std::vector<uint32_t> pels = ReadPng(SnapshotOf(logo["handle"]), &cx, &cy);
    ASSERT_FALSE(pels.empty());
    std::map<uint32_t, int> count;
    for (uint32_t p : pels)
        count[p]++;
    uint32_t most = 0;
    for (auto& [pel, n] : count)
        if (n > count[most])
            most = pel;
    EXPECT_EQ(most, 0x000080u) << "background of setup.lgo, not install.lgo";
    EXPECT_GT(count[0xFFFF00], 20) << "text colour";
    EXPECT_GT(count[0xFFFFFF], 5) << "raised: white highlight";
    EXPECT_GT(count[0x000000], 5) << "raised: black shadow";

    // LOGOM_DISMISS arrives at once; the logo stays until 2000 ms after it
    // was shown, then the launcher ends at its next tick.
    auto windows = machine->events("window", "QM20SET");
    long shownAt = Num(logo, "time"), destroyedAt = -1, mainAt = -1;
    for (const Event& e : windows)
    {
        if (e.at("action") == "destroy" && e.at("handle") == logo.at("handle"))
            destroyedAt = Num(e, "time");
        if (e.at("action") == "create" && e.count("class") && e.at("class") == "QuillmateSetup")
            mainAt = Num(e, "time");
    }
    ASSERT_GT(destroyedAt, 0);
    EXPECT_GE(destroyedAt, shownAt + 2000);
    EXPECT_LE(destroyedAt, mainAt + 2000 + 150 * kScale);
    auto ticks = machine->events("timer", "QM20SET");
    ASSERT_FALSE(ticks.empty());
    Event exit = Only(machine->events("exit", "QM20SET"));
    Event firstTick;
    for (const Event& t : ticks)
        if (t.at("action") == "tick")
        {
            firstTick = t;
            break;
        }
    EXPECT_GE(Num(exit, "time"), Num(firstTick, "time"));
    EXPECT_LE(Num(exit, "time"), Num(firstTick, "time") + 150 * kScale);
    Event session = Only(machine->events("session", "QM20SET"));
    EXPECT_EQ(session["inputs"], " -fA:\\SETUP.INS -cx -xC:\\TEMP\\");
}

// The engine is kept from starting, so the end request comes from the test:
// early, the logo waits out its 2000 ms; late, it goes at once.
TEST_F(LogoWindowTest, DismissEarlyWaitsDismissLateGoesAtOnce)
{
    for (long after : {500L, 3000L})
    {
        machine = std::make_unique<Machine>("[faults]\nDosStartSession C:\\TEMP\\~INS0463.~MP = 2\n");
        Put("setup.lgo", "Tarix\n");
        exe = machine->install("QM20SET.EXE", 'A');
        machine->writeFile(machine->drive('A') / "SETUP.INS", "# nothing to do\n");
        // One run of the machine for both programs: one clock, one desktop.
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::string epoch = std::to_string((long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        std::map<std::string, std::string> env{{"TEMP", "C:\\TEMP"},
                                               {"OS2HOST_CLOCK_SCALE", std::to_string(kScale)},
                                               {"OS2HOST_EPOCH", epoch}};
        int pid = machine->spawn(exe, {}, machine->drive('A'), env);
        Event logo;
        ASSERT_TRUE(machine->waitFor([&](const Event& e) {
            if (e.at("event") != "window" || e.at("action") != "show" || !e.count("template"))
                return false;
            logo = e;
            return true;
        }));
        long shownAt = Num(logo, "time");
        // Wait on the machine clock, as the journal gives it, then dismiss.
        std::this_thread::sleep_for(std::chrono::milliseconds((after + 100) / kScale));
        machine->run(qmtest::builtProgram("logo_dismisser"), {}, machine->drive('A'), env);
        ASSERT_TRUE(machine->waitForExit("QM20SET", std::chrono::seconds(60)));
        Machine::stop(pid);
        long sentAt = -1, destroyedAt = -1;
        for (const Event& e : machine->journal())
        {
            if (e.at("event") == "start" && e.at("module") == "logo_dismisser")
                sentAt = Num(e, "time");
            if (e.at("event") == "window" && e.at("action") == "destroy" && e.at("handle") == logo.at("handle"))
                destroyedAt = Num(e, "time");
        }
        ASSERT_GT(sentAt, shownAt + after - 1) << after;
        ASSERT_GT(destroyedAt, 0) << after;
        if (after < 2000)
        {
            EXPECT_GE(destroyedAt, shownAt + 2000);
            EXPECT_LE(destroyedAt, shownAt + 2000 + 150 * kScale);
        }
        else
            EXPECT_LE(destroyedAt, sentAt + 150 * kScale) << "no wait once the minimum time has passed";
        machine->waitForExit("QM20DEL", std::chrono::seconds(60));
    }
}

// A sleep that fails costs the logo none of its minimum time: after that one
// failed call the rest is waited out another way, and nothing is shown. When
// that way fails as well, the wait ends: each failing call is made once.
TEST_F(LogoWindowTest, FailingSleepKeepsTheMinimumTime)
{
    struct
    {
        const char* faults;
        bool waitsItOut;
    } cases[] = {{"DosSleep = 95\n", true}, {"DosSleep = 95\nDosWaitEventSem = 95\n", false}};
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.faults);
        machine = std::make_unique<Machine>(std::string("[faults]\n") + c.faults);
        Put("setup.lgo", "Tarix\n");
        clockScale = 5; // the engine's end request comes well within the time
        Start();
        Event logo = Only(Shown());
        long shownAt = Num(logo, "time"), destroyedAt = -1;
        for (const Event& e : machine->events("window", "QM20SET"))
            if (e.at("action") == "destroy" && e.at("handle") == logo.at("handle"))
                destroyedAt = Num(e, "time");
        // The engine sends its end request once its window exists.
        Event engine = machine->events("window", "QM20INST").at(0);
        ASSERT_LT(Num(engine, "time"), shownAt + 1000) << "the end request must come within the minimum time";
        ASSERT_GT(destroyedAt, 0);
        if (c.waitsItOut)
        {
            EXPECT_GE(destroyedAt, shownAt + 2000);
            EXPECT_LE(destroyedAt, shownAt + 2000 + 150 * clockScale);
        }
        else
            EXPECT_LT(destroyedAt, shownAt + 2000);
        std::map<std::string, int> failed;
        for (Event& f : machine->events("fault", "QM20SET"))
            failed[f["call"]]++;
        EXPECT_EQ(failed["DosSleep"], 1);
        EXPECT_EQ(failed["DosWaitEventSem"], c.waitsItOut ? 0 : 1);
        EXPECT_TRUE(machine->events("msgbox").empty());
        machine.reset();
    }
}

TEST_F(LogoWindowTest, FontHeightWithoutAnExactMatch)
{
    // 25 pels: the smallest height above it (28), or the largest below (20).
    struct
    {
        const char* heights;
        int chosen;
    } cases[] = {{"13,16,20,28", 28}, {"13,16,20", 20}};
    for (auto& c : cases)
    {
        machine = std::make_unique<Machine>(std::string("[fonts]\nHelv = Liberation Sans,DejaVu Sans / ") +
                                            c.heights + "\n");
        Put("setup.lgo", "<Helv,25>Tarix\n<Nofont,25>Modem\n");
        Start();
        Event logo = Only(Shown());
        EXPECT_EQ(Num(logo, "cy"), 2 * (c.chosen * 9 / 8) + 2 * kDlgFrame) << c.heights;
        machine.reset();
    }
}

TEST_F(LogoWindowTest, DirectivesOnlyGiveAWindowWithoutWidth)
{
    Put("setup.lgo", "#background=255,0,0\n");
    Put("setup.bmp", ReadData("gen-win-24.bmp"));
    Start();
    Event logo = Only(Shown());
    EXPECT_EQ(logo["template"], "7501");
    EXPECT_EQ(Num(logo, "cx"), 0);
    EXPECT_EQ(Num(logo, "cy"), 2 * kDlgFrame);
}

TEST_F(LogoWindowTest, BitmapFileWhenThereIsNoDescription)
{
    Put("setup.bmp", "This is not a bitmap.\r\n");
    Put("install.bmp", ReadData("gen-os2-8.bmp"));
    Start();
    Event logo = Only(Shown());
    EXPECT_EQ(logo["template"], "7501");
    EXPECT_EQ(Num(logo, "cx"), 13 + 2 * kDlgFrame);
    EXPECT_EQ(Num(logo, "cy"), 7 + 2 * kDlgFrame);
    EXPECT_EQ(Num(logo, "x"), (kScreenCx - 13 - 2 * kDlgFrame) / 2);
    EXPECT_EQ(Num(logo, "y"), (kScreenCy - 7 - 2 * kDlgFrame) / 2);
    int cx = 0, cy = 0;
    std::vector<uint32_t> pels = ReadPng(SnapshotOf(logo["handle"]), &cx, &cy);
    ASSERT_EQ(pels.size(), (size_t)(cx * cy));
    // The bitmap's pels just inside the border: the top-left pel of the
    // picture is the first pel of its top row.
    std::set<uint32_t> inside;
    for (int y = kDlgFrame; y < cy - kDlgFrame; y++)
        for (int x = kDlgFrame; x < cx - kDlgFrame; x++)
            inside.insert(pels[y * cx + x]);
    EXPECT_GT(inside.size(), 4u) << "the picture's colours, not a plain fill";
}

TEST_F(LogoWindowTest, SetupBitmapBeforeInstallBitmap)
{
    Put("setup.bmp", ReadData("gen-win-24.bmp"));    // 13 x 7
    Put("install.bmp", ReadData("bs-x-ba-bm.bmp"));  // 127 x 64
    Start();
    Event logo = Only(Shown());
    EXPECT_EQ(Num(logo, "cx"), 13 + 2 * kDlgFrame);
    EXPECT_EQ(Num(logo, "cy"), 7 + 2 * kDlgFrame);
}

TEST_F(LogoWindowTest, BuiltInBitmapWhenThereIsNoLogoFile)
{
    Start("", {}, "QM20SETB.EXE");
    Event logo = Only(Shown());
    EXPECT_EQ(logo["template"], "7501");
    EXPECT_EQ(Num(logo, "cx"), 13 + 2 * kDlgFrame);
    EXPECT_EQ(Num(logo, "cy"), 7 + 2 * kDlgFrame);
    EXPECT_FALSE(SnapshotOf(logo["handle"]).empty());
}

TEST_F(LogoWindowTest, StartupDialogWhenThereIsNoLogoFile)
{
    Start();
    Event logo = Only(Shown());
    EXPECT_EQ(logo["template"], "7500");
    EXPECT_EQ(Num(logo, "x"), (kScreenCx - Num(logo, "cx")) / 2);
    EXPECT_EQ(Num(logo, "y"), (kScreenCy - Num(logo, "cy")) / 2);
    EXPECT_FALSE(SnapshotOf(logo["handle"]).empty());
}

TEST_F(LogoWindowTest, NoLogoWithTheOption)
{
    Put("setup.lgo", "Tarix\n");
    Start("", {"-s"});
    EXPECT_TRUE(Shown().empty());
    Event session = Only(machine->events("session", "QM20SET"));
    EXPECT_EQ(session["inputs"], "-s  -fA:\\SETUP.INS -c -xC:\\TEMP\\");
}

// Descriptions too big for the machine. A process has `privatemem` of page
// memory (448 MB unless the machine says otherwise) and the launcher a page
// per line: a description beyond it gives no text logo, and the next kind of
// logo is shown. A text logo far taller than the screen costs no more than
// the screen, and its snapshot is of the part on the screen. Either way the
// launcher runs in its memory and address space (`ulimit -v` of privatemem
// and 256 MB) and hands over.
struct BigLogo
{
    const char* name;
    long privateMb;
    std::function<void(std::ofstream&)> write;
    const char* logoTemplate; // the logo shown
};

void PrintTo(const BigLogo& c, std::ostream* os)
{
    *os << c.name;
}

class BigLogoTest : public LogoWindowTest, public ::testing::WithParamInterface<BigLogo>
{
};

TEST_P(BigLogoTest, LauncherRunsInItsMemoryAndHandsOver)
{
    const BigLogo& c = GetParam();
    std::string ini = "[system]\nprivatemem = " + std::to_string(c.privateMb) + "M\n";
    machine = std::make_unique<Machine>(ini);
    {
        std::ofstream out(machine->drive('A') / "setup.lgo", std::ios::binary);
        c.write(out);
    }
    Start(ini, {}, "QM20SET.EXE", c.privateMb + 256);
    Event logo = Only(Shown());
    EXPECT_EQ(logo["template"], c.logoTemplate);
    Event session = Only(machine->events("session", "QM20SET"));
    EXPECT_EQ(session["rc"], "0");
    EXPECT_EQ(Only(machine->events("exit", "QM20SET"))["code"], "0");

    // The snapshot is of what the screen shows of the window.
    int cx = 0, cy = 0;
    ASSERT_FALSE(ReadPng(SnapshotOf(logo["handle"]), &cx, &cy).empty());
    long x = Num(logo, "x"), y = Num(logo, "y");
    EXPECT_EQ(cx, std::min<long>(x + Num(logo, "cx"), kScreenCx) - std::max<long>(x, 0));
    EXPECT_EQ(cy, std::min<long>(y + Num(logo, "cy"), kScreenCy) - std::max<long>(y, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BigLogoTest,
    ::testing::Values(
        // 50 million lines of "a": far beyond the default 448 MB.
        BigLogo{"HundredMegabytes", 448,
                [](std::ofstream& out) {
                    std::string chunk;
                    for (int i = 0; i < 100000; ++i)
                        chunk += "a\n";
                    for (int i = 0; i < 500; ++i)
                        out << chunk;
                },
                "7500"},
        // 30,000 lines fit the memory; the window is some 990,000 pels high.
        BigLogo{"FarTallerThanTheScreen", 448,
                [](std::ofstream& out) {
                    for (int i = 0; i < 30000; ++i)
                        out << "Line " << i << " of the logo\n";
                },
                "7501"},
        // 200 lines, two pages each, do not fit in 1 MB.
        BigLogo{"BeyondAPrivateMemoryOfOneMegabyte", 1,
                [](std::ofstream& out) {
                    for (int i = 0; i < 200; ++i)
                        out << "Line " << i << "\n";
                },
                "7500"}),
    [](const ::testing::TestParamInfo<BigLogo>& i) { return std::string(i.param.name); });

} // namespace
