// TARIX.IMG, read back with mtools: a 1.44 MB FAT12 diskette as OS/2 2.x
// has it (8.3 names in capitals, no long names, a volume label) holding the
// sample disk, file for file and byte for byte, with the LX programs in
// place of the Linux ones.
#include <map>

#include "os2_build.h"
#include "shell_command.h"
#include "test_tools.h"

namespace fs = std::filesystem;

namespace
{

// toupper is undefined for negative values other than EOF, hence the cast to unsigned char before
// the call.
std::string upper(std::string s)
{
    for (char& c : s)
        c = (char)std::toupper((unsigned char)c);
    return s;
}

// Every file below `dir` by its path in capitals, with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    // Directories themselves are left out, so an empty one goes unnoticed. Paths that differ only
    // in case share one key, and the later one replaces the earlier.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[upper(fs::relative(e.path(), dir).generic_string())] = os2check::readBytes(e.path());
    return files;
}

// Splits at the first dot: TXOS2INS.EXE gives 8 and 3 characters and passes. "README." fails for
// its empty extension, "A.B.C" for its second dot, and a lowercase letter fails in either part.
bool isShortName(const std::string& name)
{
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    auto legal = [](const std::string& part) {
        for (char c : part)
            if (!(std::isupper((unsigned char)c) || std::isdigit((unsigned char)c) ||
                  std::string("_~!#$%&'(){}^@`-").find(c) != std::string::npos))
                return false;
        return true;
    };
    return !base.empty() && base.size() <= 8 && ext.size() <= 3 && ext.find('.') == std::string::npos &&
           (dot == std::string::npos || !ext.empty()) && legal(base) && legal(ext);
}

class Diskette : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        image = os2check::buildDir() / "TARIX.IMG";
        QM_NEED_OS2_FILE(image);
        QM_NEEDS(qmtest::missingPrograms({{"mdir", "mtools"}, {"mcopy", "mtools"}}));
        // Both variables are set in the environment of the test process, replacing earlier values,
        // and stay set after the test.
        setenv("MTOOLSRC", "/dev/null", 1);
        setenv("MTOOLS_NO_VFAT", "1", 1);
    }
    fs::path image;
};

TEST_F(Diskette, IsA144MegabyteFat12DisketteWithItsLabel)
{
    const std::string b = os2check::readBytes(image);
    // 2880 sectors of 512 bytes. The check must stop the test on failure, since the reads below
    // index up to byte 511.
    ASSERT_EQ(b.size(), 1474560u);
    // Low byte first: 40 0B reads as 0x0B40, which is 2880. The casts keep bytes above 0x7F from
    // being sign-extended.
    auto u16 = [&](size_t at) { return (unsigned)(uint8_t)b[at] | (unsigned)(uint8_t)b[at + 1] << 8; };
    EXPECT_EQ(u16(0x0B), 512u);   // bytes per sector
    EXPECT_EQ(u16(0x13), 2880u);  // sectors
    EXPECT_EQ((uint8_t)b[0x15], 0xF0); // 3.5-inch high density
    EXPECT_EQ(u16(0x18), 18u);    // sectors per track
    EXPECT_EQ(u16(0x1A), 2u);     // heads
    // The label field is 11 bytes wide, so the five letters are padded with six spaces.
    EXPECT_EQ(b.substr(0x2B, 11), "TARIX      ");
    EXPECT_EQ(b.substr(0x36, 8), "FAT12   ");
    EXPECT_EQ(u16(510), 0xAA55u);
    int status = -1;
    std::string info = qmtest::runCommand("mdir -i '" + image.string() + "' :: 2>&1", &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Volume in drive : is TARIX"), std::string::npos) << info;
}

TEST_F(Diskette, HoldsTheSampleDiskWithTheLxPrograms)
{
    // The process id keeps test processes that run at once apart; a directory left under the same
    // id is cleared first.
    fs::path out = fs::temp_directory_path() / ("diskette-" + std::to_string(getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    int status = -1;
    // The quotes around ::* keep the shell from expanding it, so mcopy itself matches the names on
    // the image. -s takes subdirectories along, and -n overwrites without asking.
    std::string msg = qmtest::runCommand("mcopy -s -n -i '" + image.string() + "' '::*' '" + out.string() +
                              "' 2>&1",
                          &status);
    ASSERT_EQ(status, 0) << msg;
    std::map<std::string, std::string> onDisk = filesBelow(out);
    // The contents are in memory by now, so the copy can go before an assertion below ends the
    // test early.
    fs::remove_all(out);

    std::map<std::string, std::string> expected = filesBelow(SAMPLE_DISK_DIR);
    for (const char* program : {"QM20SET.EXE", "TXOS2INS.EXE"})
    {
        expected[program] = os2check::readBytes(os2check::buildDir() / program);
        lx::Module m;
        std::string why;
        ASSERT_TRUE(lx::read(expected[program], &m, &why)) << program << ": " << why;
    }
    std::vector<std::string> names, want;
    for (const auto& [name, bytes] : onDisk)
        names.push_back(name);
    for (const auto& [name, bytes] : expected)
        want.push_back(name);
    // Both maps are sorted by name, so the lists line up whatever order the directories were read
    // in. Stopping here on a difference also means that onDisk[name] below finds an existing entry
    // instead of adding an empty one.
    ASSERT_EQ(names, want);
    for (const auto& [name, bytes] : expected)
        EXPECT_TRUE(onDisk[name] == bytes) << name << " differs";
}

// The directory as OS/2 2.x reads it: each entry an 8.3 name in capitals
// (a long name would be listed instead of it).
TEST_F(Diskette, NamesAreOs2ShortNames)
{
    int status = -1;
    std::string listing = qmtest::runCommand("mdir -/ -b -i '" + image.string() + "' :: 2>&1", &status);
    ASSERT_EQ(status, 0) << listing;
    size_t entries = 0;
    for (size_t at = 0; at < listing.size();)
    {
        size_t end = listing.find('\n', at);
        // Without a final newline `end` is npos; the count is then huge and substr cuts it to the
        // rest of the text.
        std::string line = listing.substr(at, end - at);
        at = end == std::string::npos ? listing.size() : end + 1;
        ASSERT_EQ(line.rfind("::/", 0), 0u) << line;
        line = line.substr(3);
        // A directory is listed with a slash at its end, which would otherwise yield an empty last
        // part.
        if (!line.empty() && line.back() == '/')
            line.pop_back();
        // DOCS/READ.ME is checked as DOCS and READ.ME. The <= lets an empty line through once, as
        // an empty part that isShortName refuses; after the last part `from` is past the size and
        // ends the loop.
        for (size_t from = 0; from <= line.size();)
        {
            size_t slash = line.find('/', from);
            std::string part = line.substr(from, slash - from);
            EXPECT_TRUE(isShortName(part)) << "'" << part << "' in " << line;
            from = slash == std::string::npos ? line.size() + 1 : slash + 1;
        }
        ++entries;
    }
    // An empty listing would pass the loop with nothing checked.
    EXPECT_NE(entries, 0u);
}

} // namespace
