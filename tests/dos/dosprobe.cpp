// A table-driven probe of the control-program calls: each line of standard
// input is one call with its arguments, each line of output its results.
// Outputs that a call must leave alone start as sentinels and print as
// "untouched" when they still hold them.
#define INCL_BASE
#define INCL_PM
#define INCL_WINWORKPLACE
#include <os2.h>
#define INCL_OS2MM
#include <os2me.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>



namespace
{
// Starting value for the plain outputs of a call. num() turns it back into the word "untouched",
// so a call that fails must leave its outputs holding exactly this.
constexpr ULONG kSentinel = 0xDEADBEEF;

// Records that the probe fills with 0xEF bytes before a call.
constexpr ULONG kFilled = 0xEFEFEFEF;

// Both markers need a test: a ULONG set before the call starts as kSentinel, while a field of a
// record filled with 0xEF bytes reads as 0xEFEFEFEF. Zero is an ordinary value and prints as "0".
std::string num(ULONG v)
{
    return v == kSentinel || v == kFilled ? std::string("untouched") : std::to_string(v);
}

// Keeps an answer on one line whatever bytes it holds, in a form that words() can read back. The
// bytes 41 0D 01 come out as "A\r\x01" with the quotes; a tab has no short form here and comes out
// as \x09.
std::string escape(std::string_view s)
{
    std::string out = "\"";
    // The loop variable must be unsigned: as a signed char, byte 0xE9 would be negative and print
    // as ffffffe9 instead of e9.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += (char)c;
    }
    return out + "\"";
}

// How the host maps the page at `p` ("rw-", "r--", ...), read from the
// process's own map: shows the access a block was given without faulting.
std::string hostAccess(const void* p)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    uintptr_t at = (uintptr_t)p;
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        char perms[5] = {};
        // A mapping's end address is not part of it: 10000-12000 covers 0x11fff but not 0x12000.
        // The permission field has four characters, such as "rw-p", which with the null just fill
        // perms; the fourth is dropped from the result.
        if (sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3 && at >= from && at < to)
            return std::string(perms, 3);
    }
    return "unmapped";
}

// Words of a command line; "..." holds blanks and the escapes of escape().
std::vector<std::string> words(const std::string& line)
{
    // Blanks separate words and add none themselves, so a blank line gives an empty list, which
    // callers must check before run(). A quoted "" does add a word, an empty one.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size())
            break;
        std::string w;
        // A quote counts only at the start of a word: a"b c" splits into a"b and c". Text right
        // after a closing quote begins a new word.
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                char c = line[i++];
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    if (e == 'r')
                        c = '\r';
                    else if (e == 'n')
                        c = '\n';
                    else if (e == 't')
                        c = '\t';
                    else if (e == 'x' && i + 1 < line.size()) {
                        // Takes exactly two hex digits, which the test above has made sure are
                        // there: \x0d becomes byte 13. Digits that are not hex make stoi throw.
                        c = (char)std::stoi(line.substr(i, 2), nullptr, 16);
                        i += 2;
                    } else
                        c = e;
                }
                w += c;
            }
            // Steps over the closing quote. If the line ended without one, i becomes size() + 1,
            // which the outer loop's test still treats as the end.
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ')
                w += line[i++];
        }
        out.push_back(w);
    }
    return out;
}

// Handles carried from one command to the next, so that a later command can write "$" for the
// latest one. They change only when a call succeeds, and closing a handle does not clear them.
ULONG lastFile = 0, lastModule = 0, lastHdir = 0, lastSem = 0;
// Counts the streams opened so far and doubles as the number of the newest, so the first is 1 and
// numbers are not reused after fclose.
int lastStream = 0;
// Open C streams by the number that "fopen" printed. The stream commands look up with operator[],
// so the number must belong to a stream still open; any other would add a null entry.
std::map<int, FILE*> streams;

// Reads a word as an unsigned number, or gives `last` for "$". Base 0 lets the prefix choose: "10"
// is 10, "0x10" is 16 and "010" is 8; "-1" wraps to the largest ULONG. An empty word makes stoul
// throw, which is why run() checks a.size() before reading an optional argument. Callers with no
// remembered handle pass 0.
ULONG number(const std::string& w, ULONG last)
{
    if (w == "$")
        return last;
    return (ULONG)std::stoul(w, nullptr, 0);
}

// Each flag has a fixed position, so results compare as text: archived plus read-only gives
// "-ar--", and no flags gives "-----".
std::string attrs(ULONG a)
{
    std::string s;
    s += a & FILE_DIRECTORY ? 'd' : '-';
    s += a & FILE_ARCHIVED ? 'a' : '-';
    s += a & FILE_READONLY ? 'r' : '-';
    s += a & FILE_HIDDEN ? 'h' : '-';
    s += a & FILE_SYSTEM ? 's' : '-';
    return s;
}

// Prints the entries of a find buffer and how many there were.
std::string entries(const char* buf, ULONG count)
{
    // Callers pass a count of 0 when the find failed, so a buffer the call may not have filled is
    // not walked.
    std::string out;
    const char* p = buf;
    for (ULONG i = 0; i < count; ++i) {
        FILEFINDBUF3 e;
        // Copied out because a record may start at an address not aligned for the struct. This
        // reads a full sizeof even when the name is short and the record smaller, so the buffer
        // needs spare room after its last record.
        std::memcpy(&e, p, sizeof e);
        out += " " + std::string(e.achName, e.cchName) + ":" + attrs(e.attrFile) + ":" + std::to_string(e.cbFile);
        // Offset 0 marks the last record; stopping here keeps a count that is too high from
        // reading the same record again.
        if (e.oNextEntryOffset == 0)
            break;
        p += e.oNextEntryOffset;
    }
    return out;
}

// Blocks of "hold", in the order they were had.
std::vector<PVOID>& held()
{
    // One list for the whole run, returned by reference so that "hold" and "release" change the
    // same one.
    static std::vector<PVOID> blocks;
    return blocks;
}

// Carries out one command and returns its answer without a newline. The list must hold at least
// the command word. Arguments that are not valid numbers throw, and nothing here catches that, so
// it ends the program.
std::string run(const std::vector<std::string>& a)
{
    const std::string& op = a[0];
    // Gives an empty string for a missing word. It returns a reference, so the empty string is
    // static and the pointers taken with c_str() stay good for the whole command.
    auto arg = [&](size_t i) -> const std::string& {
        static const std::string none;
        return i < a.size() ? a[i] : none;
    };
    std::ostringstream o;
    if (op == "open") {
        HFILE h = kSentinel;
        ULONG action = kSentinel;
        // The words come in a different order from the call's parameters: path, open flags, mode,
        // then optionally size and attributes.
        APIRET rc = DosOpen(arg(1).c_str(), &h, &action, a.size() > 4 ? number(arg(4), 0) : 0,
                            a.size() > 5 ? number(arg(5), 0) : FILE_NORMAL, number(arg(2), 0), number(arg(3), 0), nullptr);
        if (rc == NO_ERROR)
            lastFile = h;
        o << "rc=" << rc << " hfile=" << num(h) << " action=" << num(action);
    } else if (op == "touch") { // path: a new file with one byte in it
        HFILE h = kSentinel;
        ULONG action = 0, actual = 0;
        APIRET rc = DosOpen(arg(1).c_str(), &h, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                            OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr);
        o << "rc=" << rc;
        // Since C++17 the operands of << are evaluated left to right, so the write is done before
        // the close. Other commands that chain calls in one output line depend on the same order.
        if (rc == NO_ERROR)
            o << " write=" << DosWrite(h, (PVOID) "x", 1, &actual) << " close=" << DosClose(h);
    } else if (op == "close") {
        o << "rc=" << DosClose(number(arg(1), lastFile));
    } else if (op == "write") {
        ULONG actual = kSentinel;
        // The length is passed separately, so a word containing \x00 is written whole.
        APIRET rc = DosWrite(number(arg(1), lastFile), const_cast<char*>(arg(2).data()), (ULONG)arg(2).size(), &actual);
        o << "rc=" << rc << " actual=" << num(actual);
    } else if (op == "writen") { // handle, byte count: writes that many 'x'
        std::string data(number(arg(2), 0), 'x');
        ULONG actual = kSentinel;
        APIRET rc = DosWrite(number(arg(1), lastFile), data.data(), (ULONG)data.size(), &actual);
        o << "rc=" << rc << " actual=" << num(actual);
    } else if (op == "read") {
        std::string buf(number(arg(2), 0), '\0');
        ULONG actual = kSentinel;
        APIRET rc = DosRead(number(arg(1), lastFile), buf.data(), (ULONG)buf.size(), &actual);
        o << "rc=" << rc << " actual=" << num(actual);
        // Only the bytes the call reported are shown: asking for 100 from a 3-byte file prints
        // three, and at the end of the file the data is "".
        if (rc == NO_ERROR)
            o << " data=" << escape(buf.substr(0, actual));
    } else if (op == "seek") {
        ULONG pos = kSentinel;
        // The offset is signed and plain decimal, so "-5" moves back; unlike number(), it takes
        // neither "$" nor a hex prefix.
        APIRET rc = DosSetFilePtr(number(arg(1), lastFile), (LONG)std::stol(arg(2)), number(arg(3), 0), &pos);
        o << "rc=" << rc << " pos=" << num(pos);
    } else if (op == "setsize") {
        o << "rc=" << DosSetFileSize(number(arg(1), lastFile), number(arg(2), 0));
    } else if (op == "delete") {
        o << "rc=" << DosDelete(arg(1).c_str());
    } else if (op == "move") {
        o << "rc=" << DosMove(arg(1).c_str(), arg(2).c_str());
    } else if (op == "copy") {
        o << "rc=" << DosCopy(arg(1).c_str(), arg(2).c_str(), number(arg(3), 0));
    } else if (op == "find") { // pattern attr count [hdir ("new" for HDIR_CREATE)] [buffer size]
        HDIR h = a.size() > 4 && arg(4) != "new" ? number(arg(4), lastHdir) : (HDIR)HDIR_CREATE;
        // Goes in as the number of entries wanted and comes back as the number found, so if the
        // call leaves it alone the answer shows the request, not "untouched".
        ULONG count = number(arg(3), 0);
        ULONG cb = a.size() > 5 ? number(arg(5), 0) : 4096;
        // Room past the buffer given, so that a record read or an overrun shows.
        std::vector<char> buf(cb + sizeof(FILEFINDBUF3), '\x55');
        APIRET rc = DosFindFirst(arg(1).c_str(), &h, number(arg(2), 0), buf.data(), cb, &count, FIL_STANDARD);
        if (rc == NO_ERROR)
            lastHdir = h;
        // buf[cb] is the first byte past the size the call was told. It exists even when cb is 0,
        // and if it no longer holds 0x55 the call wrote too far.
        o << "rc=" << rc << " count=" << num(count) << entries(buf.data(), rc ? 0 : count)
          << (buf[cb] == '\x55' ? "" : " overrun");
    } else if (op == "findnext") {
        ULONG count = number(arg(2), 0);
        std::vector<char> buf(4096, '\x55');
        APIRET rc = DosFindNext(number(arg(1), lastHdir), buf.data(), (ULONG)buf.size(), &count);
        o << "rc=" << rc << " count=" << num(count) << entries(buf.data(), rc ? 0 : count);
    } else if (op == "findclose") {
        o << "rc=" << DosFindClose(number(arg(1), lastHdir));
    } else if (op == "findall") { // pattern attr: every match, one at a time, HDIR_SYSTEM
        HDIR h = HDIR_SYSTEM;
        ULONG count = 1;
        FILEFINDBUF3 buf;
        APIRET rc = DosFindFirst(arg(1).c_str(), &h, number(arg(2), 0), &buf, sizeof buf, &count, FIL_STANDARD);
        o << "rc=" << rc;
        while (rc == NO_ERROR) {
            o << " " << std::string(buf.achName, buf.cchName) << ":" << attrs(buf.attrFile);
            // The call overwrites count with the number found, so it must be set to 1 again before
            // each round.
            count = 1;
            rc = DosFindNext(h, &buf, sizeof buf, &count);
        }
        // Shows the code that stopped the loop. When the very first find fails, it equals the "rc"
        // already printed.
        o << " end=" << rc;
        DosFindClose(h);
    } else if (op == "pathinfo") { // path [buffer size]
        FILESTATUS3 fs;
        // Filled as bytes because the record has several fields; each one the call leaves alone
        // then reads as 0xEFEFEFEF.
        std::memset(&fs, 0xEF, sizeof fs);
        APIRET rc = DosQueryPathInfo(arg(1).c_str(), FIL_STANDARD, &fs, a.size() > 2 ? number(arg(2), 0) : sizeof fs);
        o << "rc=" << rc << " size=" << num(fs.cbFile) << " attr=" << (fs.attrFile == 0xEFEFEFEF ? "untouched" : attrs(fs.attrFile));
    } else if (op == "fullname") {
        char buf[CCHMAXPATH] = "untouched";
        APIRET rc = DosQueryPathInfo(arg(1).c_str(), FIL_QUERYFULLNAME, buf, sizeof buf);
        o << "rc=" << rc << " name=" << escape(buf);
    } else if (op == "mkdir") {
        o << "rc=" << DosCreateDir(arg(1).c_str(), nullptr);
    } else if (op == "rmdir") {
        o << "rc=" << DosDeleteDir(arg(1).c_str());
    } else if (op == "cd") {
        o << "rc=" << DosSetCurrentDir(arg(1).c_str());
    } else if (op == "pwd") { // disk [buffer size]
        ULONG cb = a.size() > 2 ? number(arg(2), 0) : 256;
        std::vector<BYTE> buf(cb + 1, 0);
        const char* mark = "untouched";
        // The buffer has one byte more than the call is told of. With cb = 4, five bytes "untou"
        // are copied and the last is then set to null, so an untouched buffer prints as "unto".
        // This must happen before the call, which may change cb.
        std::memcpy(buf.data(), mark, std::min<size_t>(cb + 1, strlen(mark) + 1));
        buf[cb] = 0;
        APIRET rc = DosQueryCurrentDir(number(arg(1), 0), buf.data(), &cb);
        o << "rc=" << rc << " dir=" << escape((const char*)buf.data()) << " cb=" << num(cb);
    } else if (op == "disk") {
        ULONG disk = kSentinel, map = kSentinel;
        APIRET rc = DosQueryCurrentDisk(&disk, &map);
        char hex[16];
        // Shown in hex because each bit is a drive, beginning with A at bit 0: 0x5 means A and C.
        snprintf(hex, sizeof hex, "0x%x", map);
        o << "rc=" << rc << " disk=" << num(disk) << " map=" << (map == kSentinel ? "untouched" : hex);
    } else if (op == "setdisk") {
        o << "rc=" << DosSetDefaultDisk(number(arg(1), 0));
    } else if (op == "fsinfo") { // disk [buffer size] [level]
        FSALLOCATE fa;
        std::memset(&fa, 0xEF, sizeof fa);
        APIRET rc = DosQueryFSInfo(number(arg(1), 0), a.size() > 3 ? number(arg(3), 0) : FSIL_ALLOC, &fa,
                                   a.size() > 2 ? number(arg(2), 0) : sizeof fa);
        o << "rc=" << rc;
        // The cast makes the products 64-bit. 8 sectors of 512 bytes times 2,000,000 units is
        // 8,192,000,000, which would wrap in 32 bits. On failure a single field is printed, to
        // show whether the record was written.
        if (rc == NO_ERROR)
            o << " spu=" << fa.cSectorUnit << " units=" << fa.cUnit << " avail=" << fa.cUnitAvail
              << " bps=" << fa.cbSector
              << " free=" << (uint64_t)fa.cSectorUnit * fa.cUnitAvail * fa.cbSector
              << " total=" << (uint64_t)fa.cSectorUnit * fa.cUnit * fa.cbSector;
        else
            o << " avail=" << num(fa.cUnitAvail);
    } else if (op == "harderr") {
        o << "rc=" << DosError(number(arg(1), 0));
    } else if (op == "env") {
        char untouched[] = "untouched";
        // The call gives back a pointer and not a copy, so value starts at a local text that shows
        // when it was not changed.
        PSZ value = untouched;
        APIRET rc = DosScanEnv(arg(1).c_str(), &value);
        o << "rc=" << rc << " value=" << escape(value);
    } else if (op == "sleep") {
        ULONG before = 0, after = 0;
        DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &before, sizeof before);
        APIRET rc = DosSleep(number(arg(1), 0));
        DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &after, sizeof after);
        // The unsigned difference stays right when the millisecond counter wraps between the two
        // readings: from 0xFFFFFFF0 to 0x10 is 32.
        o << "rc=" << rc << " slept=" << (after - before >= number(arg(1), 0) ? "enough" : "short");
    } else if (op == "alloc") { // size flags
        PVOID p = (PVOID)(uintptr_t)kSentinel;
        ULONG size = number(arg(1), 0);
        APIRET rc = DosAllocMem(&p, size, number(arg(2), 0));
        o << "rc=" << rc;
        if (rc == NO_ERROR) {
            // Reads and then writes every byte, so the flags must commit the pages and allow both;
            // "alloc-look" is for blocks where they do not.
            bool zero = true;
            const unsigned char* b = (const unsigned char*)p;
            for (ULONG i = 0; i < size; ++i)
                zero = zero && b[i] == 0;
            std::memset(p, 0xA5, size);
            // The order matters: the first DosFreeMem gives the block back, and the second shows
            // what freeing the same address again returns.
            o << " zero=" << zero << " free=" << DosFreeMem(p) << " again=" << DosFreeMem(p);
        } else {
            o << " pointer=" << ((uintptr_t)p == kSentinel ? "untouched" : "changed");
        }
    } else if (op == "alloc-look") { // size flags: zeros and access as the host maps them, nothing written
        PVOID p = 0;
        ULONG size = number(arg(1), 0);
        APIRET rc = DosAllocMem(&p, size, number(arg(2), 0));
        o << "rc=" << rc;
        if (rc == NO_ERROR) {
            if (number(arg(2), 0) & PAG_COMMIT) { // reserved pages cannot be read
                bool zero = true;
                const unsigned char* b = (const unsigned char*)p;
                for (ULONG i = 0; i < size; ++i)
                    zero = zero && b[i] == 0;
                o << " zero=" << zero;
            }
            // The access must be looked up before the block is freed, while its mapping still
            // exists.
            o << " access=" << hostAccess(p) << " free=" << DosFreeMem(p);
        }
    } else if (op == "semcreate") { // name ("-": none) attributes state
        HEV hev = kSentinel;
        APIRET rc = DosCreateEventSem(arg(1) == "-" ? nullptr : arg(1).c_str(), &hev, number(arg(2), 0),
                                      number(arg(3), 0));
        if (rc == NO_ERROR)
            lastSem = hev;
        o << "rc=" << rc;
    } else if (op == "sempost") {
        o << "rc=" << DosPostEventSem(number(arg(1), lastSem));
    } else if (op == "semclose") {
        o << "rc=" << DosCloseEventSem(number(arg(1), lastSem));
    } else if (op == "semwait") { // handle timeout: the result, and whether the whole timeout passed
        // A timeout of 0 always answers "all", since no time at all is already enough. An event
        // posted early in a long wait gives "less".
        ULONG timeout = number(arg(2), 0), before = 0, after = 0;
        DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &before, sizeof before);
        APIRET rc = DosWaitEventSem(number(arg(1), lastSem), timeout);
        DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &after, sizeof after);
        o << "rc=" << rc << " waited=" << (after - before >= timeout ? "all" : "less");
    } else if (op == "hold") { // size flags: the block is kept until "release"
        PVOID p = 0;
        APIRET rc = DosAllocMem(&p, number(arg(1), 0), number(arg(2), 0));
        if (rc == NO_ERROR)
            held().push_back(p);
        o << "rc=" << rc;
    } else if (op == "release") { // the block held last
        // 999 is the probe's own answer for an empty list, with no call made. The newest block
        // goes first, and it leaves the list even if DosFreeMem reports an error.
        o << "rc=" << (held().empty() ? 999 : DosFreeMem(held().back()));
        if (!held().empty())
            held().pop_back();
    } else if (op == "freemem-stray") {
        // A stack address, which DosAllocMem never handed out.
        int local = 0;
        o << "rc=" << DosFreeMem(&local);
    } else if (op == "fopen") {
        FILE* f = fopen(arg(1).c_str(), arg(2).c_str());
        if (f) {
            streams[++lastStream] = f;
            o << "stream=" << lastStream;
        } else
            o << "stream=null errno=" << errno;
    } else if (op == "fputs") {
        // Success is only promised to be non-negative, so it is reduced to 0 or -1 to keep the
        // answer the same everywhere.
        o << "rc=" << (fputs(arg(2).c_str(), streams[(int)number(arg(1), lastStream)]) >= 0 ? 0 : -1);
    } else if (op == "fprintf") {
        // The answer is the number of characters written: 7 and ab make "7 ab" and a newline, so
        // 5.
        o << "rc=" << fprintf(streams[(int)number(arg(1), lastStream)], "%d %s\n", atoi(arg(2).c_str()), arg(3).c_str());
    } else if (op == "fgets") {
        char buf[512];
        // Counts the closing null, so 4 reads at most three characters, and it must not exceed the
        // 512 bytes of buf.
        int n = (int)number(arg(2), 0);
        char* r = fgets(buf, n, streams[(int)number(arg(1), lastStream)]);
        o << "text=" << (r ? escape(buf) : std::string("null"));
    } else if (op == "fread") {
        std::string buf(number(arg(2), 0), '\0');
        // An item size of 1 makes the result a byte count, so a short read still shows what
        // arrived.
        size_t n = fread(buf.data(), 1, buf.size(), streams[(int)number(arg(1), lastStream)]);
        o << "data=" << escape(buf.substr(0, n));
    } else if (op == "fflush") {
        o << "rc=" << fflush(streams[(int)number(arg(1), lastStream)]);
    } else if (op == "ferror") {
        o << "error=" << (ferror(streams[(int)number(arg(1), lastStream)]) ? 1 : 0);
    } else if (op == "fclose") {
        int k = (int)number(arg(1), lastStream);
        o << "rc=" << fclose(streams[k]);
        streams.erase(k);
    } else if (op == "itoa") {
        char buf[40];
        // Filled with Z so that a missing terminating null would show in the text. Base 2 needs up
        // to 33 bytes for a 32-bit int, which fits in 40.
        std::memset(buf, 'Z', sizeof buf);
        o << "text=" << escape(itoa((int)std::stol(arg(1), nullptr, 0), buf, std::stoi(arg(2))));
    } else if (op == "atoi") {
        o << "value=" << atoi(arg(1).c_str());
    } else if (op == "load") { // name [buffer size]
        char fail[100];
        std::strcpy(fail, "untouched");
        HMODULE h = kSentinel;
        // The size the call is told, not that of the array, so that short buffers can be tried; it
        // must stay within 100.
        ULONG cb = a.size() > 2 ? number(arg(2), 0) : sizeof fail;
        APIRET rc = DosLoadModule(fail, cb, arg(1).c_str(), &h);
        if (rc == NO_ERROR)
            lastModule = h;
        o << "rc=" << rc << " hmod=" << (h == kSentinel ? "untouched" : "set") << " fail=" << escape(fail);
    } else if (op == "freemod") {
        o << "rc=" << DosFreeModule(number(arg(1), lastModule));
    } else if (op == "call") { // module procname: calls int (void)
        PFN fn = (PFN)(uintptr_t)kSentinel;
        // Ordinal 0 makes the lookup go by name. The function is called only if it was found, and
        // must take no arguments.
        APIRET rc = DosQueryProcAddr(number(arg(1), lastModule), 0, arg(2).c_str(), &fn);
        o << "rc=" << rc;
        if (rc == NO_ERROR)
            o << " result=" << fn();
        else
            o << " pfn=" << ((uintptr_t)fn == kSentinel ? "untouched" : "changed");
    } else if (op == "modhandle") {
        HMODULE h = kSentinel;
        APIRET rc = DosQueryModuleHandle(arg(1).c_str(), &h);
        if (rc == NO_ERROR)
            lastModule = h;
        o << "rc=" << rc << " hmod=" << (h == kSentinel ? "untouched" : "set");
    } else if (op == "modname") { // handle [buffer size]
        char buf[300];
        std::strcpy(buf, "untouched");
        // May be set lower to try a short buffer, but not above the 300 bytes of buf.
        ULONG cb = a.size() > 2 ? number(arg(2), 0) : 261;
        APIRET rc = DosQueryModuleName(number(arg(1), lastModule), cb, buf);
        o << "rc=" << rc << " name=" << escape(buf);
    } else if (op == "pipe") {
        HFILE r = kSentinel, w = kSentinel;
        // Neither end becomes lastFile, so later commands must use the printed numbers instead of
        // "$".
        APIRET rc = DosCreatePipe(&r, &w, 64);
        o << "rc=" << rc << " read=" << num(r) << " write=" << num(w);
    } else if (op == "fhstate") {
        ULONG mode = kSentinel;
        APIRET rc = DosQueryFHState(number(arg(1), lastFile), &mode);
        char hex[16];
        snprintf(hex, sizeof hex, "0x%x", mode);
        o << "rc=" << rc << " mode=" << (mode == kSentinel ? "untouched" : hex);
    } else if (op == "setfhstate") {
        o << "rc=" << DosSetFHState(number(arg(1), lastFile), number(arg(2), 0));
    } else if (op == "htype") {
        ULONG type = kSentinel, attr = kSentinel;
        APIRET rc = DosQueryHType(number(arg(1), lastFile), &type, &attr);
        o << "rc=" << rc << " type=" << num(type) << " attr=" << num(attr);
    } else if (op == "exec") { // program inputs: DosExecPgm, waiting for the child
        // DosExecPgm reads its arguments as program name, null, argument text and two nulls, with
        // no length given. For A.EXE and "x y" the block is A.EXE, null, x y, null, null.
        std::string block = arg(1) + '\0' + arg(2) + '\0' + '\0';
        char fail[100] = "untouched";
        RESULTCODES res = {kSentinel, kSentinel};
        // EXEC_SYNC returns after the child has ended, so res then holds how it ended and its exit
        // code.
        APIRET rc = DosExecPgm(fail, sizeof fail, EXEC_SYNC, block.c_str(), nullptr, &res, arg(1).c_str());
        o << "rc=" << rc << " how=" << num(res.codeTerminate) << " code=" << num(res.codeResult);
    } else if (op == "start") { // program inputs [type] [related] [title] [length] [inherit]
        STARTDATA sd;
        // Fields not set below must be zero, so that the call sees them as not given.
        std::memset(&sd, 0, sizeof sd);
        // Length tells the call how much of the record to use, so a smaller value tries the
        // shorter forms.
        sd.Length = a.size() > 6 ? (USHORT)number(arg(6), 0) : 60;
        sd.Related = a.size() > 4 ? (USHORT)number(arg(4), 0) : SSF_RELATED_INDEPENDENT;
        sd.PgmTitle = a.size() > 5 ? (PSZ)arg(5).c_str() : (PSZ) "PROBE";
        sd.PgmName = (PSZ)arg(1).c_str();
        sd.PgmInputs = (PBYTE)arg(2).c_str();
        sd.SessionType = a.size() > 3 ? (USHORT)number(arg(3), 0) : SSF_TYPE_PM;
        sd.InheritOpt = a.size() > 7 ? (USHORT)number(arg(7), 0) : SSF_INHERTOPT_SHELL;
        ULONG sid = kSentinel;
        PID pid = kSentinel;
        // Does not wait for the new program to finish; "waitfile" on a file that it writes can do
        // that.
        APIRET rc = DosStartSession(&sd, &sid, &pid);
        o << "rc=" << rc << " sid=" << (sid == kSentinel ? "untouched" : "set")
          << " pid=" << (pid == kSentinel ? "untouched" : "set");
    } else if (op == "res") { // type id
        PVOID p = (PVOID)(uintptr_t)kSentinel;
        ULONG size = kSentinel;
        APIRET rc = DosGetResource(0, number(arg(1), 0), number(arg(2), 0), &p);
        APIRET rs = DosQueryResourceSize(0, number(arg(1), 0), number(arg(2), 0), &size);
        o << "rc=" << rc << " sizerc=" << rs << " size=" << num(size);
        // Resource data carries no terminating null, so its length comes from the size query. The
        // data is copied into the answer before the block is freed.
        if (rc == NO_ERROR)
            o << " data=" << escape(std::string((const char*)p, size)) << " free=" << DosFreeResource(p)
              << " again=" << DosFreeResource(p);
        else
            o << " pointer=" << ((uintptr_t)p == kSentinel ? "untouched" : "changed");
    } else if (op == "waitfile") { // path [real ms]: until the file exists
        FILESTATUS3 fs;
        ULONG ms = a.size() > 2 ? number(arg(2), 0) : 10000;
        APIRET rc = 1;
        // Counts the sleeps and not the clock, so the real wait can be longer. With ms = 0 there
        // is one look, and with 25 there are three, at 0, 10 and 20.
        for (ULONG waited = 0; waited <= ms; waited += 10) {
            if ((rc = DosQueryPathInfo(arg(1).c_str(), FIL_STANDARD, &fs, sizeof fs)) == NO_ERROR)
                break;
            DosSleep(10);
        }
        o << (rc == NO_ERROR ? "rc=0" : "rc=timeout");
    } else if (op == "bump") { // path count: the number in the file goes up by one, that many times, each
                               // time with the file held alone (retried while another holds it)
        ULONG n = number(arg(2), 0), done = 0;
        APIRET rc = NO_ERROR;
        for (; done < n; ++done) {
            HFILE h = 0;
            ULONG action = 0;
            // Opening with deny-read-write makes the read, add and write one step for other
            // processes: two probes bumping 0 by 100 each leave 200. Only a sharing violation is
            // retried; any other error ends the command.
            while ((rc = DosOpen(arg(1).c_str(), &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                                 OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, nullptr)) == ERROR_SHARING_VIOLATION)
                DosSleep(1);
            if (rc != NO_ERROR)
                break;
            char text[32] = {0};
            ULONG got = 0, pos = 0, put = 0;
            // Reads one byte less than the zeroed buffer, so the text stays null-terminated. An
            // empty file counts as 0 and becomes 1.
            DosRead(h, text, sizeof text - 1, &got);
            std::string next = std::to_string(std::atol(text) + 1);
            // The read moved the file pointer, so it goes back to write over the old number. The
            // file is not cut, which suits a number that is not negative: its successor is never
            // shorter, as with 99 and 100.
            DosSetFilePtr(h, 0, FILE_BEGIN, &pos);
            DosWrite(h, next.data(), (ULONG)next.size(), &put);
            DosClose(h);
        }
        o << "rc=" << rc << " done=" << done;
    } else if (op == "cmdline") {
        PPIB pib = nullptr;
        DosGetInfoBlocks(nullptr, &pib);
        // The command line block is the program name, a null and then the arguments, so this skips
        // the name to reach them.
        o << "cmdline=" << escape(pib->pib_pchcmd + std::strlen(pib->pib_pchcmd) + 1);
    } else {
        o << "unknown " << op;
    }
    return o.str();
}
} // namespace

// Started with two OS/2 paths (as a session), the probe reads its commands
// from the first file and writes its answers to the second, which appears
// whole once every command has run.
int main(int argc, char** argv)
{
    if (argc >= 3) {
        FILE* in = fopen(argv[1], "r");
        if (!in)
            return 2;
        // Answers are gathered in memory and the output file is made only after the last command,
        // so a run that ends early leaves none.
        std::string answers;
        char buf[1024];
        // A line with its newline must fit in 1023 characters; the rest of a longer one would be
        // taken as another command.
        while (fgets(buf, sizeof buf, in)) {
            std::string line(buf);
            while (!line.empty() && line.back() == '\n')
                line.pop_back();
            std::vector<std::string> a = words(line);
            if (!a.empty())
                answers += run(a) + "\n";
        }
        fclose(in);
        // Written under a temporary name and closed before the move, so whoever waits for argv[2]
        // never finds it half written. The exit codes tell the failures apart: 2 for the input, 3
        // for the temporary file and 4 for the move.
        std::string tmp = std::string(argv[2]) + ".TMP";
        FILE* out = fopen(tmp.c_str(), "w");
        if (!out)
            return 3;
        fputs(answers.c_str(), out);
        fclose(out);
        return DosMove(tmp.c_str(), argv[2]) == NO_ERROR ? 0 : 4;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> a = words(line);
        if (a.empty())
            continue;
        // endl flushes after each answer, so a program driving the probe through pipes can read it
        // before sending the next command.
        std::cout << run(a) << std::endl;
    }
    return 0;
}
