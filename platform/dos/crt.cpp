// The C runtime's streams on the machine: a real FILE* whose reads and
// writes go through the same open-file record as DosOpen's handles, so that
// paths, share modes, drive budgets and faults behave alike. Text mode turns
// CR LF into a newline on input and a newline into CR LF on output; a CR
// that no LF follows stays as it is.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdio.h>
#include <unistd.h>
#include <vector>

#include "dos_internal.h"
#include "dos_host.h"

namespace
{
// The cookie behind one FILE. Os2CrtFopen allocates it, the C library passes it to the four
// callbacks, and streamClose deletes it. prev and next belong to the openStreams list and change
// only under streamsLock.
struct Stream
{
    dos::OpenFile file;
    bool text = true;
    bool append = false;
    uint64_t pos = 0; // position in the host file's bytes
    Stream* prev = nullptr;
    Stream* next = nullptr;
};

// Every open stream, so that a stream a program never closes is still
// known (the C library flushes it at exit) rather than lost memory.
std::mutex streamsLock;
Stream* openStreams = nullptr;

void enlist(Stream* s)
{
    std::lock_guard<std::mutex> g(streamsLock);
    s->next = openStreams;
    if (openStreams)
        openStreams->prev = s;
    openStreams = s;
}

// A stream without a predecessor is either the list's head or not in the list at all, so the head
// is moved only when it really is this stream.
void unlist(Stream* s)
{
    std::lock_guard<std::mutex> g(streamsLock);
    if (s->prev)
        s->prev->next = s->next;
    else if (openStreams == s)
        openStreams = s->next;
    if (s->next)
        s->next->prev = s->prev;
}

// Reads at an explicit offset, so the descriptor's own position plays no part and the look-ahead
// in streamRead disturbs nothing. A read broken off by a signal is repeated.
ssize_t rawRead(Stream& s, char* buf, size_t size, uint64_t at)
{
    for (;;) {
        ssize_t n = pread(s.file.fd, buf, size, (off_t)at);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

// Reads at most size host bytes and folds CR LF within them. Folding only shrinks the data, so buf
// cannot overflow, and a non-empty block yields at least one byte, so 0 is returned only when the
// read itself gave 0, which the C library takes as end of file.
ssize_t streamRead(void* cookie, char* buf, size_t size)
{
    Stream& s = *(Stream*)cookie;
    if (!s.file.canRead) {
        errno = EBADF;
        return -1;
    }
    std::vector<char> raw(size);
    ssize_t n = rawRead(s, raw.data(), size, s.pos);
    if (n <= 0)
        return n;
    if (!s.text) {
        std::memcpy(buf, raw.data(), (size_t)n);
        s.pos += (uint64_t)n;
        return n;
    }
    size_t in = 0, out = 0;
    while (in < (size_t)n) {
        char c = raw[in];
        if (c != '\r') {
            buf[out++] = c;
            ++in;
            continue;
        }
        char next = 0;
        // A CR that ends the block needs the byte after it. With pos 100 and the CR at index 9,
        // that byte is read at offset 110. If it is an LF, in moves past the block, so the next
        // read does not deliver the newline again.
        bool haveNext = in + 1 < (size_t)n;
        if (haveNext)
            next = raw[in + 1];
        else
            haveNext = rawRead(s, &next, 1, s.pos + in + 1) == 1;
        if (haveNext && next == '\n') {
            buf[out++] = '\n';
            in += 2;
        } else {
            buf[out++] = '\r';
            ++in;
        }
    }
    // Advances by host bytes consumed, not by bytes delivered: "a", CR, LF moves pos by 3 and
    // returns 2.
    s.pos += in;
    return (ssize_t)out;
}

ssize_t streamWrite(void* cookie, const char* buf, size_t size)
{
    Stream& s = *(Stream*)cookie;
    // The end is looked up at each write, so an earlier seek does not change where appended data
    // goes.
    if (s.append)
        s.pos = dos::fileSize(s.file);
    const char* data = buf;
    size_t len = size;
    std::vector<char> cooked;
    if (s.text) {
        cooked.reserve(size + size / 8 + 1);
        for (size_t i = 0; i < size; ++i) {
            if (buf[i] == '\n')
                cooked.push_back('\r');
            cooked.push_back(buf[i]);
        }
        data = cooked.data();
        len = cooked.size();
    }
    size_t written = 0;
    APIRET rc = dos::writeAt(s.file, s.pos, data, len, &written);
    s.pos += written;
    // An error after part of the data went out is reported as a short count; -1 is kept for the
    // case where nothing was written.
    if (rc != NO_ERROR && written == 0) {
        errno = dos::errnoOf(rc);
        return -1;
    }
    if (!s.text || written == len)
        return (ssize_t)(rc == NO_ERROR ? size : written);
    // Count the caller's bytes whose translation went out whole.
    size_t taken = 0, outBytes = 0;
    // The C library counts its own bytes, not the translated ones. For "a\nb", four bytes go to
    // the file; if only two are written, the newline's pair is incomplete and the count is 1.
    while (taken < size) {
        size_t need = buf[taken] == '\n' ? 2 : 1;
        if (outBytes + need > written)
            break;
        outBytes += need;
        ++taken;
    }
    return (ssize_t)taken;
}

// Offsets count host bytes, so a CR LF is two even in text mode. A target past the end is
// accepted, a negative one leaves pos as it was, and *offset hands the new absolute position back
// to the C library.
int streamSeek(void* cookie, off64_t* offset, int whence)
{
    Stream& s = *(Stream*)cookie;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = (int64_t)s.pos;
    else if (whence == SEEK_END)
        base = (int64_t)dos::fileSize(s.file);
    else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    int64_t target = base + *offset;
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    s.pos = (uint64_t)target;
    *offset = target;
    return 0;
}

// Reached through fclose, or directly when fopencookie fails. The stream must leave the list
// before it is deleted, or its neighbours would point at freed memory.
int streamClose(void* cookie)
{
    Stream* s = (Stream*)cookie;
    dos::closeFile(&s->file);
    unlist(s);
    delete s;
    return 0;
}
} // namespace

FILE* Os2CrtFopen(const char* path, const char* mode)
{
    if (!path || !mode || !std::strchr("rwa", mode[0])) {
        errno = EINVAL;
        return nullptr;
    }
    bool plus = false, binary = false, text = false;
    // The letters after the first may come in any order, so "rb+" and "r+b" mean the same.
    for (const char* m = mode + 1; *m; ++m) {
        if (*m == '+')
            plus = true;
        else if (*m == 'b')
            binary = true;
        else if (*m == 't')
            text = true;
        else {
            errno = EINVAL;
            return nullptr;
        }
    }
    if (binary && text) {
        errno = EINVAL;
        return nullptr;
    }
    // Reading needs an existing file, "w" replaces or creates one, and "a" keeps what is there or
    // creates it.
    ULONG flags = 0, access = 0;
    switch (mode[0]) {
    case 'r':
        flags = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
        access = plus ? OPEN_ACCESS_READWRITE : OPEN_ACCESS_READONLY;
        break;
    case 'w':
        flags = OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
        access = plus ? OPEN_ACCESS_READWRITE : OPEN_ACCESS_WRITEONLY;
        break;
    default:
        flags = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
        access = plus ? OPEN_ACCESS_READWRITE : OPEN_ACCESS_WRITEONLY;
        break;
    }
    Stream* s = new Stream;
    s->text = !binary;
    s->append = mode[0] == 'a';
    APIRET rc = dos::openFile("fopen", path, 0, FILE_NORMAL, flags, access | OPEN_SHARE_DENYNONE, &s->file, nullptr);
    if (rc != NO_ERROR) {
        delete s;
        errno = dos::errnoOf(rc);
        return nullptr;
    }
    // Without a plus the second character is zero and ends the string early. Neither "b" nor "t"
    // is passed on, as the callbacks do the translation.
    char cookieMode[3] = {mode[0], (char)(plus ? '+' : 0), 0};
    cookie_io_functions_t io = {streamRead, streamWrite, streamSeek, streamClose};
    // Listed before the FILE exists, so that the failure path below can use streamClose, which
    // takes the stream off the list.
    enlist(s);
    FILE* fp = fopencookie(s, cookieMode, io);
    if (!fp) {
        // Closing may change errno, so the cause of the failure is kept across it.
        int err = errno;
        streamClose(s);
        errno = err;
    }
    return fp;
}

// The caller's buffer must hold the longest result: 33 bytes for radix 2, 12 for radix 10. A radix
// out of range gives an empty string, and a null buf is returned as it is.
char* Os2CrtItoa(int value, char* buf, int radix)
{
    if (!buf)
        return buf;
    if (radix < 2 || radix > 36) {
        buf[0] = 0;
        return buf;
    }
    char digits[40];
    int n = 0;
    bool negative = radix == 10 && value < 0;
    // Negated as unsigned because -2147483648 has no positive int; here it becomes 2147483648. In
    // radix 16, -1 stays 0xFFFFFFFF and prints as ffffffff.
    uint32_t v = negative ? 0u - (uint32_t)value : (uint32_t)value;
    // Runs at least once so that 0 gives "0". Digits come out lowest first and are copied
    // backwards below.
    do {
        uint32_t d = v % (uint32_t)radix;
        digits[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
        v /= (uint32_t)radix;
    } while (v);
    char* p = buf;
    if (negative)
        *p++ = '-';
    while (n)
        *p++ = digits[--n];
    *p = 0;
    return buf;
}

int Os2CrtAtoi(const char* text)
{
    if (!text)
        return 0;
    const unsigned char* p = (const unsigned char*)text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Unsigned, so a long number wraps and does not overflow a signed int: "4294967297" gives 1.
    uint32_t v = 0;
    while (*p >= '0' && *p <= '9')
        v = v * 10u + (uint32_t)(*p++ - '0');
    return (int)(negative ? 0u - v : v);
}
