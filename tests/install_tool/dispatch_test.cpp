// The command line, the common frame of every command (which files are
// deleted, how the input is read and the answer written) and the fatal
// error box, seen from outside: runs of TXOS2INS.EXE on a temporary machine.
#include <gtest/gtest.h>

#include "tool_machine.h"

namespace
{
const char kPressOk[] = "\n\nPress OK to cancel the installation.";

// The one box a failing run shows: InstallError's frame around `text`.
void expectInstallError(const ToolMachine& m, const std::string& text)
{
    std::vector<Json> boxes = m.events("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], text + kPressOk);
    EXPECT_EQ(boxes[0]["title"], "Installation Error");
    EXPECT_EQ(boxes[0]["style"], 0x4040);
    EXPECT_EQ(boxes[0]["id"], 0);
    EXPECT_EQ(boxes[0]["parent"], 1); // HWND_DESKTOP
    EXPECT_EQ(boxes[0]["owner"], 0);
}

struct CommandLineCase
{
    const char* name;
    std::vector<std::string> args;
    const char* message;
    bool inputRemains;
    bool outputRemains;
};
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLine, ShowsItsMessageAndDeletesOnlyANamedInput)
{
    const CommandLineCase& c = GetParam();
    ToolMachine m;
    m.write("C:\\in.txt", "x\n");
    m.write("C:\\out.txt", "old answer\n");
    EXPECT_EQ(m.run(c.args), 0);
    expectInstallError(m, c.message);
    EXPECT_EQ(m.exists("C:\\in.txt"), c.inputRemains);
    ASSERT_TRUE(m.exists("C:\\out.txt")) << "no handler ran, so the answer file is untouched";
    EXPECT_EQ(m.read("C:\\out.txt"), "old answer\n");
}

INSTANTIATE_TEST_SUITE_P(
    Dispatch, CommandLine,
    ::testing::Values(
        CommandLineCase{"NoArguments", {}, "Invalid number of arguments were passed to TXOS2INS.EXE.", true, true},
        CommandLineCase{"CommandAlone", {"GetOptions"}, "Need to specify input and output file.", true, true},
        CommandLineCase{"OneFileName", {"GetOptions", "in.txt"}, "Need to specify input and output file.", false,
                        true},
        CommandLineCase{"UnknownWord", {"Bogus", "in.txt", "out.txt"}, "Invalid command was passed to TXOS2INS.EXE.",
                        false, true},
        CommandLineCase{"PrefixOfAWord", {"GetOpt", "in.txt", "out.txt"},
                        "Invalid command was passed to TXOS2INS.EXE.", false, true},
        CommandLineCase{"WordWithTail", {"GetOptionsX", "in.txt", "out.txt"},
                        "Invalid command was passed to TXOS2INS.EXE.", false, true},
        CommandLineCase{"UnknownWordAlone", {"Bogus"}, "Invalid command was passed to TXOS2INS.EXE.", true, true},
        CommandLineCase{"UnknownWordOneFile", {"Bogus", "in.txt"}, "Invalid command was passed to TXOS2INS.EXE.",
                        false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Every command word in any case reaches its handler; each of them, given an
// input file that is too short, shows the short-input message. That tells
// the words apart from unknown ones without needing their work to succeed.
class CommandWords : public ::testing::TestWithParam<const char*>
{
};

TEST_P(CommandWords, AnyCaseRunsTheHandler)
{
    ToolMachine m;
    m.write("C:\\in.txt", "");
    m.write("C:\\out.txt", "old answer\n");
    EXPECT_EQ(m.run({GetParam(), "C:\\in.txt", "C:\\out.txt"}), 0);
    expectInstallError(m, "Invalid contents in options file: \n    C:\\in.txt");
    EXPECT_FALSE(m.exists("C:\\out.txt")) << "the handler deletes an old answer first";
    EXPECT_FALSE(m.exists("C:\\in.txt"));
}

INSTANTIATE_TEST_SUITE_P(Dispatch, CommandWords,
                         ::testing::Values("GetOptions", "getoptions", "GETOPTIONS", "InstallTamDD", "installtamdd",
                                           "InstallFaxDD", "INSTALLFAXDD", "CreateObjects", "createobjects",
                                           "DeleteOldObjects", "deleteoldobjects"));

TEST(Frame, LowerCaseWordAnswersOkAsCrLf)
{
    ToolMachine m;
    m.write("C:\\in.txt", "<OLD_OBJECT>\n");
    EXPECT_EQ(m.run({"deleteoldobjects", "in.txt", "out.txt", "ignored", "args"}), 0);
    EXPECT_TRUE(m.events("msgbox").empty());
    EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    EXPECT_FALSE(m.exists("C:\\in.txt"));
}

// Any one line is enough for DeleteOldObjects: an empty one, one without
// its newline, one with CR LF, one longer than the buffer.
TEST(Frame, OneLineInAnyForm)
{
    const std::vector<std::string> inputs = {"\n", "no newline", "x\r\n", std::string(600, 'L') + "\n", "\r\n\r\n"};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        ToolMachine m;
        m.write("C:\\in.txt", input);
        m.run({"DeleteOldObjects", "in.txt", "out.txt"});
        EXPECT_TRUE(m.events("msgbox").empty());
        EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n");
    }
}

TEST(Frame, MissingInputShowsItsNameAndRemovesAnOldAnswer)
{
    ToolMachine m;
    m.write("C:\\out.txt", "OK\r\n");
    m.run({"DeleteOldObjects", "a.txt", "out.txt"});
    expectInstallError(m, "Unable to open options file:\n    a.txt");
    EXPECT_FALSE(m.exists("C:\\out.txt"));
}

TEST(Frame, AnswerThatCannotBeCreated)
{
    ToolMachine m;
    m.write("C:\\in.txt", "x\n");
    m.run({"DeleteOldObjects", "in.txt", "C:\\NODIR\\out.txt"});
    expectInstallError(m, "Unable to create options file:\n    C:\\NODIR\\out.txt");
    EXPECT_FALSE(m.exists("C:\\in.txt"));
}

// The stream only meets the full disk when it writes its buffer out on
// closing: that still counts as a failed write, and no answer is left.
TEST(Frame, AnswerThatCannotBeWrittenIsDeleted)
{
    ToolMachine m("[drive C]\nfree = 2\n");
    m.write("C:\\in.txt", "x\n");
    m.run({"DeleteOldObjects", "in.txt", "out.txt"});
    expectInstallError(m, "Unable to write to options file: \n    out.txt");
    EXPECT_FALSE(m.exists("C:\\out.txt"));
}

// Without PM nothing is shown and nothing answered, but the input goes.
TEST(Frame, WithoutPresentationManagerOnlyTheInputIsDeleted)
{
    for (const char* fault : {"WinInitialize = 0", "WinCreateMsgQueue = 0"}) {
        SCOPED_TRACE(fault);
        ToolMachine m(std::string("[faults]\n") + fault + "\n");
        m.write("C:\\in.txt", "x\n");
        m.write("C:\\out.txt", "OK\r\n");
        EXPECT_EQ(m.run({"DeleteOldObjects", "in.txt", "out.txt"}), 0);
        EXPECT_TRUE(m.events("msgbox").empty());
        EXPECT_FALSE(m.exists("C:\\in.txt"));
        EXPECT_EQ(m.read("C:\\out.txt"), "OK\r\n") << "no handler ran";
    }
}

TEST(Frame, LongFileNameKeepsTheClosingSentence)
{
    ToolMachine m;
    std::string name(1500, 'N');
    m.run({"DeleteOldObjects", name, "out.txt"});
    std::vector<Json> boxes = m.events("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    std::string text = boxes[0]["text"];
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_EQ(text.rfind(kPressOk), text.size() - (sizeof kPressOk - 1));
    EXPECT_EQ(text.rfind("Unable to open options file:\n    NNNN", 0), 0u);
}

TEST(Frame, ModuleNameAndStart)
{
    ToolMachine m;
    m.run({});
    std::vector<Json> starts = m.events("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["module"], "TXOS2INS");
    std::vector<Json> exits = m.events("exit");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0]["code"], 0);
}
} // namespace
