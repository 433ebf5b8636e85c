// implode -- compress to or expand from the implode format
#include "implode.h"
#include "implodepack.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Command-line front end that holds the whole input and the whole result in memory. main reads the
// options, ReadAll loads the input, Expand or ImplodePack turns it into the output, and WriteAll
// stores it. The helpers print their own error message and report failure, which main turns into
// the exit status. While expanding, a Source record carries the read position and the output
// between the decoder's callbacks.
const char kUsage[] = "usage: implode [-x] [-a] [-s 1024|2048|4096] [INPUT [OUTPUT]]\n";

const char kHelp[] =
    "Compresses INPUT into one PKWARE DCL implode stream, or with -x expands one.\n"
    "\n"
    "  -x        expand INPUT instead of compressing it\n"
    "  -a        coded literals (the format's ASCII mode; default: raw literals)\n"
    "  -s SIZE   dictionary size, 1024, 2048 or 4096 bytes (default 4096)\n"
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
    "(raw literals, 4096-byte dictionary, the defaults).\n"
    "\n"
    "Exit status: 0 success; 1 a refused or unreadable stream, a stream that ends\n"
    "before its end code (its output is still written, as far as it goes), or an\n"
    "I/O error; 2 bad usage.\n";

// Returns the exit status for bad usage, so that main can end with a plain return Usage(...).
int Usage(const char* problem)
{
    std::fprintf(stderr, "implode: %s\n%sTry 'implode --help'.\n", problem, kUsage);
    return 2;
}

// A null path means standard input. The bytes are appended to data, which stays empty for an empty
// input.
bool ReadAll(const char* path, std::vector<uint8_t>& data)
{
    FILE* f = path ? std::fopen(path, "rb") : stdin;
    if (f == nullptr)
    {
        std::fprintf(stderr, "implode: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    // Saved before fclose, which may change errno.
    int err = errno;
    if (path) std::fclose(f);
    if (!ok)
        std::fprintf(stderr, "implode: cannot read %s: %s\n", path ? path : "standard input",
                     std::strerror(err));
    return ok;
}

// Writes all of data to an open descriptor.
bool WriteFd(int fd, const char* path, const std::vector<uint8_t>& data)
{
    size_t done = 0;
    // write may take fewer bytes than offered: if 65536 of 100000 go out, the next round offers
    // the remaining 34464. Empty data makes no call and succeeds.
    while (done < data.size())
    {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        // A signal that arrives before anything was written is no error, so the same bytes are
        // offered again.
        if (n < 0 && errno == EINTR) continue;
        // 0 counts as a failure too, since going on without progress could loop forever.
        if (n <= 0)
        {
            std::fprintf(stderr, "implode: cannot write %s: %s\n", path, std::strerror(errno));
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes data to path under a temporary name in the same folder, then
// renames it, so that a failed run leaves no partial file. What is not a
// plain file (a link, a pipe, a device) is written to where it leads
// instead: renaming over it would replace it.
bool WriteAll(const char* path, const std::vector<uint8_t>& data)
{
    if (path == nullptr)
    {
        // Without the flush, bytes could still sit in the stream's buffer and a late write error
        // would go unnoticed.
        if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() ||
            std::fflush(stdout) != 0)
        {
            std::fprintf(stderr, "implode: cannot write standard output: %s\n",
                         std::strerror(errno));
            return false;
        }
        return true;
    }
    struct stat existing;
    // lstat looks at a link itself, not at its target, so links take the branch below.
    bool exists = lstat(path, &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
    {
        // There is no O_CREAT, so a link that leads nowhere is an error here and creates nothing.
        int fd = open(path, O_WRONLY | O_TRUNC);
        if (fd < 0)
        {
            std::fprintf(stderr, "implode: cannot open %s: %s\n", path, std::strerror(errno));
            return false;
        }
        bool ok = WriteFd(fd, path, data);
        // close stands first so that it runs even when the write failed; its own failure counts as
        // well.
        return close(fd) == 0 && ok;
    }
    // The name starts with the full target path because rename works only within one file system.
    // mkstemp replaces the six X in place, so temp then holds the real name.
    std::string temp = std::string(path) + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
    {
        std::fprintf(stderr, "implode: cannot create %s: %s\n", path, std::strerror(errno));
        return false;
    }
    if (!WriteFd(fd, path, data))
    {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    // a replaced file keeps its permissions; a new one gets the usual ones,
    // not mkstemp's private ones
    mode_t mask = umask(0);
    // The mask can be read only by setting it, so the call above sets 0 and this one puts the old
    // value back at once.
    umask(mask);
    // With a mask of 022 a new file gets 0666 & ~022 = 0644, while an existing file of mode 0755
    // stays 0755. fchmod does not apply the mask itself, hence the explicit ~mask.
    fchmod(fd, exists ? (existing.st_mode & 07777) : (0666 & ~mask));
    // An error that shows up at close stops the rename, so the old file stays in place.
    if (close(fd) != 0 || std::rename(temp.c_str(), path) != 0)
    {
        std::fprintf(stderr, "implode: cannot write %s: %s\n", path, std::strerror(errno));
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Decoder input: the stream in pieces, then, when asked, sentinel bytes one
// at a time.  The decoder asks for input only when it needs more bits, and a
// stream with an end code needs at most one byte beyond it for the decoder's
// look-ahead; asking for a second byte means the stream ended too early.
struct Source
{
    // Borrowed: the vector must outlive the decoder call.
    const std::vector<uint8_t>* stream;
    size_t pos;
    int sentinels; // how many may be handed out
    int given;
    // Null throws the output away, for a run that just counts sentinels.
    std::vector<uint8_t>* out;
};

// Returns the number of bytes supplied, 0 at the end. A 10-byte stream read with *size = 4 gives
// 4, 4 and 2 bytes, and then sentinels if there are any left.
uint32_t SourceRead(uint8_t* buffer, uint32_t* size, void* user)
{
    Source* s = static_cast<Source*>(user);
    size_t left = s->stream->size() - s->pos;
    if (left > 0)
    {
        size_t n = left < *size ? left : *size;
        std::memcpy(buffer, s->stream->data() + s->pos, n);
        s->pos += n;
        return static_cast<uint32_t>(n);
    }
    if (s->given < s->sentinels)
    {
        // One byte per call, so that given shows how often the decoder asked for more after the
        // stream ran out.
        s->given++;
        buffer[0] = 0;
        return 1;
    }
    return 0;
}

void SourceWrite(uint8_t* buffer, uint32_t* count, void* user)
{
    Source* s = static_cast<Source*>(user);
    if (s->out) s->out->insert(s->out->end(), buffer, buffer + *count);
}

// Runs the decoder once over the stream with a fresh, zeroed record. It returns the decoder's
// result, or -1 if there is no memory for the record; Expand relies on decoder results not being
// negative.
int Decode(const std::vector<uint8_t>& stream, int sentinels, std::vector<uint8_t>* out, int* given)
{
    ImplodeState* state = static_cast<ImplodeState*>(std::calloc(1, sizeof(ImplodeState)));
    if (state == nullptr) return -1;
    Source source{&stream, 0, sentinels, 0, out};
    int result = ImplodeDecode(SourceRead, SourceWrite, state, &source);
    std::free(state);
    *given = source.given;
    return result;
}

// Decodes twice: the first run fills out from the real bytes alone, the second discards its output
// and counts sentinels. An early end is no failure here; it returns 0 with truncated set, and main
// decides what follows.
int Expand(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out, bool& truncated)
{
    int given = 0;
    int result = Decode(stream, 0, &out, &given);
    if (result == -1)
    {
        std::fprintf(stderr, "implode: out of memory\n");
        return 1;
    }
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
    // the same stream again, with two sentinel bytes behind it
    if (Decode(stream, 2, nullptr, &given) < 0)
    {
        std::fprintf(stderr, "implode: out of memory\n");
        return 1;
    }
    // A complete stream takes 0 or 1 sentinels, one that ends early takes both.
    truncated = given >= 2;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that goes away is a write error (exit 1), not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    bool expand = false;
    int literalMode = 0;
    int dictSize = 4096;
    bool sizeGiven = false;
    // Pointers into argv, which stay valid; arg is a new string in each round.
    std::vector<const char*> files;
    // Turned off by --, so that a file named -x can still be given after it.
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
        else if (options && arg.rfind("-s", 0) == 0)
        {
            // Accepts both forms: -s2048 yields "2048" here, while a bare -s takes the next
            // argument and moves i past it.
            std::string value = arg.size() > 2 ? arg.substr(2) : "";
            if (value.empty())
            {
                if (i + 1 >= argc) return Usage("-s needs a dictionary size");
                value = argv[++i];
            }
            // Comparing the text before converting it turns away values such as 04096 or 4096x, so
            // atoi sees nothing but the three valid sizes.
            if (value != "1024" && value != "2048" && value != "4096")
                return Usage(("bad dictionary size '" + value + "' (1024, 2048 or 4096)").c_str());
            dictSize = std::atoi(value.c_str());
            // dictSize alone cannot tell -s 4096 from the default, and -x must refuse the option
            // even then.
            sizeGiven = true;
        }
        else if (options && arg.size() > 1 && arg[0] == '-')
            return Usage(("unknown option '" + arg + "'").c_str());
        else
            files.push_back(argv[i]);
    }
    if (files.size() > 2) return Usage("too many file names");
    if (expand && (literalMode || sizeGiven))
        return Usage("-a and -s apply to compression; a stream's header names its own");
    // A null path stands for standard input here and standard output below. A lone - gets into
    // files because the option test asks for more than one character.
    const char* inPath = files.size() > 0 && std::strcmp(files[0], "-") != 0 ? files[0] : nullptr;
    const char* outPath = files.size() > 1 && std::strcmp(files[1], "-") != 0 ? files[1] : nullptr;

    std::vector<uint8_t> input;
    // The input is read completely before any output is opened, so both names may be the same
    // file.
    if (!ReadAll(inPath, input)) return 1;

    std::vector<uint8_t> output;
    if (expand)
    {
        bool truncated = false;
        if (Expand(input, output, truncated) != 0) return 1;
        // Written before truncated is looked at, so the decoded part is kept although the exit
        // status becomes 1.
        if (!WriteAll(outPath, output)) return 1;
        if (truncated)
        {
            std::fprintf(stderr, "implode: stream ends before its end code; %zu bytes decoded\n",
                         output.size());
            return 1;
        }
        return 0;
    }

    // ImplodePack refuses a buffer smaller than this bound; the resize after it cuts the vector
    // down to the bytes used.
    output.resize(ImplodePackBound(input.size()));
    size_t length = 0;
    int result = ImplodePack(input.data(), input.size(), literalMode, dictSize, output.data(),
                             output.size(), &length);
    // Mode, dictionary size and buffer room are already valid at this point, which leaves too
    // large an input or lack of memory as causes.
    if (result != IMPLODEPACK_OK)
    {
        std::fprintf(stderr, "implode: %s\n",
                     result == IMPLODEPACK_TOO_LARGE ? "input too large (4 GiB or more)"
                                                     : "cannot compress: out of memory");
        return 1;
    }
    output.resize(length);
    return WriteAll(outPath, output) ? 0 : 1;
}
