// The implode command-line tool, run as a program on files in a temporary
// folder.
#include "implode.h"
#include "implode_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace implode_test;

namespace
{

// Runs the implode command-line tool as a separate process and checks its exit code, standard
// output, standard error and files. A test writes its inputs to a temporary folder, calls Tool,
// and compares the result with the plain data or with the library's own Decode. The cases here tie
// exit code 0 to success, 1 to a stream or file that fails, and 2 to wrong arguments. Tables of
// parameters drive the settings, usage, refusal and cut-stream tests; the other tests stand alone.
const std::string kTool = QM_IMPLODE_TOOL;

// Puts the program's path in front of its arguments, so callers list only what follows the tool's
// name. The vector is taken by value, so the insertion leaves the caller's list alone. With
// /dev/null as the default input, a run that falls back to standard input meets end of file at
// once.
RunResult Tool(std::vector<std::string> args, const std::string& stdinPath = "/dev/null")
{
    args.insert(args.begin(), kTool);
    return RunProgram(args, stdinPath);
}

// Follows symbolic links, so a link whose target is gone counts as missing.
bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

} // namespace

// One set of compression options and the two header bytes it must give. The dictionary size is 64
// shifted left by dictBits: 4 gives 1024, 5 gives 2048 and 6 gives 4096.
struct Flags
{
    std::vector<std::string> args;
    // Expected first byte of the stream: 0 for raw literals, 1 for the coded literals that -a asks
    // for.
    uint8_t mode;
    uint8_t dictBits;
};

class ImplodeToolSettings : public ::testing::TestWithParam<Flags>
{
};

// Packs with the options under test but expands with -x alone, because the stream's header already
// carries the mode and the dictionary size.
TEST_P(ImplodeToolSettings, CompressesAndExpandsFiles)
{
    TempDir dir;
    Bytes plain = ReadFile(DataPath("text64009.plain"));
    WriteFile(dir.Path("in"), plain);
    std::vector<std::string> args = GetParam().args;
    args.push_back(dir.Path("in"));
    args.push_back(dir.Path("in.pk"));
    RunResult packed = Tool(args);
    // An ASSERT leaves the test here on failure, so the lines below never read a file that a
    // failed run did not write.
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_EQ(packed.err, "");
    Bytes stream = ReadFile(dir.Path("in.pk"));
    // Five bytes is the shortest stream -x takes, and the check also covers the two header bytes
    // indexed next.
    ASSERT_GE(stream.size(), 5u);
    EXPECT_EQ(stream[0], GetParam().mode);
    EXPECT_EQ(stream[1], GetParam().dictBits);
    EXPECT_TRUE(Decode(stream).out == plain);

    RunResult expanded = Tool({"-x", dir.Path("in.pk"), dir.Path("out")});
    ASSERT_EQ(expanded.exitCode, 0) << expanded.err;
    EXPECT_EQ(expanded.err, "");
    EXPECT_TRUE(ReadFile(dir.Path("out")) == plain);
}

// The cases also fix how options are parsed: the size may be attached to -s or follow it, the
// order of options is free, and a repeated -s takes the last value, so 1024 then 2048 gives 5.
// Without options the result is raw literals and 4096.
INSTANTIATE_TEST_SUITE_P(Flags, ImplodeToolSettings,
                         ::testing::Values(Flags{{}, 0, 6}, Flags{{"-a"}, 1, 6},
                                           Flags{{"-s", "1024"}, 0, 4}, Flags{{"-s2048"}, 0, 5},
                                           Flags{{"-a", "-s", "1024"}, 1, 4},
                                           Flags{{"-s", "4096", "-a"}, 1, 6},
                                           Flags{{"-s", "1024", "-s", "2048"}, 0, 5},
                                           Flags{{"--threads", "1"}, 0, 6},
                                           Flags{{"-a", "--threads=3", "-s", "2048"}, 1, 5}));

TEST(ImplodeTool, ThreadsChangeNothingInTheStream)
{
    // several pieces of 64 KiB, so that several threads can share them
    TempDir dir;
    Bytes plain = ReadFile(DataPath("mixed204800.plain"));
    WriteFile(dir.Path("in"), plain);
    // The reference run leaves out --threads, so the loop compares the tool's own choice with each
    // fixed number. With no OUTPUT argument the stream arrives on standard output.
    RunResult all = Tool({"-a", dir.Path("in")});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    for (const char* threads : {"1", "2", "9"})
    {
        RunResult some = Tool({"--threads", threads, "-a", dir.Path("in")});
        ASSERT_EQ(some.exitCode, 0) << some.err;
        EXPECT_TRUE(some.out == all.out) << threads << " threads";
    }
    EXPECT_TRUE(Decode(all.out).out == plain);
}

TEST(ImplodeTool, UsesStandardStreamsByDefault)
{
    TempDir dir;
    Bytes plain = ReadFile(DataPath("elf50000.plain"));
    WriteFile(dir.Path("in"), plain);
    // No arguments at all: input comes from the redirected file and the stream goes to standard
    // output, which must hold nothing else or the expansion below would differ.
    RunResult packed = Tool({}, dir.Path("in"));
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    WriteFile(dir.Path("in.pk"), packed.out);
    RunResult expanded = Tool({"-x"}, dir.Path("in.pk"));
    ASSERT_EQ(expanded.exitCode, 0) << expanded.err;
    EXPECT_TRUE(expanded.out == plain);
    // '-' names them too
    RunResult dashes = Tool({"-x", "-", "-"}, dir.Path("in.pk"));
    ASSERT_EQ(dashes.exitCode, 0);
    EXPECT_TRUE(dashes.out == plain);
    // a file name after '--' may start with '-'
    WriteFile(dir.Path("-odd"), plain);
    RunResult odd = Tool({"--", dir.Path("-odd")});
    EXPECT_EQ(odd.exitCode, 0);
    // The same bytes with the same settings must give the same stream whether they come from a
    // named file or from standard input; the stream does not depend on the input's name.
    EXPECT_TRUE(odd.out == packed.out);
}

TEST(ImplodeTool, EmptyAndOneByteInputs)
{
    TempDir dir;
    WriteFile(dir.Path("empty"), {});
    RunResult empty = Tool({dir.Path("empty")});
    ASSERT_EQ(empty.exitCode, 0);
    // Two header bytes, then the 16-bit end code alone: a 1 bit, seven 0 bits and eight 1 bits,
    // lowest bit first in each byte, which makes 01 FF.
    EXPECT_EQ(ToHex(empty.out), "00 06 01 FF");
    // the launcher's decoder refuses that stream, and so does -x
    WriteFile(dir.Path("empty.pk"), empty.out);
    RunResult back = Tool({"-x", dir.Path("empty.pk")});
    EXPECT_EQ(back.exitCode, 1);
    EXPECT_NE(back.err.find("too short"), std::string::npos) << back.err;

    // One literal is enough to lift the stream over the five-byte minimum, so unlike the empty
    // input it survives the round trip.
    WriteFile(dir.Path("one"), {0x7F});
    RunResult one = Tool({"-a", dir.Path("one"), dir.Path("one.pk")});
    ASSERT_EQ(one.exitCode, 0);
    RunResult oneBack = Tool({"-x", dir.Path("one.pk")});
    EXPECT_EQ(oneBack.exitCode, 0);
    EXPECT_EQ(oneBack.out, Bytes{0x7F});
}

TEST(ImplodeTool, HelpSaysWhatAnEmptyInputGives)
{
    RunResult help = Tool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    std::string text(help.out.begin(), help.out.end());
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // help text begins with the usage line.
    EXPECT_EQ(text.rfind("usage: implode [-x] [-a] [-s 1024|2048|4096] [--best] [--threads N] "
                         "[INPUT [OUTPUT]]",
                         0),
              0u);
    EXPECT_NE(text.find("empty INPUT gives the 4-byte stream"), std::string::npos);
    EXPECT_NE(text.find("group of 0 chunks"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

// Arguments the tool must reject, with a part of the message it must print. The words IN and OUT
// stand for paths that are known only once the test has its folder.
struct UsageCase
{
    std::vector<std::string> args;
    const char* message;
};

class ImplodeToolUsage : public ::testing::TestWithParam<UsageCase>
{
};

TEST_P(ImplodeToolUsage, ExitsWith2AndWritesNothing)
{
    TempDir dir;
    // A complete stream that -x accepts, so the -x cases are refused for their arguments and not
    // for their input.
    WriteFile(dir.Path("in"), Hex("00 06 82 12 03 01 FF"));
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args)
        args.push_back(a == "IN" ? dir.Path("in") : a == "OUT" ? dir.Path("out") : a);
    RunResult r = Tool(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: implode"), std::string::npos);
    EXPECT_TRUE(r.out.empty());
    // Arguments must be checked before the output is opened; otherwise a mistyped option could
    // leave an empty file or destroy an old one.
    EXPECT_FALSE(Exists(dir.Path("out")));
}

// An option that needs a value takes the next argument whatever it looks like: -s swallows the IN
// path, and --threads swallows -2 instead of treating it as an option. Only when nothing follows
// does the message say that a value is needed. An empty value after --threads= is a bad number,
// and 99999999999 does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Args, ImplodeToolUsage,
    ::testing::Values(UsageCase{{"-q", "IN", "OUT"}, "unknown option '-q'"},
                      UsageCase{{"--fast", "IN", "OUT"}, "unknown option '--fast'"},
                      UsageCase{{"--best", "-a", "IN", "OUT"}, "--best chooses"},
                      UsageCase{{"-s", "2048", "--best", "IN", "OUT"}, "--best chooses"},
                      UsageCase{{"-x", "--best", "IN", "OUT"}, "apply to compression"},
                      UsageCase{{"-s", "3000", "IN", "OUT"}, "bad dictionary size '3000'"},
                      UsageCase{{"-s", "IN", "OUT"}, "bad dictionary size"},
                      UsageCase{{"-s"}, "-s needs a dictionary size"},
                      UsageCase{{"IN", "OUT", "third"}, "too many file names"},
                      UsageCase{{"-x", "-a", "IN", "OUT"}, "apply to compression"},
                      UsageCase{{"-x", "-s", "1024", "IN", "OUT"}, "apply to compression"},
                      UsageCase{{"--threads", "0", "IN", "OUT"}, "bad number of threads '0'"},
                      UsageCase{{"--threads=", "IN", "OUT"}, "bad number of threads ''"},
                      UsageCase{{"--threads", "-2", "IN", "OUT"}, "bad number of threads '-2'"},
                      UsageCase{{"--threads=2x", "IN", "OUT"}, "bad number of threads '2x'"},
                      UsageCase{{"--threads", "99999999999", "IN", "OUT"}, "bad number of threads"},
                      UsageCase{{"IN", "OUT", "--threads"}, "--threads needs a number"},
                      UsageCase{{"-x", "--threads", "2", "IN", "OUT"},
                                "--threads applies to compression"}));

// A stream, in hex, that -x must refuse outright, and a part of the message that gives the reason.
struct StreamCase
{
    const char* hex;
    const char* message;
};

class ImplodeToolRefusal : public ::testing::TestWithParam<StreamCase>
{
};

// The refusal has to come before the existing output is touched. The folder must still hold
// exactly two entries, in.pk and out, so a leftover temporary file would fail the test as well.
TEST_P(ImplodeToolRefusal, ExitsWith1AndKeepsTheOldOutput)
{
    TempDir dir;
    WriteFile(dir.Path("in.pk"), Hex(GetParam().hex));
    WriteFile(dir.Path("out"), Hex("6B 65 65 70"));
    RunResult r = Tool({"-x", dir.Path("in.pk"), dir.Path("out")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line";
    EXPECT_EQ(ToHex(ReadFile(dir.Path("out"))), "6B 65 65 70");
    // nothing else was left in the folder
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")),
                            std::filesystem::directory_iterator()),
              2);
}

// The first three streams have five bytes, so they pass the length check and fail on a header
// byte. In 05 03 both header bytes are wrong and the message names 0x03, which fixes the order:
// dictionary size before literal mode. The last two fail on length alone.
INSTANTIATE_TEST_SUITE_P(
    Streams, ImplodeToolRefusal,
    ::testing::Values(StreamCase{"00 07 01 FF 00", "dictionary-size byte 0x07"},
                      StreamCase{"05 03 01 FF 00", "dictionary-size byte 0x03"},
                      StreamCase{"02 06 01 FF 00", "literal-mode byte 0x02"},
                      StreamCase{"00 06 01 FF", "stream too short: 4 bytes"},
                      StreamCase{"", "stream too short: 0 bytes"}));

TEST(ImplodeTool, UnreadableInputAndUnwritableOutput)
{
    TempDir dir;
    // The missing input must be noticed before the output is created, or a failed run would leave
    // an empty file behind.
    RunResult missing = Tool({dir.Path("nothing"), dir.Path("out")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot open " + dir.Path("nothing")), std::string::npos);
    EXPECT_FALSE(Exists(dir.Path("out")));

    WriteFile(dir.Path("in"), {1, 2, 3});
    RunResult noFolder = Tool({dir.Path("in"), dir.Path("no/such/out")});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_NE(noFolder.err.find("cannot create " + dir.Path("no/such/out")), std::string::npos);

    // An empty name gives the folder itself. The failure is expected at the read, hence a
    // different message from the one for a missing file.
    RunResult folderAsInput = Tool({dir.Path("")});
    EXPECT_EQ(folderAsInput.exitCode, 1);
    EXPECT_NE(folderAsInput.err.find("cannot read"), std::string::npos) << folderAsInput.err;
}

// A link keeps pointing where it did and a replaced file keeps its
// permissions: the output goes through, never around, what it names.
TEST(ImplodeTool, WritesThroughALinkAndKeepsPermissions)
{
    TempDir dir;
    WriteFile(dir.Path("in"), {1, 2, 3, 1, 2, 3, 1, 2, 3});
    WriteFile(dir.Path("target"), {9});
    std::filesystem::create_symlink(dir.Path("target"), dir.Path("link"));
    EXPECT_EQ(Tool({dir.Path("in"), dir.Path("link")}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link")));
    // Reading target directly shows that the stream went through the link into the file behind it,
    // replacing the single byte written above.
    EXPECT_EQ(Tool({"-x", dir.Path("target"), dir.Path("back")}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir.Path("back")), ReadFile(dir.Path("in")));

    // These permissions include the execute bit, which a newly created output file would not
    // normally have, so replacing the file instead of rewriting it would show.
    std::filesystem::permissions(dir.Path("back"), std::filesystem::perms::owner_all);
    EXPECT_EQ(Tool({"-x", dir.Path("target"), dir.Path("back")}).exitCode, 0);
    EXPECT_EQ(std::filesystem::status(dir.Path("back")).permissions(), std::filesystem::perms::owner_all);
}

struct EndCase
{
    long cut; // bytes dropped from the end (negative: bytes of 0xA5 added)
    bool complete;
};

// Runs one stored stream with its tail cut off or extended.
class ImplodeToolEnd : public ::testing::TestWithParam<EndCase>
{
};

TEST_P(ImplodeToolEnd, SaysWhenTheStreamEndsBeforeItsEndCode)
{
    TempDir dir;
    Bytes stream = ReadFile(DataPath("elf50000.stormlib.binary.4096.pk"));
    long cut = GetParam().cut;
    // A positive cut shortens the stream and a negative one appends that many bytes, so -3000 adds
    // 3000 bytes after the end code. Those must change neither the output nor the exit code.
    if (cut >= 0)
        stream.resize(stream.size() - static_cast<size_t>(cut));
    else
        stream.insert(stream.end(), static_cast<size_t>(-cut), 0xA5);
    WriteFile(dir.Path("in.pk"), stream);
    RunResult r = Tool({"-x", dir.Path("in.pk"), dir.Path("out")});
    // the output is written either way, as far as the decoder gets
    Bytes expected = Decode(stream).out;
    // Unlike a bad header, a missing end code shows up only after output has been produced, so the
    // decoded part is kept and the exit code alone marks it as incomplete.
    EXPECT_TRUE(ReadFile(dir.Path("out")) == expected);
    if (GetParam().complete)
    {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(expected == ReadFile(DataPath("elf50000.plain")));
    }
    else
    {
        EXPECT_EQ(r.exitCode, 1);
        // The count in the message must equal the size of the partial output, so a user can tell
        // how far the decoder got.
        EXPECT_NE(r.err.find("ends before its end code; " + std::to_string(expected.size()) +
                             " bytes decoded"),
                  std::string::npos)
            << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, ImplodeToolEnd,
                         ::testing::Values(EndCase{0, true}, EndCase{-1, true},
                                           EndCase{-3000, true}, EndCase{1, false},
                                           EndCase{2, false}, EndCase{6000, false}));

TEST(ImplodeTool, EndCodeInTheLastBitsOfAShortStream)
{
    // the hand-made streams end right after their end codes
    TempDir dir;
    for (const char* hex : {"00 06 82 12 03 01 FF", "00 04 82 24 25 8F 80 7F"})
    {
        WriteFile(dir.Path("s.pk"), Hex(hex));
        RunResult r = Tool({"-x", dir.Path("s.pk")});
        EXPECT_EQ(r.exitCode, 0) << hex << ": " << r.err;
        EXPECT_EQ(r.out, Decode(Hex(hex)).out);
    }
    // and without its last byte the second one lacks part of the end code
    WriteFile(dir.Path("s.pk"), Hex("00 04 82 24 25 8F 80"));
    // The end code starts at the top bit of 8F, takes all of 80 and ends with the low seven bits
    // of 7F. Dropping 7F leaves 9 of its 16 bits.
    EXPECT_EQ(Tool({"-x", dir.Path("s.pk")}).exitCode, 1);
}

TEST(ImplodeBuildRule, MakesStreamsWithTheGivenSettings)
{
    // made by qm_implode_file when the tests were built
    struct
    {
        const char* stream;
        const char* plain;
        // The first two bytes in hex: 00 06 is raw literals with 4096, 01 04 is coded literals
        // with 1024.
        const char* header;
    } cases[] = {{"elf50000.build.pk", "elf50000.plain", "00 06"},
                 {"text64009.build.pk", "text64009.plain", "01 04"}};
    for (auto& c : cases)
    {
        Bytes stream = ReadFile(std::string(QM_IMPLODE_BUILD_STREAMS) + "/" + c.stream);
        ASSERT_GE(stream.size(), 5u);
        EXPECT_EQ(ToHex(Bytes(stream.begin(), stream.begin() + 2)), c.header);
        DecodeRun run = Decode(stream);
        EXPECT_EQ(run.result, IMPLODE_OK);
        EXPECT_TRUE(run.out == ReadFile(DataPath(c.plain))) << c.stream;
    }
}

// --best keeps the smallest of the six streams; equal ones go to raw
// literals and the larger dictionary, the order of the settings.
TEST(ImplodeTool, BestKeepsTheSmallestStream)
{
    TempDir dir;
    Bytes runs;
    // Runs of 1 to 7 equal bytes cycle through a, b and space. Lengths repeat every 7 runs and
    // letters every 3, so the data repeats every 21 runs, or 84 bytes. The size is tested before
    // each run, so the total overshoots to 30003.
    for (int i = 0; runs.size() < 30000; i++)
        runs.insert(runs.end(), static_cast<size_t>(1 + i % 7), static_cast<uint8_t>("ab "[i % 3]));
    struct
    {
        const char* name;
        Bytes plain;
    } inputs[] = {{"text", ReadFile(DataPath("text64009.plain"))},
                  {"elf", ReadFile(DataPath("elf50000.plain"))},
                  {"runs", runs},
                  {"empty", {}}};
    // The order matters: it is the tie-breaking order expected of --best, raw before coded and
    // larger dictionaries first.
    const std::vector<std::string> settings[] = {{"-s", "4096"}, {"-s", "2048"}, {"-s", "1024"},
                                                 {"-a", "-s", "4096"}, {"-a", "-s", "2048"},
                                                 {"-a", "-s", "1024"}};
    for (auto& in : inputs)
    {
        WriteFile(dir.Path("in"), in.plain);
        Bytes smallest;
        for (const auto& s : settings)
        {
            std::vector<std::string> args = s;
            args.push_back(dir.Path("in"));
            RunResult one = Tool(args);
            ASSERT_EQ(one.exitCode, 0) << one.err;
            // The strict comparison keeps the earlier setting when sizes are equal. An empty
            // vector can mean "none yet" because even an empty input gives a 4-byte stream.
            if (smallest.empty() || one.out.size() < smallest.size()) smallest = one.out;
        }
        RunResult best = Tool({"--best", dir.Path("in"), dir.Path("best.pk")});
        ASSERT_EQ(best.exitCode, 0) << best.err;
        Bytes stream = ReadFile(dir.Path("best.pk"));
        EXPECT_TRUE(stream == smallest) << in.name << ": " << stream.size() << " bytes, smallest "
                                        << smallest.size();
        if (in.plain.empty())
        {
            // All six streams have 4 bytes and differ only in their headers, so the first setting
            // wins. This stream is not decoded, as it is below the decoder's minimum length.
            EXPECT_EQ(ToHex(stream), "00 06 01 FF") << "all six are equal";
        }
        else
        {
            EXPECT_TRUE(Decode(stream).out == in.plain) << in.name;
        }
    }
    // text is smaller with coded literals, an executable with raw ones
    WriteFile(dir.Path("in"), inputs[0].plain);
    // The first byte tells which literal mode won. Indexes 0 and 1 rely on text and elf staying
    // first in the inputs table.
    EXPECT_EQ(Tool({"--best", dir.Path("in")}).out.at(0), 1);
    WriteFile(dir.Path("in"), inputs[1].plain);
    EXPECT_EQ(Tool({"--best", dir.Path("in")}).out.at(0), 0);
}

// Output of several megabytes goes out in pieces as it is decoded: whole,
// cut short, or to a device that takes nothing.
TEST(ImplodeTool, ExpandsLargeStreamsInOnePass)
{
    TempDir dir;
    Bytes text = ReadFile(DataPath("text64009.plain"));
    Bytes elf = ReadFile(DataPath("elf50000.plain"));
    Bytes plain;
    while (plain.size() < 3000000)
    {
        plain.insert(plain.end(), elf.begin(), elf.end());
        plain.insert(plain.end(), text.begin(), text.end());
    }
    WriteFile(dir.Path("in"), plain);
    ASSERT_EQ(Tool({dir.Path("in"), dir.Path("in.pk")}).exitCode, 0);
    Bytes stream = ReadFile(dir.Path("in.pk"));
    RunResult whole = Tool({"-x", dir.Path("in.pk"), dir.Path("out")});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_TRUE(ReadFile(dir.Path("out")) == plain);

    // One cut loses only the tail, the other half of the stream; both must deliver everything
    // decoded up to that point.
    for (size_t cut : {stream.size() - 1, stream.size() / 2})
    {
        Bytes part(stream.begin(), stream.begin() + static_cast<long>(cut));
        WriteFile(dir.Path("part.pk"), part);
        RunResult r = Tool({"-x", dir.Path("part.pk")});
        Bytes expected = Decode(part).out;
        EXPECT_EQ(r.exitCode, 1);
        // Makes sure more than 1 MiB was decoded before the cut, so the comparison covers a large
        // partial output and not just a first small piece.
        EXPECT_GT(expected.size(), 1u << 20);
        EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes, expected " << expected.size();
        EXPECT_NE(r.err.find("; " + std::to_string(expected.size()) + " bytes decoded"),
                  std::string::npos)
            << r.err;
    }

    RunResult noFolder = Tool({"-x", dir.Path("in.pk"), dir.Path("no/such/out")});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_NE(noFolder.err.find("cannot create " + dir.Path("no/such/out")), std::string::npos)
        << noFolder.err;

    // On Linux, /dev/full opens normally but every write fails as if the disk were full, so the
    // error appears only while output is being written. It must be reported once, however many
    // pieces were still to come.
    RunResult full = Tool({"-x", dir.Path("in.pk"), "/dev/full"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("cannot write /dev/full"), std::string::npos) << full.err;
    EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;
}
