/*
 * Gives the tests three views of one format: Decode runs the product decoder and records its
 * callbacks, ModelDecode decodes slowly bit by bit, and StreamBuilder writes streams item by item.
 * Model and builder draw their codes from the same width lists through Canonical, so they agree on
 * the codes by construction. Decode passes its input through a Feed that g_feed points to, so only
 * one decode may run at a time. The remaining helpers turn bytes into hex and back, handle files
 * and temporary folders, and run a program with its output captured.
 */
#include "implode_test_util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; RunProgram passes it on so that the child inherits
// the environment.
extern char** environ;

namespace implode_test
{

Bytes Hex(const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    // Spaces are dropped first, so bytes may be grouped freely, but the digits must pair up.
    if (digits.size() % 2 != 0) throw std::invalid_argument("odd hex string: " + text);
    for (size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& bytes)
{
    std::string out;
    char buf[4];
    for (uint8_t b : bytes)
    {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file throws, so it cannot pass for an empty one.
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string DataPath(const std::string& name)
{
    return std::string(QM_IMPLODE_TEST_DATA) + "/" + name;
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& stdinPath)
{
    // Output goes to files and not pipes, so a child that writes a lot cannot block. The folder
    // lives until the function returns, by which time both files have been copied into the result.
    TempDir io;
    std::string outPath = io.Path("stdout"), errPath = io.Path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> args;
    // The pointers refer to the strings of argv, which must not be empty because args[0] names the
    // program. The null pointer ends the list.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    RunResult r;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number; it does not report through errno.
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // For a child ended by a signal exitCode keeps its initial value.
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = ReadFile(outPath);
    Bytes err = ReadFile(errPath);
    r.err.assign(err.begin(), err.end());
    return r;
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/implode-test-XXXXXX";
    // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The form with an error code does not report failure by throwing, which in a destructor would
    // end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace
{

// Both pointers refer to objects of the running Decode call; nothing is owned here.
struct Feed
{
    const Bytes* input;
    size_t pos;
    uint32_t piece;
    DecodeRun* run;
};

// The decode in progress; the callbacks check their user value against it.
Feed* g_feed = nullptr;

Feed* Current(void* user)
{
    // A wrong user value is only noted. The decode goes on with the right feed, so the test fails
    // on the flag and not in a crash.
    if (user != g_feed) g_feed->run->userValueSeen = false;
    return g_feed;
}

uint32_t FeedRead(uint8_t* buffer, uint32_t* size, void* user)
{
    Feed* feed = Current(user);
    feed->run->reads++;
    if (*size != IMPLODE_IN_SIZE) feed->run->sizeAlwaysFull = false;
    // Twelve bytes in pieces of 7 are handed over as 7, 5 and then 0, which tells the decoder that
    // the input is over.
    size_t n = std::min<size_t>({*size, feed->piece, feed->input->size() - feed->pos});
    if (n > 0) std::memcpy(buffer, feed->input->data() + feed->pos, n);
    feed->pos += n;
    return static_cast<uint32_t>(n);
}

void FeedWrite(uint8_t* buffer, uint32_t* count, void* user)
{
    Feed* feed = Current(user);
    feed->run->writes.push_back(*count);
    feed->run->out.insert(feed->run->out.end(), buffer, buffer + *count);
    *count = 0xDEADBEEF; // the decoder must not rely on what is left here
}

// Expands the published run-length form: high nibble count - 1, low nibble width.
std::vector<int> Expand(std::initializer_list<int> compact)
{
    std::vector<int> widths;
    // For example 35 is 0x23, which stands for three symbols of width 3.
    for (int b : compact)
        widths.insert(widths.end(), (b >> 4) + 1, b & 15);
    return widths;
}

// Canonical codes: shorter first, equal widths by symbol, counting up.
std::vector<uint32_t> Canonical(const std::vector<int>& widths)
{
    std::vector<uint32_t> codes(widths.size());
    uint32_t code = 0;
    for (int w = 1; w <= 16; w++)
    {
        for (size_t s = 0; s < widths.size(); s++)
            if (widths[s] == w) codes[s] = code++;
        // For the length widths, symbol 1 takes 00 in two bits; the count goes to 1 and is doubled
        // to 010, the first three-bit code, given to symbol 0.
        code <<= 1;
    }
    return codes;
}

} // namespace

DecodeRun Decode(const Bytes& input, uint32_t piece, ImplodeState* state)
{
    DecodeRun run;
    Feed feed{&input, 0, piece, &run};
    ImplodeState* own = nullptr;
    // A state from the caller is neither cleared nor freed, so tests can prepare it and inspect it
    // later. Otherwise own is set and freed below; freeing a null pointer does nothing.
    if (state == nullptr)
        state = own = static_cast<ImplodeState*>(std::calloc(1, sizeof(ImplodeState)));
    g_feed = &feed;
    run.result = ImplodeDecode(FeedRead, FeedWrite, state, &feed);
    g_feed = nullptr;
    std::free(own);
    return run;
}

const std::vector<int>& LiteralWidths()
{
    // Static, so each call returns the same object: ReadCanonical and Code tell the tables apart
    // by address.
    static const std::vector<int> widths = Expand(
        {11, 124, 8,   7,   28,  7,   188, 13, 76, 4,  10, 8,  12, 10, 12, 10, 8,  23, 8,  9,
         7,  6,   7,   8,   7,   6,   55,  8,  23, 24, 12, 11, 7,  9,  11, 12, 6,  7,  22, 5,
         7,  24,  6,   11,  9,   6,   7,   22, 7,  11, 38, 7,  9,  8,  25, 11, 8,  11, 9,  12,
         8,  12,  5,   38,  5,   38,  5,   11, 7,  5,  6,  21, 6,  10, 53, 8,  7,  24, 10, 27,
         44, 253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45, 44, 173});
    return widths;
}

const std::vector<int>& LengthWidths()
{
    // published in the order of lengths 3, 2, 4, 5, ...: {2, 35, 36, 53, 38, 23}
    static const std::vector<int> widths = []
    {
        std::vector<int> w = Expand({2, 35, 36, 53, 38, 23});
        // Puts the widths in symbol order, where symbol 0 is length 2 with three bits and symbol 1
        // is length 3 with two.
        std::swap(w[0], w[1]);
        return w;
    }();
    return widths;
}

const std::vector<int>& DistanceWidths()
{
    static const std::vector<int> widths = Expand({2, 20, 53, 230, 247, 151, 248});
    return widths;
}

namespace
{

class BitReader
{
  public:
    BitReader(const Bytes& bytes, size_t first) : bytes_(bytes), pos_(first * 8) {}
    // Takes the lowest bit first. Past the end it yields zeros while the position still advances,
    // which is how Complete and Inside notice it.
    uint32_t Get(int count)
    {
        uint32_t v = 0;
        for (int i = 0; i < count; i++, pos_++)
        {
            size_t byte = pos_ / 8;
            uint32_t bit = byte < bytes_.size() ? (bytes_[byte] >> (pos_ % 8)) & 1 : 0;
            v |= bit << i;
        }
        return v;
    }
    // Whether the bits read so far and 8 more lie inside the stream.
    bool Complete() const { return pos_ + 8 <= bytes_.size() * 8; }
    // Whether the bits read so far lie inside the stream.
    bool Inside() const { return pos_ <= bytes_.size() * 8; }

  private:
    const Bytes& bytes_;
    size_t pos_;
};

// Symbol by (1 << width) | canonical code, for widths up to 13.
std::vector<int> CodeIndex(const std::vector<int>& widths)
{
    // The leading 1 keeps equal codes of different widths apart: 00 is stored at 4 and 000 at 8.
    // -1 marks patterns that are no code.
    std::vector<int> index(1 << 14, -1);
    std::vector<uint32_t> codes = Canonical(widths);
    for (size_t s = 0; s < widths.size(); s++)
        index[(1u << widths[s]) | codes[s]] = static_cast<int>(s);
    return index;
}

int ReadCanonical(BitReader& in, const std::vector<int>& widths)
{
    static const std::vector<int> literal = CodeIndex(LiteralWidths());
    static const std::vector<int> length = CodeIndex(LengthWidths());
    static const std::vector<int> distance = CodeIndex(DistanceWidths());
    const std::vector<int>& index = &widths == &LiteralWidths()  ? literal
                                    : &widths == &LengthWidths() ? length
                                                                 : distance;
    uint32_t code = 0;
    for (int w = 1; w <= 13; w++)
    {
        // Codes are sent top bit first and inverted, so two 1 bits become 00 and match at index 4.
        code = (code << 1) | (in.Get(1) ^ 1);
        int symbol = index[(1u << w) | code];
        if (symbol >= 0) return symbol;
    }
    throw std::logic_error("incomplete code table");
}

} // namespace

ModelResult ModelDecode(const Bytes& stream)
{
    static const int firstLength[16] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
    ModelResult m;
    if (stream.size() < 5) return m.result = 3, m;
    int mode = stream[0], dictBits = stream[1];
    if (dictBits < 4 || dictBits > 6) return m.result = 1, m;
    if (mode > 1) return m.result = 2, m;
    m.result = 0;
    BitReader in(stream, 2);
    for (;;)
    {
        if (in.Get(1) == 0)
        {
            int literal =
                mode == 0 ? static_cast<int>(in.Get(8)) : ReadCanonical(in, LiteralWidths());
            // An item counts only if 8 more bits follow. A whole stream loses nothing by this,
            // because its 16-bit end code comes after the last item.
            if (!in.Complete()) break;
            m.out.push_back(static_cast<uint8_t>(literal));
            continue;
        }
        int s = ReadCanonical(in, LengthWidths());
        int length = firstLength[s] + static_cast<int>(in.Get(s < 8 ? 0 : s - 7));
        // 264 plus eight 1 bits, 255, is the end code and not a length.
        if (length == 519)
        {
            m.sawEnd = in.Inside();
            break;
        }
        int low = length == 2 ? 2 : dictBits;
        int p = ReadCanonical(in, DistanceWidths());
        int distance = ((p << low) | static_cast<int>(in.Get(low))) + 1;
        if (!in.Complete()) break;
        if (static_cast<size_t>(distance) > m.out.size()) m.beforeStart = true;
        for (int i = 0; i < length; i++)
        {
            long from = static_cast<long>(m.out.size()) - distance;
            // Copying byte by byte lets a copy read its own output when it is longer than its
            // distance.
            m.out.push_back(from < 0 ? 0 : m.out[static_cast<size_t>(from)]);
        }
    }
    return m;
}

StreamBuilder::StreamBuilder(int literalMode, int dictBits)
    : literalMode_(literalMode), dictBits_(dictBits)
{
    bytes_.push_back(static_cast<uint8_t>(literalMode));
    bytes_.push_back(static_cast<uint8_t>(dictBits));
}

StreamBuilder& StreamBuilder::Bits(uint32_t value, int count)
{
    for (int i = 0; i < count; i++)
    {
        // Each new byte starts as zero, so the unused bits of the last one are zero padding.
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(1u << (bitCount_ % 8));
        bitCount_++;
    }
    return *this;
}

void StreamBuilder::Code(const std::vector<int>& widths, int symbol)
{
    static std::vector<uint32_t> lit = Canonical(LiteralWidths());
    static std::vector<uint32_t> len = Canonical(LengthWidths());
    static std::vector<uint32_t> dist = Canonical(DistanceWidths());
    const std::vector<uint32_t>& codes = &widths == &LiteralWidths()  ? lit
                                         : &widths == &LengthWidths() ? len
                                                                      : dist;
    int w = widths[symbol];
    for (int i = w - 1; i >= 0; i--)
        Bits(((codes[symbol] >> i) & 1) ^ 1, 1);
}

StreamBuilder& StreamBuilder::Literal(uint8_t byte)
{
    Bits(0, 1);
    if (literalMode_ == 0)
        Bits(byte, 8);
    else
        Code(LiteralWidths(), byte);
    return *this;
}

StreamBuilder& StreamBuilder::Literals(const Bytes& bytes)
{
    for (uint8_t b : bytes)
        Literal(b);
    return *this;
}

StreamBuilder& StreamBuilder::Copy(int length, int distance)
{
    // The extra entry 520 stops the search at symbol 15. Length must be 2 to 518 and distance at
    // most 64 << low, or the code lookup would leave its table.
    static const int firstLength[17] = {2,  3,  4,  5,  6,  7,   8,   9,  10,
                                        12, 16, 24, 40, 72, 136, 264, 520};
    int s = 0;
    while (length >= firstLength[s + 1])
        s++;
    Bits(1, 1);
    Code(LengthWidths(), s);
    int extraBits = s < 8 ? 0 : s - 7;
    Bits(static_cast<uint32_t>(length - firstLength[s]), extraBits);
    int low = length == 2 ? 2 : dictBits_;
    // With 6 low bits distance 300 is sent as 299: code 4 and low bits 43.
    Code(DistanceWidths(), (distance - 1) >> low);
    Bits(static_cast<uint32_t>(distance - 1) & ((1u << low) - 1), low);
    return *this;
}

StreamBuilder& StreamBuilder::End()
{
    Bits(1, 1);
    Code(LengthWidths(), 15);
    Bits(255, 8);
    return *this;
}

Bytes StreamBuilder::Finish() const
{
    return bytes_;
}

} // namespace implode_test
