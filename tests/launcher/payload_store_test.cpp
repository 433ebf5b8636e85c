// The payload store: chunks of type 3000 turned into bytes at the end of a
// file, groups written by their counts, and memory that is always returned.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>


#include "handoff.h"
#include "launcher_state.h"
#include "payload_check.h"
#include "payload_store.h"

namespace fs = std::filesystem;

// ---- Accounting of page memory and resources ------------------------------
// The store's calls come here first and go on to the system's.
namespace
{
std::set<void*> g_blocks;    // allocated and not yet freed
std::vector<ULONG> g_sizes;  // every allocation's size, in order
std::set<void*> g_resources; // loaded and not yet freed
// Compared with g_allocCount, which only counts up from 0, so -1 refuses nothing. With 1, the
// first allocation succeeds, the second fails and later ones succeed again.
int g_failAllocAt = -1;      // the allocation (counted from 0) that is refused
int g_allocCount;
bool g_failResourceSize;

// RTLD_NEXT finds the definition that follows this program's own in the search order. Calling
// DosAllocMem by its plain name inside the wrapper would recurse without end. F must be the
// function's exact type, because the cast checks nothing.
template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

// A refused call still advances the count but leaves *ppb, g_blocks and g_sizes untouched, so the
// records hold only memory that was really handed out.
APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag)
{
    if (g_allocCount++ == g_failAllocAt)
        return ERROR_NOT_ENOUGH_MEMORY;
    APIRET rc = next<APIRET (*)(PPVOID, ULONG, ULONG)>("DosAllocMem")(ppb, cb, flag);
    if (rc == NO_ERROR)
    {
        g_blocks.insert(*ppb);
        g_sizes.push_back(cb);
    }
    return rc;
}

// DosWrite may be made to report success with fewer bytes than asked.
namespace
{
bool g_shortWrite;
}
APIRET DosWrite(HFILE hFile, PVOID pBuffer, ULONG cbWrite, PULONG pcbActual)
{
    // The system is asked for one byte less, so its success code and *pcbActual both describe what
    // was written. A zero-length write stays as it is, since 0 - 1 would wrap to a huge count.
    ULONG n = g_shortWrite && cbWrite ? cbWrite - 1 : cbWrite;
    return next<APIRET (*)(HFILE, PVOID, ULONG, PULONG)>("DosWrite")(hFile, pBuffer, n, pcbActual);
}

APIRET DosFreeMem(PVOID pb)
{
    g_blocks.erase(pb);
    return next<APIRET (*)(PVOID)>("DosFreeMem")(pb);
}

APIRET DosGetResource(HMODULE hmod, ULONG type, ULONG id, PPVOID ppb)
{
    APIRET rc = next<APIRET (*)(HMODULE, ULONG, ULONG, PPVOID)>("DosGetResource")(hmod, type, id, ppb);
    if (rc == NO_ERROR)
        g_resources.insert(*ppb);
    return rc;
}

APIRET DosFreeResource(PVOID pb)
{
    g_resources.erase(pb);
    return next<APIRET (*)(PVOID)>("DosFreeResource")(pb);
}

// Only the size query can be refused. DosGetResource keeps working, so a resource fetched by the
// same load still has to be freed.
APIRET DosQueryResourceSize(HMODULE hmod, ULONG type, ULONG id, PULONG size)
{
    if (g_failResourceSize)
        return ERROR_INVALID_PARAMETER;
    return next<APIRET (*)(HMODULE, ULONG, ULONG, PULONG)>("DosQueryResourceSize")(hmod, type, id, size);
}

namespace
{
// A file that cannot be opened reads as an empty string, just as an empty file does. Where absence
// matters, GroupTest asks fs::exists instead.
std::string readHost(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
std::string data(const std::string& name)
{
    return readHost(fs::path(QM_TEST_DATA) / name);
}
std::string generated(const std::string& name)
{
    return readHost(fs::path(QM_TEST_GEN) / name);
}

class PayloadStoreTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        LauncherStateReset();
        g_launcher.hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(g_launcher.hab, 0);
        // one process per test: the process id tells the folders apart
        name = "T" + std::to_string(getpid());
        host = fs::path(QM_UNIT_MACHINE) / "c" / name;
        fs::remove_all(host);
        fs::create_directories(host);
        dir = "C:\\" + name + "\\";
        // Reset last, so that allocations made while the message queue was set up do not shift the
        // index a test chooses in g_failAllocAt.
        g_failAllocAt = -1;
        g_allocCount = 0;
        g_failResourceSize = false;
    }
    void TearDown() override
    {
        WinDestroyMsgQueue(hmq);
        WinTerminate(g_launcher.hab);
        fs::remove_all(host);
    }
    // An existing file is replaced, so a test may create OUT repeatedly and start empty each time.
    // The check is EXPECT because gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    HFILE create(const std::string& file, const std::string& drive = "")
    {
        std::string path = (drive.empty() ? dir : drive) + file;
        HFILE f = 0;
        ULONG action = 0;
        EXPECT_EQ(DosOpen(path.c_str(), &f, &action, 0, FILE_NORMAL,
                          OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                          OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, 0),
                  NO_ERROR);
        return f;
    }
    // Runs one append and checks that it leaves no memory or resource behind.
    int append(HFILE file, ULONG id)
    {
        // Counts are compared before and after, so blocks held by other code do not matter.
        // g_sizes is cleared as well, which leaves it with the allocations of this one append.
        size_t blocks = g_blocks.size(), resources = g_resources.size();
        g_sizes.clear();
        int result = AppendPayloadChunk(file, id);
        EXPECT_EQ(g_blocks.size(), blocks) << "chunk " << id;
        EXPECT_EQ(g_resources.size(), resources) << "chunk " << id;
        return result;
    }

    HMQ hmq = 0;
    // dir and host name the same folder: dir as the store sees it on drive C:, host as the test
    // reads it back from the real file system.
    std::string name, dir;
    fs::path host;
};

struct ChunkCase
{
    const char* name;
    ULONG id;
    int result;
    // A plain function pointer, which lambdas without captures convert to. ChunkTest calls it only
    // when result is 1; refused chunks are expected to add nothing.
    std::string (*expected)(); // the decoded bytes, for a success
};
void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

class ChunkTest : public PayloadStoreTest, public ::testing::WithParamInterface<ChunkCase>
{
};

TEST_P(ChunkTest, AppendsTheDecodedChunkOrLeavesTheFileAlone)
{
    const ChunkCase& c = GetParam();
    HFILE f = create("OUT");
    ULONG wrote = 0;
    // Bytes already in the file show both outcomes: a decoded chunk must follow PRE, and a refused
    // one must leave exactly PRE.
    char pre[] = "PRE";
    ASSERT_EQ(DosWrite(f, pre, 3, &wrote), NO_ERROR);
    EXPECT_EQ(append(f, c.id), c.result);
    DosClose(f);
    std::string expect = "PRE" + (c.result ? c.expected() : std::string());
    std::string got = readHost(host / "OUT");
    EXPECT_EQ(got.size(), expect.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print tens of thousands of binary
    // bytes; the size check above gives the useful detail.
    EXPECT_TRUE(got == expect);
}

std::string nothing() { return ""; }

// Chunks 100 and 101 lie on either side of the size limit, at 64009 and 64010 bytes. Chunks 103
// and 106 are expected to decode to the same plain file. The 65536 zeros of chunk 107 would count
// as 0 in 16 bits, yet must be refused.
INSTANTIATE_TEST_SUITE_P(
    Chunks, ChunkTest,
    ::testing::Values(ChunkCase{"Decodes64009Bytes", 100, 1, [] { return data("text64009.plain"); }},
                      ChunkCase{"Refuses64010Bytes", 101, 0, nothing},
                      ChunkCase{"RefusesAChunkUnder5Bytes", 102, 0, nothing},
                      ChunkCase{"ReadsAChunkOfManyPieces", 103, 1, [] { return data("elf50000.plain"); }},
                      ChunkCase{"RefusesAChunkCutShort", 104, 0, nothing},
                      ChunkCase{"DecodesOneByte", 105, 1, [] { return data("one.plain"); }},
                      ChunkCase{"DecodesAnotherEncodersStream", 106, 1, [] { return data("elf50000.plain"); }},
                      ChunkCase{"Refuses65536Zeros", 107, 0, nothing},
                      ChunkCase{"MissingIdLeavesTheFile", 999, 0, nothing}),
    [](const ::testing::TestParamInfo<ChunkCase>& i) { return std::string(i.param.name); });

// Pins the order as well as the number: the unpacker, its output buffer with one byte beyond the
// capacity, then the decoder's state. RefusedAllocationsFreeWhatWasMade relies on there being
// three when it refuses 0, 1 and 2 in turn.
TEST_F(PayloadStoreTest, ThreeAllocationsPerChunk)
{
    HFILE f = create("OUT");
    EXPECT_EQ(append(f, 105), 1);
    DosClose(f);
    ASSERT_EQ(g_sizes.size(), 3u);
    EXPECT_EQ(g_sizes[0], sizeof(ResourceUnpacker));
    EXPECT_EQ(g_sizes[1], (ULONG)PAYLOAD_CAPACITY + 1);
    EXPECT_EQ(g_sizes[2], sizeof(ImplodeState));
}

// The pointer is moved back to the start before the second and third appends. Writing at the
// current position would overwrite the first chunk instead of adding to the end.
TEST_F(PayloadStoreTest, ChunksGoBackToBackWhereverThePointerWas)
{
    HFILE f = create("OUT");
    EXPECT_EQ(append(f, 105), 1);
    ULONG pos = 0;
    DosSetFilePtr(f, 0, FILE_BEGIN, &pos);
    EXPECT_EQ(append(f, 106), 1);
    DosSetFilePtr(f, 0, FILE_BEGIN, &pos);
    EXPECT_EQ(append(f, 105), 1);
    DosClose(f);
    EXPECT_TRUE(readHost(host / "OUT") == data("one.plain") + data("elf50000.plain") + data("one.plain"));
}

TEST_F(PayloadStoreTest, FailedWriteFreesEverything)
{
    HFILE f = create("OUT");
    DosClose(f); // the handle is no longer valid: the write fails
    // Chunk 100 decodes in ChunkTest, so the failure comes from the write, when memory and
    // resource are already in use; append checks that both are returned.
    EXPECT_EQ(append(f, 100), 0);
}

TEST_F(PayloadStoreTest, ShortWriteIsAFailedChunk)
{
    HFILE f = create("OUT");
    g_shortWrite = true;
    EXPECT_EQ(append(f, 100), 0);
    g_shortWrite = false;
    DosClose(f);
}

// After the first chunk 70,000 - 64,009 = 5,991 bytes remain. The size must still be 64009
// afterwards, so no part of the second chunk may stay. TearDown clears only the folder on C:,
// hence the delete here.
TEST_F(PayloadStoreTest, WriteThatDoesNotFitTheDriveFails)
{
    // drive D: of the unit machine has 70,000 free bytes: one chunk fits, two do not
    HFILE f = create(name + ".OUT", "D:\\");
    EXPECT_EQ(append(f, 100), 1);
    EXPECT_EQ(append(f, 100), 0);
    DosClose(f);
    std::string d = "D:\\" + name + ".OUT";
    FILESTATUS3 st;
    ASSERT_EQ(DosQueryPathInfo(d.c_str(), FIL_STANDARD, &st, sizeof st), NO_ERROR);
    EXPECT_EQ(st.cbFile, 64009u);
    DosDelete(d.c_str());
}

TEST_F(PayloadStoreTest, RefusedAllocationsFreeWhatWasMade)
{
    for (int which = 0; which < 3; which++)
    {
        HFILE f = create("OUT");
        // Restarted after create, so that index 0 is the first allocation of the append itself.
        g_allocCount = 0;
        g_failAllocAt = which;
        EXPECT_EQ(append(f, 105), 0) << "allocation " << which;
        DosClose(f);
        EXPECT_EQ(readHost(host / "OUT"), "");
    }
}

TEST_F(PayloadStoreTest, ResourceSizeFailureIsAFailedLoad)
{
    HFILE f = create("OUT");
    g_failResourceSize = true;
    EXPECT_EQ(append(f, 105), 0);
    DosClose(f);
    EXPECT_EQ(readHost(host / "OUT"), "");
}

TEST_F(PayloadStoreTest, UnpackerCallsTakeNull)
{
    // An arbitrary mark: with a null unpacker the length must not be written at all.
    // SmallCapacityIsRaised shows the other case, where a real unpacker after a failed load sets
    // it to 0.
    ULONG length = 77;
    EXPECT_EQ(UnpackerGetOutput(nullptr, &length), nullptr);
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(UnpackerRelease(nullptr), 0);
    EXPECT_EQ(UnpackerLoad(nullptr, 0, PAYLOAD_RESOURCE_TYPE, 105), 0);
}

TEST_F(PayloadStoreTest, SmallCapacityIsRaised)
{
    ResourceUnpacker* u = UnpackerCreate(100);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->capacity, (ULONG)UNPACKER_MIN_CAPACITY);
    EXPECT_EQ(u->outLength, 0u);
    EXPECT_EQ(u->resData, nullptr);
    // 64009 bytes do not fit below 16384
    EXPECT_EQ(UnpackerLoad(u, 0, PAYLOAD_RESOURCE_TYPE, 100), 0);
    EXPECT_EQ(u->overflow, 1u);
    ULONG length = 1;
    EXPECT_EQ(UnpackerGetOutput(u, &length), u->outBuf);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(UnpackerRelease(u), 1);
    EXPECT_TRUE(g_blocks.empty());
    EXPECT_TRUE(g_resources.empty());
}

// ---- Groups -------------------------------------------------------------------------

struct GroupCase
{
    const char* name;
    ULONG group;
    int result;
    std::string (*expected)();
};
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class GroupTest : public PayloadStoreTest, public ::testing::WithParamInterface<GroupCase>
{
};

// On failure the older file must be gone too, not merely left without new contents.
TEST_P(GroupTest, WritesEveryChunkInOrder)
{
    const GroupCase& c = GetParam();
    // an older file of that name is replaced
    std::ofstream(host / "GROUP.BIN") << "older contents";
    EXPECT_EQ(WritePayloadFile(dir.c_str(), c.group, "GROUP.BIN"), c.result);
    if (c.result)
        EXPECT_TRUE(readHost(host / "GROUP.BIN") == c.expected());
    else
        EXPECT_FALSE(fs::exists(host / "GROUP.BIN"));
    EXPECT_TRUE(g_blocks.empty());
    EXPECT_TRUE(g_resources.empty());
}

// Joined by number: part10 comes after part9, whereas sorting by name would put it right after
// part1.
std::string twelveParts()
{
    std::string all;
    for (int i = 0; i < 12; i++)
        all += generated("part" + std::to_string(i) + ".plain");
    return all;
}

// An absent count string means zero chunks and succeeds with an empty file, but an absent check
// value is a failure that deletes the file.
INSTANTIATE_TEST_SUITE_P(
    Groups, GroupTest,
    ::testing::Values(GroupCase{"NoChunksGiveAnEmptyFile", 200, 1, nothing},
                      GroupCase{"OneChunk", 300, 1, [] { return data("one.plain"); }},
                      GroupCase{"TwelveChunksInIdOrder", 400, 1, twelveParts},
                      GroupCase{"MissingChunkDeletesTheFile", 500, 0, nothing},
                      GroupCase{"CountReadAsANumber", 600, 1,
                                [] {
                                    return generated("part0.plain") + generated("part1.plain") +
                                           generated("part2.plain");
                                }},
                      GroupCase{"NoCountStringIsNoChunks", 700, 1, nothing},
                      GroupCase{"OtherCheckValueDeletesTheFile", 800, 0, nothing},
                      GroupCase{"NoCheckValueDeletesTheFile", 900, 0, nothing},
                      GroupCase{"CheckValueOfNineDigitsDeletesTheFile", 1000, 0, nothing}),
    [](const ::testing::TestParamInfo<GroupCase>& i) { return std::string(i.param.name); });

// The check value is the CRC that cksum prints, taken in pieces; lengths
// whose count takes none to three bytes.
TEST(PayloadCheck, IsTheCrcThatCksumPrints)
{
    fs::path file = fs::temp_directory_path() / ("qmcheck-" + std::to_string(getpid()));
    unsigned x = 7;
    // cksum also feeds the length into the CRC, low byte first and without leading zero bytes: 0
    // adds none, 1 and 255 add one, 256 and 4097 two, 65536 and 100001 three.
    for (size_t n : {0, 1, 255, 256, 4097, 65536, 100001})
    {
        std::string bytes(n, 0);
        // A fixed seed gives the same bytes on each run. The shift by 16 skips the generator's low
        // bits, which repeat after short periods.
        for (char& c : bytes)
            c = (char)((x = x * 1103515245u + 12345u) >> 16);
        std::ofstream(file, std::ios::binary) << bytes;
        FILE* p = popen(("cksum < '" + file.string() + "'").c_str(), "r");
        ASSERT_NE(p, nullptr);
        unsigned long want = 0;
        ASSERT_EQ(fscanf(p, "%lu", &want), 1) << "cksum is needed";
        pclose(p);
        PayloadCheck check;
        StartCheck(&check);
        // Two uneven pieces show that the state carries over between calls: 100001 bytes go in as
        // 33333 and 66668. For lengths 0 and 1 the first piece is empty.
        AddToCheck(&check, (const BYTE*)bytes.data(), (ULONG)(n / 3));
        AddToCheck(&check, (const BYTE*)bytes.data() + n / 3, (ULONG)(n - n / 3));
        EXPECT_EQ(CheckValue(&check), (ULONG)want) << n << " bytes";
    }
    fs::remove(file);
}

// Group 300 succeeds in GroupTest, so the folder that does not exist is the only cause of failure
// here.
TEST_F(PayloadStoreTest, GroupFileThatCannotBeCreated)
{
    std::string missing = dir + "NO\\SUCH\\";
    EXPECT_EQ(WritePayloadFile(missing.c_str(), 300, "GROUP.BIN"), 0);
}
} // namespace
