// implode -- compress to or expand from the implode format
#include "implode.h"
#include "implodepack.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

const char kUsage[] =
    "usage: implode [-x] [-a] [-s 1024|2048|4096] [--best] [--threads N] [INPUT [OUTPUT]]\n";

const char kHelp[] =
    "Compresses INPUT into one PKWARE DCL implode stream, or with -x expands one.\n"
    "\n"
    "  -x        expand INPUT instead of compressing it\n"
    "  -a        coded literals (the format's ASCII mode; default: raw literals)\n"
    "  -s SIZE   dictionary size, 1024, 2048 or 4096 bytes (default 4096)\n"
    "  --best    try both literal modes and the three dictionary sizes and keep\n"
    "            the smallest stream (ties go to raw literals and the larger\n"
    "            dictionary)\n"
    "  --threads N\n"
    "            compress with at most N threads, and never more than 8 (default:\n"
    "            one for each processor the process may run on); the stream is\n"
    "            the same for any N\n"
    "  --help    show this text\n"
    "\n"
    "INPUT and OUTPUT default to standard input and output; '-' names them too.\n"
    "An output file appears only complete: it is written under a temporary name\n"
    "and renamed at the end.\n"
    "\n"
    "The compressor picks the series of literals and copies with the fewest bits.\n"
    "An empty INPUT gives the 4-byte stream of header and end code.  The launcher's\n"
    "decoder refuses streams shorter than 5 bytes, so an empty payload program is\n"
    "stored as a group of 0 chunks, not as one empty chunk.\n"
    "\n"
    "A payload chunk of the launcher is made with: implode CHUNK CHUNK.pk\n"
    "(raw literals, 4096-byte dictionary, the defaults; not --best, since the\n"
    "launcher's chunks all have that header).\n"
    "\n"
    "Exit status: 0 success; 1 a refused or unreadable stream, a stream that ends\n"
    "before its end code (its output is still written, as far as it goes), or an\n"
    "I/O error; 2 bad usage.\n";

int Usage(const char* problem)
{
    std::fprintf(stderr, "implode: %s\n%sTry 'implode --help'.\n", problem, kUsage);
    return 2;
}

// Reads all of a file or of standard input; a plain file is read into a
// buffer of its size in one go.
bool ReadAll(const char* path, std::vector<uint8_t>& data)
{
    int fd = path ? open(path, O_RDONLY) : 0;
    if (fd < 0)
    {
        std::fprintf(stderr, "implode: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    struct stat st;
    size_t used = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        data.resize(static_cast<size_t>(st.st_size) + 1); // + 1: sees the end at once
    else
        data.resize(65536);
    bool ok = true;
    int err = 0;
    for (;;)
    {
        if (used == data.size()) data.resize(2 * data.size());
        ssize_t n = read(fd, data.data() + used, data.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
        {
            ok = false;
            err = errno;
            break;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    if (path) close(fd);
    data.resize(used);
    if (!ok)
        std::fprintf(stderr, "implode: cannot read %s: %s\n", path ? path : "standard input",
                     std::strerror(err));
    return ok;
}

// Where the output goes: standard output; or, for a plain file (or a new
// name), a temporary file in the same folder that is renamed over it at the
// end, so that a failed run leaves no partial file; or, for what is not a
// plain file (a link, a pipe, a device), where it leads, since renaming over
// it would replace it.
struct Output
{
    const char* path = nullptr; // null: standard output
    int fd = -1;
    std::string temp; // the temporary file, while there is one
    bool exists = false;
    struct stat existing;
    bool failed = false;
};

bool OutputOpen(Output& o)
{
    if (o.path == nullptr)
    {
        o.fd = 1;
        return true;
    }
    o.exists = lstat(o.path, &o.existing) == 0;
    if (o.exists && !S_ISREG(o.existing.st_mode))
    {
        o.fd = open(o.path, O_WRONLY | O_TRUNC);
        if (o.fd < 0)
        {
            std::fprintf(stderr, "implode: cannot open %s: %s\n", o.path, std::strerror(errno));
            o.failed = true;
            return false;
        }
        return true;
    }
    o.temp = std::string(o.path) + ".XXXXXX";
    o.fd = mkstemp(o.temp.data());
    if (o.fd < 0)
    {
        std::fprintf(stderr, "implode: cannot create %s: %s\n", o.path, std::strerror(errno));
        o.temp.clear();
        o.failed = true;
        return false;
    }
    return true;
}

bool OutputWrite(Output& o, const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size && !o.failed)
    {
        ssize_t n = write(o.fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
        {
            std::fprintf(stderr, "implode: cannot write %s: %s\n",
                         o.path ? o.path : "standard output", std::strerror(errno));
            o.failed = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return !o.failed;
}

// Ends the output: on success the temporary file takes the target's name
// (a replaced file keeps its permissions; a new one gets the usual ones,
// not mkstemp's private ones), otherwise it goes.
bool OutputClose(Output& o, bool keep)
{
    if (o.fd < 0 || o.path == nullptr) return keep && !o.failed;
    if (o.temp.empty())
    {
        bool closed = close(o.fd) == 0;
        return keep && !o.failed && closed;
    }
    if (keep && !o.failed)
    {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(o.fd, o.exists ? (o.existing.st_mode & 07777) : (0666 & ~mask));
        if (close(o.fd) == 0 && std::rename(o.temp.c_str(), o.path) == 0) return true;
        std::fprintf(stderr, "implode: cannot write %s: %s\n", o.path, std::strerror(errno));
    }
    else
    {
        close(o.fd);
    }
    unlink(o.temp.c_str());
    return false;
}

bool WriteAll(const char* path, const std::vector<uint8_t>& data)
{
    Output o;
    o.path = path;
    if (!OutputOpen(o)) return false;
    OutputWrite(o, data.data(), data.size());
    return OutputClose(o, true);
}

// One decode of the stream, its output going straight to the output in
// pieces of a fixed buffer.  After the stream's bytes the decoder is
// handed one zero byte: a stream with an end code needs at most that one
// beyond its last byte for the decoder's look-ahead, so asking for a
// second means the stream ended too early.  What the decoder has produced
// when it first asks past the stream is all that the stream holds, unless
// the end code follows: output past that point (decoded from the zero
// byte) is not kept.
constexpr size_t kOutBuffer = 1 << 20;

struct Expansion
{
    const std::vector<uint8_t>* stream;
    size_t pos = 0;
    const ImplodeState* state = nullptr;
    bool padGiven = false;
    bool truncated = false;
    uint64_t produced = 0; // bytes the decoder has written
    uint64_t limit = 0;    // once padGiven: the bytes that the stream itself holds
    Output* out = nullptr;
    std::unique_ptr<uint8_t[]> buffer;
    size_t buffered = 0;
};

bool Flush(Expansion& e)
{
    bool ok = OutputWrite(*e.out, e.buffer.get(), e.buffered);
    e.buffered = 0;
    return ok;
}

uint32_t ExpandRead(uint8_t* buffer, uint32_t* size, void* user)
{
    Expansion* e = static_cast<Expansion*>(user);
    if (e->out->failed) return 0; // stops the decode
    size_t left = e->stream->size() - e->pos;
    if (left > 0)
    {
        size_t n = left < *size ? left : *size;
        std::memcpy(buffer, e->stream->data() + e->pos, n);
        e->pos += n;
        return static_cast<uint32_t>(n);
    }
    if (e->padGiven)
    {
        e->truncated = true;
        return 0;
    }
    // the output so far: what was written plus the current half of the
    // window up to the item in progress (none before the first item)
    e->padGiven = true;
    uint32_t pending = e->state->outPos > IMPLODE_BLOCK_SIZE ? e->state->outPos - IMPLODE_BLOCK_SIZE : 0;
    e->limit = e->produced + pending;
    buffer[0] = 0;
    return 1;
}

void ExpandWrite(uint8_t* buffer, uint32_t* count, void* user)
{
    Expansion* e = static_cast<Expansion*>(user);
    uint64_t keep = *count;
    if (e->padGiven) keep = e->produced >= e->limit ? 0 : std::min<uint64_t>(keep, e->limit - e->produced);
    e->produced += *count;
    if (e->out->fd < 0 && !e->out->failed) OutputOpen(*e->out);
    if (e->out->failed) return;
    for (size_t done = 0; done < keep;)
    {
        size_t n = std::min<size_t>(keep - done, kOutBuffer - e->buffered);
        std::memcpy(e->buffer.get() + e->buffered, buffer + done, n);
        e->buffered += n;
        done += n;
        if (e->buffered == kOutBuffer && !Flush(*e)) return;
    }
}

// Expands the stream into outPath; 0 on success, 1 on any failure (reported).
int Expand(const std::vector<uint8_t>& stream, const char* outPath)
{
    struct Free
    {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<ImplodeState, Free> state(
        static_cast<ImplodeState*>(std::calloc(1, sizeof(ImplodeState))));
    Output out;
    out.path = outPath;
    Expansion e;
    e.stream = &stream;
    e.state = state.get();
    e.out = &out;
    e.buffer.reset(new (std::nothrow) uint8_t[kOutBuffer]);
    if (!state || !e.buffer)
    {
        std::fprintf(stderr, "implode: out of memory\n");
        return 1;
    }
    // the output is opened with the first block, so that a refused stream
    // leaves whatever was there
    int result = ImplodeDecode(ExpandRead, ExpandWrite, state.get(), &e);
    switch (result)
    {
    case IMPLODE_OK:
        break;
    case IMPLODE_SHORT_INPUT:
        std::fprintf(stderr, "implode: stream too short: %zu bytes, a stream has at least 5\n",
                     stream.size());
        return 1;
    case IMPLODE_BAD_DICT:
        std::fprintf(stderr, "implode: bad dictionary-size byte 0x%02X (expected 4, 5 or 6)\n",
                     stream[1]);
        return 1;
    case IMPLODE_BAD_MODE:
        std::fprintf(stderr, "implode: bad literal-mode byte 0x%02X (expected 0 or 1)\n",
                     stream[0]);
        return 1;
    default:
        std::fprintf(stderr, "implode: decoder failed (%d)\n", result);
        return 1;
    }
    if (!out.failed) Flush(e);
    if (!OutputClose(out, true)) return 1;
    if (e.truncated)
    {
        std::fprintf(stderr, "implode: stream ends before its end code; %llu bytes decoded\n",
                     static_cast<unsigned long long>(e.limit));
        return 1;
    }
    return 0;
}

// Compresses with the given settings, or with --best with each of them,
// keeping the smallest stream (the first of equal ones, in the order below).
int Compress(const std::vector<uint8_t>& input, int literalMode, int dictSize, bool best,
             unsigned threads, std::vector<uint8_t>& output)
{
    struct Setting
    {
        int mode, dict;
    };
    const Setting all[] = {{0, 4096}, {0, 2048}, {0, 1024}, {1, 4096}, {1, 2048}, {1, 1024}};
    std::vector<Setting> settings;
    if (best)
        settings.assign(std::begin(all), std::end(all));
    else
        settings.push_back({literalMode, dictSize});
    std::vector<uint8_t> trial(ImplodePackBound(input.size()));
    size_t bestLength = 0;
    for (const Setting& s : settings)
    {
        size_t length = 0;
        int result = ImplodePackThreads(input.data(), input.size(), s.mode, s.dict, threads,
                                        trial.data(), trial.size(), &length);
        if (result != IMPLODEPACK_OK)
        {
            std::fprintf(stderr, "implode: %s\n",
                         result == IMPLODEPACK_TOO_LARGE ? "input too large (4 GiB or more)"
                                                         : "cannot compress: out of memory");
            return 1;
        }
        if (output.empty() || length < bestLength)
        {
            bestLength = length;
            output.assign(trial.begin(), trial.begin() + static_cast<long>(length));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that goes away is a write error (exit 1), not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    bool expand = false;
    bool best = false;
    int literalMode = 0;
    int dictSize = 4096;
    bool sizeGiven = false;
    unsigned threads = 0; // as ImplodePack chooses
    std::vector<const char*> files;
    bool options = true;
    for (int i = 1; i < argc; i++)
    {
        std::string arg = argv[i];
        if (options && arg == "--")
            options = false;
        else if (options && arg == "--help")
        {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        else if (options && arg == "-x")
            expand = true;
        else if (options && arg == "-a")
            literalMode = 1;
        else if (options && arg == "--best")
            best = true;
        else if (options && arg.rfind("-s", 0) == 0)
        {
            std::string value = arg.size() > 2 ? arg.substr(2) : "";
            if (value.empty())
            {
                if (i + 1 >= argc) return Usage("-s needs a dictionary size");
                value = argv[++i];
            }
            if (value != "1024" && value != "2048" && value != "4096")
                return Usage(("bad dictionary size '" + value + "' (1024, 2048 or 4096)").c_str());
            dictSize = std::atoi(value.c_str());
            sizeGiven = true;
        }
        else if (options && (arg == "--threads" || arg.rfind("--threads=", 0) == 0))
        {
            std::string value;
            if (arg == "--threads")
            {
                if (i + 1 >= argc) return Usage("--threads needs a number of threads");
                value = argv[++i];
            }
            else
                value = arg.substr(10);
            char* end = nullptr;
            errno = 0;
            unsigned long n = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || value[0] < '0' || value[0] > '9' || *end != 0 || errno != 0 ||
                n == 0 || n > 0xFFFFFFFFul)
                return Usage(("bad number of threads '" + value + "' (a whole number from 1)").c_str());
            threads = static_cast<unsigned>(n);
        }
        else if (options && arg.size() > 1 && arg[0] == '-')
            return Usage(("unknown option '" + arg + "'").c_str());
        else
            files.push_back(argv[i]);
    }
    if (files.size() > 2) return Usage("too many file names");
    if (expand && (literalMode || sizeGiven || best))
        return Usage("-a, -s and --best apply to compression; a stream's header names its own");
    if (expand && threads != 0) return Usage("--threads applies to compression");
    if (best && (literalMode || sizeGiven))
        return Usage("--best chooses the literal mode and the dictionary size itself");
    const char* inPath = files.size() > 0 && std::strcmp(files[0], "-") != 0 ? files[0] : nullptr;
    const char* outPath = files.size() > 1 && std::strcmp(files[1], "-") != 0 ? files[1] : nullptr;

    std::vector<uint8_t> input;
    if (!ReadAll(inPath, input)) return 1;
    if (expand) return Expand(input, outPath);

    std::vector<uint8_t> output;
    if (Compress(input, literalMode, dictSize, best, threads, output) != 0) return 1;
    return WriteAll(outPath, output) ? 0 : 1;
}
