// os2rc on scripts with errors: each names the file and the line of the
// original script, the compiler exits with 1 and no output is left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Runs the os2rc program as a child process on small scripts in a scratch directory and judges it
// by exit code, standard error text and the files it leaves. The fixture makes `dir` before a test
// and deletes it afterwards; run() writes the script there, starts the compiler, stores its
// messages in `err` and returns its exit code. Further input files must be in `dir` before run()
// is called, and `err` must be looked at before the next run() replaces it.
std::string readAll(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void writeAll(const fs::path& p, const std::string& s)
{
    std::ofstream f(p, std::ios::binary);
    f << s;
}

class Os2rc : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Process id and test name together keep apart tests that run at the same time, for
        // example os2rc-1234-UsageErrors.
        dir = fs::temp_directory_path() /
              ("os2rc-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs os2rc on `script` (written as bad.rc); stale outputs are there
    // beforehand, so that a failed run shows that it removed them.
    int run(const std::string& script, bool staleOutputs = true)
    {
        writeAll(dir / "bad.rc", script);
        if (staleOutputs)
        {
            writeAll(dir / "out.res", "stale");
            writeAll(dir / "out.S", "stale");
        }
        // OS2RC, RC_CC and PLATFORM_DIR must expand to strings. The shell splits the command at
        // blanks and nothing is quoted, so these paths and the temporary directory must contain
        // none.
        std::string cmd = std::string(OS2RC) + " --cc " + RC_CC;
        for (const char* sub : {"include", "core", "dos", "pm", "gpi"})
            cmd += std::string(" -I ") + PLATFORM_DIR + "/" + sub;
        cmd += " -o " + (dir / "out.res").string() + " --asm " + (dir / "out.S").string() + " --depfile " +
               (dir / "out.d").string() + " " + (dir / "bad.rc").string() + " 2>" + (dir / "err.txt").string();
        // system() returns a wait status, not the exit code. If the process did not exit normally
        // the result is -1, which matches neither the 0 nor the 1 that the tests expect.
        int status = std::system(cmd.c_str());
        err = readAll(dir / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
    std::string err;
};

struct BadScript
{
    const char* script;
    int line;
    const char* message;
};

// The first line of each script is a comment, so that a line number that
// ignored the preprocessor's line markers would show.
const BadScript kBadScripts[] = {
    {"FOO 1\n", 2, "unknown statement 'FOO'"},
    {"STRINGTABLE\nBEGIN\n  1, \"x\"\n", 5, "STRINGTABLE without END"},
    {"STRINGTABLE BEGIN\n1 \"a\"\n1 \"b\"\nEND\n", 4, "string 1 defined twice"},
    {"STRINGTABLE BEGIN NOSUCHNAME, \"x\" END\n", 2, "unknown constant 'NOSUCHNAME'"},
    {"STRINGTABLE BEGIN 70000, \"x\" END\n", 2, "string id out of range: 70000"},
    {"STRINGTABLE BEGIN 1, 2 END\n", 2, "expected a string but found '2'"},
    {"STRINGTABLE BEGIN\n\n 1, \"abc\nEND\n", 4, "unterminated string"},
    {"STRINGTABLE BEGIN 1/0, \"x\" END\n", 2, "division by zero"},
    {"STRINGTABLE BEGIN 0x1G, \"x\" END\n", 2, "bad number: 0x1G"},
    {"STRINGTABLE BEGIN 4294967296, \"x\" END\n", 2, "number too large: 4294967296"},
    {"#define SELF (SELF + 1)\nSTRINGTABLE BEGIN SELF, \"x\" END\n", 3, "cannot evaluate 'SELF': it refers to itself"},
    {"RESOURCE 3000 1 \"missing.bin\"\n", 2, "cannot find file 'missing.bin'"},
    {"RESOURCE 3000 1\n", 2, "expected a file name"},
    {"RESOURCE 3000 1 bad.rc\nRESOURCE 3000 1 bad.rc\n", 3, "resource type 3000 id 1 defined twice"},
    {"#include \"os2.h\"\nDLGTEMPLATE 1\nBEGIN\n  DIALOG \"t\", 1, 0, 0, 10, 10\n  BEGIN\n    FOO \"x\", 1, 0, 0, 1, 1\n"
     "  END\nEND\n",
     7, "unknown control 'FOO'"},
    {"#include \"os2.h\"\nDLGTEMPLATE 1\nBEGIN\n  DIALOG \"t\", 1, 0, 0\nEND\n", 6, "expected ',' but found 'END'"},
    {"#include \"os2.h\"\nDLGTEMPLATE 1 BEGIN DIALOG \"t\", 1, 0, 0, 10, 10, WS_VISIBLE | BADSTYLE END\n", 3,
     "unknown constant 'BADSTYLE'"},
    {"#include \"os2.h\"\nDLGTEMPLATE 1 BEGIN DIALOG \"t\", 1, 40000, 0, 10, 10 END\n", 3, "x out of range: 40000"},
    {"#include \"os2.h\"\nDLGTEMPLATE 1 BEGIN\nDIALOG \"a\", 1, 0, 0, 1, 1\nDIALOG \"b\", 2, 0, 0, 1, 1\nEND\n", 5,
     "a DLGTEMPLATE holds one DIALOG"},
    {"#include \"os2.h\"\nDLGTEMPLATE 1\nDIALOG \"t\", 1, 0, 0, 10, 10\n", 4, "expected BEGIN but found 'DIALOG'"},
    {"#include \"os2.h\"\nDLGTEMPLATE 1 BEGIN LTEXT \"a\", 1, 0, 0, 1, 1 END\n", 3,
     "expected DIALOG or FRAME but found 'LTEXT'"},
    {"#include \"os2.h\"\nDLGTEMPLATE 1 BEGIN DIALOG \"a\", 1, 0, 0, 1, 1 BEGIN LTEXT \"b\", 2, 0, 0, 1, 1\n", 4,
     "missing END"},
    // Keyword defaults come from the headers by name: without them, the
    // missing name is reported.
    {"DLGTEMPLATE 1 BEGIN DIALOG \"t\", 1, 0, 0, 10, 10 END\n", 2, "DIALOG: unknown constant 'WC_FRAME'"},
    {"#define WC_FRAME 1\n#define WC_STATIC 5\nDLGTEMPLATE 1 BEGIN FRAME \"t\", 1, 0, 0, 1, 1, 0, 0 BEGIN\nCTEXT \"c\", 1, 0, 0, 1, 1\nEND "
     "END\n",
     5, "CTEXT: unknown constant 'SS_TEXT'"},
};

TEST_F(Os2rc, ScriptErrorsNameFileAndLine)
{
    for (const BadScript& c : kBadScripts)
    {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(std::string("// a script with an error\n") + c.script), 1);
        // The newline pins down the end of the message, so a longer one with the same start does
        // not match. Searching in `err` still lets other lines stand around it.
        std::string expected = (dir / "bad.rc").string() + ":" + std::to_string(c.line) + ": " + c.message + "\n";
        EXPECT_NE(err.find(expected), std::string::npos) << "stderr: " << err << "expected: " << expected;
        EXPECT_FALSE(fs::exists(dir / "out.res"));
        EXPECT_FALSE(fs::exists(dir / "out.S"));
        // run() plants no stale out.d, so this shows that a failed run creates none, while the two
        // checks above show a removal.
        EXPECT_FALSE(fs::exists(dir / "out.d"));
    }
}

// PM's pointers and icons are OS/2 pointer or icon files (alone or first in
// a bitmap array); a Windows or OS/2 bitmap file is none, nor is text.
TEST_F(Os2rc, PointerAndIconMustBeOs2PointerFiles)
{
    // A 14-byte file header followed by a 40-byte (0x28) information header. The explicit length 4
    // is needed because the literal holds zero bytes and would otherwise end after its first byte.
    std::string bitmap = "BM" + std::string(12, '\0');
    bitmap += std::string("\x28\0\0\0", 4) + std::string(36, '\0');
    writeAll(dir / "pic.bmp", bitmap);
    // The array header is 14 bytes too, so the first member starts right behind it: a plain bitmap
    // here, a pointer in array.ico. That member decides whether the array is accepted.
    writeAll(dir / "array.bmp", "BA" + std::string(12, '\0') + bitmap);
    writeAll(dir / "icon.ico", "CI" + std::string(24, '\0'));
    writeAll(dir / "array.ico", "BA" + std::string(12, '\0') + "PT" + std::string(24, '\0'));
    // bad.rc is the script itself, which run() writes before the compiler starts, so it serves as
    // the text file.
    for (const char* file : {"pic.bmp", "array.bmp", "bad.rc"})
        for (const char* statement : {"POINTER", "ICON"})
        {
            std::string script = std::string("// x\n") + statement + " 1000 " + file + "\n";
            SCOPED_TRACE(script);
            EXPECT_EQ(run(script), 1);
            EXPECT_NE(err.find((dir / "bad.rc").string() + ":2: '" + file + "' is not an OS/2 pointer or icon file\n"),
                      std::string::npos)
                << err;
            EXPECT_FALSE(fs::exists(dir / "out.res"));
        }
    // Keywords and signatures are crossed: POINTER gets the CI file and ICON an array that starts
    // with PT, so either keyword has to accept either kind.
    EXPECT_EQ(run("// x\nPOINTER 1 icon.ico\nICON 2 array.ico\n", false), 0) << err;
}

TEST_F(Os2rc, ErrorInAnIncludedScriptNamesThatScript)
{
    writeAll(dir / "inner.rc", "// inner\n\nSTRINGTABLE BEGIN 1, \"x\" 2, UNKNOWN_NAME END\n");
    EXPECT_EQ(run("// outer\nSTRINGTABLE BEGIN 5, \"y\" END\nRCINCLUDE inner.rc\n"), 1);
    EXPECT_NE(err.find((dir / "inner.rc").string() + ":3: expected a string but found 'UNKNOWN_NAME'\n"),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(dir / "out.res"));
}

TEST_F(Os2rc, PreprocessorErrorFailsTheRun)
{
    EXPECT_EQ(run("// x\n#include \"not-there.h\"\n"), 1);
    // The wording after the position comes from the preprocessor, so just the place and the
    // header's name are checked.
    EXPECT_NE(err.find((dir / "bad.rc").string() + ":2:"), std::string::npos) << err;
    EXPECT_NE(err.find("not-there.h"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "out.res"));
}

TEST_F(Os2rc, GoodScriptWritesBlobAssemblerAndDependencies)
{
    writeAll(dir / "ids.h", "#define MY_STRING 42\n");
    writeAll(dir / "payload.bin", std::string("\0\1\2", 3));
    EXPECT_EQ(run("#include \"ids.h\"\nSTRINGTABLE BEGIN MY_STRING, \"x\" END\nRESOURCE 3000 1 payload.bin\n", false),
              0)
        << err;
    EXPECT_EQ(err, "");
    std::string res = readAll(dir / "out.res");
    ASSERT_GE(res.size(), 16u);
    EXPECT_EQ(res.substr(0, 4), "QMRS");
    std::string S = readAll(dir / "out.S");
    EXPECT_NE(S.find(".incbin \"" + (dir / "out.res").string() + "\""), std::string::npos) << S;
    std::string d = readAll(dir / "out.d");
    // rfind with start position 0 can match nowhere but at the beginning, so the rule must open
    // with the output as its target.
    EXPECT_EQ(d.rfind((dir / "out.res").string() + ":", 0), 0u) << d;
    for (const char* dep : {"bad.rc", "ids.h", "payload.bin"})
        EXPECT_NE(d.find((dir / dep).string()), std::string::npos) << dep << " in " << d;
}

TEST_F(Os2rc, UsageErrors)
{
    std::string base = std::string(OS2RC) + " --cc " + RC_CC;
    // No output named, an unknown option, and no script.
    for (const std::string& args : {std::string(" x.rc"), std::string(" --bogus -o x.res x.rc"), std::string(" -o x.res")})
    {
        int status = std::system((base + args + " 2>/dev/null").c_str());
        // Asking for exactly 1 also rules out a shell that could not find the program, which exits
        // with 127.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << args;
    }
}

} // namespace
