// The build's packing of payload programs into resource groups
// (launcher/resources/pack_payload.cmake): chunk count and order, the
// group strings (count and check value), chunks that expand to their bytes,
// an empty program, and the refusal of a chunk that would not fit the
// launcher's buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "implode.h"

namespace fs = std::filesystem;

namespace
{
// A file that cannot be opened gives an empty string, so callers can pass the log along without
// checking for it first.
std::string readHost(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A reading position in a stream owned by the caller, which must outlive the decoding. pos never
// passes the size.
struct Source
{
    const std::string* bytes;
    size_t pos;
};
uint32_t readFn(uint8_t* buffer, uint32_t* size, void* user)
{
    Source* s = static_cast<Source*>(user);
    // size gives the room in the buffer. The last piece may be shorter, and after it the result is
    // 0, which tells the decoder that the input has ended.
    size_t n = std::min<size_t>(*size, s->bytes->size() - s->pos);
    memcpy(buffer, s->bytes->data() + s->pos, n);
    s->pos += n;
    return (uint32_t)n;
}
// Where writeFn puts its bytes. It points to a local of expand, so it is valid only while that
// call is decoding.
std::string* g_out;
void writeFn(uint8_t* buffer, uint32_t* count, void*)
{
    g_out->append((const char*)buffer, *count);
}
std::string expand(const std::string& stream)
{
    // One work area serves all calls, so two expansions must not run at the same time.
    static ImplodeState state;
    std::string out;
    g_out = &out;
    Source s{&stream, 0};
    // A failed decode is reported here, but what was written so far is still returned and compared
    // by the caller.
    EXPECT_EQ(ImplodeDecode(readFn, writeFn, &state, &s), IMPLODE_OK);
    return out;
}

class PackPayloadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("qmpack-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path program(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is closed at the end of the statement, so the packing sees the
        // complete file.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    // Runs the script through cmake and returns its exit code. groups is a list such as
    // "600=path;500=path"; its argument is quoted because the shell would end the command at the
    // semicolon. The -D settings stand before -P, as cmake requires. Without chunkSize the script
    // uses its own default.
    int pack(const std::string& groups, const std::string& chunkSize = "")
    {
        std::string cmd = std::string("\"") + QM_CMAKE + "\" -DIMPLODE=\"" + QM_IMPLODE + "\" -DOUT=\"" +
                          (dir / "groups.rc").string() + "\" -DWORK=\"" + (dir / "work").string() +
                          "\" \"-DGROUPS=" + groups + "\"" +
                          (chunkSize.empty() ? "" : " -DCHUNK_SIZE=" + chunkSize) + " -P \"" + QM_PACK_SCRIPT +
                          "\" >\"" + (dir / "log").string() + "\" 2>&1";
        int status = std::system(cmd.c_str());
        // system returns a wait status, not the exit code. A run ended by a signal gives -1, which
        // also counts as a failure.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The fragment's resource lines: id and file.
    std::vector<std::pair<int, std::string>> resources()
    {
        std::vector<std::pair<int, std::string>> out;
        // Kept in a variable because the regex matches point into it.
        std::string text = readHost(dir / "groups.rc");
        std::regex line("RESOURCE 3000 ([0-9]+) \"([^\"]+)\"");
        // The order of the lines is kept, as the tests rely on it for the order of groups and
        // chunks.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
            out.push_back({std::stoi((*it)[1]), (*it)[2]});
        return out;
    }

    fs::path dir;
};

// The check value that a group's string must hold: what cksum prints for
// the program, as eight hexadecimal digits.
std::string checkOf(const fs::path& program)
{
    // Only the first number is read; cksum prints the byte count after it.
    FILE* p = popen(("cksum < '" + program.string() + "'").c_str(), "r");
    unsigned long sum = 0;
    bool read = p && fscanf(p, "%lu", &sum) == 1;
    if (p)
        pclose(p);
    EXPECT_TRUE(read) << "cksum is needed";
    char hex[16];
    // Padded with zeros to eight digits: a sum of 0x1A2B is written as 00001A2B.
    snprintf(hex, sizeof hex, "%08lX", sum);
    return hex;
}

// Every seventh byte is pseudo-random and the rest repeat the letters of a word, so the data has
// both matches and literals to pack. The same seed gives the same bytes on every run.
std::string bytesOf(size_t n, unsigned seed)
{
    std::string s(n, 0);
    unsigned x = seed;
    for (size_t i = 0; i < n; i++)
    {
        x = x * 1103515245u + 12345u;
        s[i] = (char)((i % 7 == 0) ? (x >> 16) : "SETUP"[i % 5]);
    }
    return s;
}

TEST_F(PackPayloadTest, CutsIntoChunksThatExpandToTheProgram)
{
    // With chunks of 50000 bytes the first program fits into one, and the second, 2 * 50000 + 1,
    // needs a third chunk for a single byte.
    std::string del = bytesOf(22851, 1), eng = bytesOf(100001, 2);
    ASSERT_EQ(pack("600=" + program("del", del).string() + ";500=" + program("eng", eng).string()), 0)
        << readHost(dir / "log");
    std::string text = readHost(dir / "groups.rc");
    EXPECT_NE(text.find("600, \"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("500, \"3\""), std::string::npos) << text;
    // string G + 1: the program's check value
    EXPECT_NE(text.find("601, \"" + checkOf(dir / "del") + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("501, \"" + checkOf(dir / "eng") + "\""), std::string::npos) << text;
    auto res = resources();
    // One chunk of group 600 and three of group 500, in the order the groups were given. The
    // indexes below depend on this count.
    ASSERT_EQ(res.size(), 4u);
    EXPECT_EQ(res[0].first, 600);
    std::string joined;
    for (int i = 0; i < 3; i++)
    {
        // Chunk ids count up from the group's number: 500, 501, 502.
        EXPECT_EQ(res[1 + i].first, 500 + i);
        std::string stream = readHost(res[1 + i].second);
        ASSERT_GE(stream.size(), 2u);
        // The length is given because the first byte is zero and would otherwise end the string.
        EXPECT_EQ(stream.substr(0, 2), std::string("\x00\x06", 2)); // raw literals, 4096-byte dictionary
        std::string part = expand(stream);
        EXPECT_EQ(part.size(), i < 2 ? 50000u : 1u);
        joined += part;
    }
    // Compared inside EXPECT_TRUE so that a failure does not print the whole program.
    EXPECT_TRUE(joined == eng);
    EXPECT_TRUE(expand(readHost(res[0].second)) == del);
}

TEST_F(PackPayloadTest, EmptyProgramIsAGroupOfNoChunks)
{
    ASSERT_EQ(pack("600=" + program("empty", "").string()), 0) << readHost(dir / "log");
    EXPECT_NE(readHost(dir / "groups.rc").find("600, \"0\""), std::string::npos);
    // cksum of no bytes is 4294967295, so the check string is written even for a group without
    // chunks.
    EXPECT_NE(readHost(dir / "groups.rc").find("601, \"FFFFFFFF\""), std::string::npos);
    EXPECT_TRUE(resources().empty());
}

TEST_F(PackPayloadTest, ChunkOfTheCapacityStopsTheBuild)
{
    // Chunk size and program size are equal, so the whole program is one chunk: 64009 bytes pass
    // and 64010 are refused.
    ASSERT_EQ(pack("600=" + program("fits", bytesOf(64009, 3)).string(), "64009"), 0) << readHost(dir / "log");
    EXPECT_EQ(resources().size(), 1u);
    // The fragment of the first run must go, or the last check would find it and say nothing about
    // the refused run.
    fs::remove(dir / "groups.rc");
    EXPECT_NE(pack("600=" + program("big", bytesOf(64010, 4)).string(), "64010"), 0);
    EXPECT_NE(readHost(dir / "log").find("decodes to 64010 bytes"), std::string::npos) << readHost(dir / "log");
    EXPECT_FALSE(fs::exists(dir / "groups.rc"));
}
} // namespace
