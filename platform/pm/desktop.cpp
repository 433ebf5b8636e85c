// The desktop shared by every PM process of a machine run. Each process with
// a message queue listens on a Unix-domain socket of its own (abstract name,
// so long state folders do no harm) and announces itself with a file
// <run state>/desktop/<pid> that holds that name. A broadcast to the desktop
// reaches this process's top-level windows directly and every other
// process through its socket.
//
// Exchange on one connection: request (msg, mp1, mp2, flags: 4 x 8 bytes),
// the receiver answers 'T' when it takes the request on its PM thread and
// then a 4-byte count of the windows that got it, once their window
// procedures have returned. A receiver that does not take the request within
// a few seconds, or that dies, is skipped; one whose announcement lists no
// window the broadcast reaches is not asked.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "display.h"
#include "pm_internal.h"

namespace pm
{
namespace
{
int listenFd = -1;
std::string announceFile;
int lastShape = -1; // what the announcement says now; -1: not written

// How long a receiver may take to notice a request (real time), and how
// long it may take to handle it: beyond any wait a window procedure makes on
// the machine clock (the logo waits up to 30 s of machine time).
constexpr int kTakeMs = 3000;
int handleBoundMs() { return (int)os2host::realMsOf(45000) + 5000; }

std::string desktopDir() { return os2host::runStateDir() + "/desktop"; }

std::string socketName(int pid)
{
    // The run's state folder names the run; its hash keeps the name short.
    // The hash is the same in every process of the run, 32-bit (the LX
    // loader's) and 64-bit alike: FNV-1a over 64 bits.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : os2host::runStateDir())
        h = (h ^ c) * 1099511628211ull;
    char buf[80];
    snprintf(buf, sizeof buf, "qm-pm-%016llx-%d", (unsigned long long)h, pid);
    return buf;
}

bool addressOf(const std::string& name, sockaddr_un* a, socklen_t* len)
{
    memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof a->sun_path)
        return false;
    memcpy(a->sun_path + 1, name.data(), name.size()); // leading zero: abstract
    *len = (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

bool waitFd(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    for (;;)
    {
        int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0 && (p.revents & events);
    }
}

bool readAll(int fd, void* buf, size_t n, int ms)
{
    char* at = (char*)buf;
    while (n > 0)
    {
        if (!waitFd(fd, POLLIN, ms))
            return false;
        ssize_t r = ::read(fd, at, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        at += r;
        n -= (size_t)r;
    }
    return true;
}

bool writeAll(int fd, const void* buf, size_t n)
{
    const char* at = (const char*)buf;
    while (n > 0)
    {
        ssize_t r = ::send(fd, at, n, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        at += r;
        n -= (size_t)r;
    }
    return true;
}

struct Request
{
    uint64_t msg, mp1, mp2, flags;
};

// Sends to one other process; returns the windows reached there (0 when
// skipped).
int sendTo(int pid, const Request& rq)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // A receiver whose backlog is full makes connect wait: not for long.
    timeval tv{kTakeMs / 1000, (kTakeMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_un a;
    socklen_t len;
    int reached = 0;
    if (addressOf(socketName(pid), &a, &len) && ::connect(fd, (sockaddr*)&a, len) == 0 &&
        writeAll(fd, &rq, sizeof rq))
    {
        char taken = 0;
        uint32_t count = 0;
        if (readAll(fd, &taken, 1, kTakeMs) && taken == 'T' &&
            readAll(fd, &count, sizeof count, handleBoundMs()))
            reached = (int)count;
    }
    else if (errno == ECONNREFUSED)
        ::unlink((desktopDir() + "/" + std::to_string(pid)).c_str()); // its process is gone
    ::close(fd);
    return reached;
}

// The announcement says whether this process has top-level windows, and
// frames among them (1 or 0 each): a process with none is not asked, so a
// PM process that does not read its queue (and has no windows) holds no
// broadcast up.
void writeAnnouncement()
{
    if (listenFd < 0)
        return;
    int frames = 0, tops = 0;
    for (HWND h : topLevelWindows())
        if (Window* w = find(h); w && !w->destroying)
        {
            tops++;
            frames += isFrame(w) ? 1 : 0;
        }
    // Senders only ask whether there are any: rewrite when that changes.
    int shape = (frames > 0 ? 1 : 0) | (tops > 0 ? 2 : 0);
    if (shape == lastShape)
        return;
    lastShape = shape;
    std::string text = os2host::moduleName() + "\n" + std::to_string(frames > 0 ? 1 : 0) + " " +
                       std::to_string(tops > 0 ? 1 : 0) + "\n";
    std::string tmp = announceFile + ".new";
    int af = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (af < 0)
        return;
    bool ok = ::write(af, text.data(), text.size()) == (ssize_t)text.size();
    ::close(af);
    if (ok)
        ::rename(tmp.c_str(), announceFile.c_str());
    else
        ::unlink(tmp.c_str());
}

// Whether a process's announcement lists windows that the broadcast reaches.
bool hasTargets(int pid, ULONG rgf)
{
    std::string text;
    int fd = ::open((desktopDir() + "/" + std::to_string(pid)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[256];
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0)
        return false;
    text.assign(buf, (size_t)n);
    size_t nl = text.find('\n');
    int frames = 0, tops = 0;
    if (nl == std::string::npos || sscanf(text.c_str() + nl + 1, "%d %d", &frames, &tops) != 2)
        return true; // unreadable: ask rather than miss it
    return (rgf & BMSG_FRAMEONLY) ? frames > 0 : tops > 0;
}

} // namespace

void desktopWindowsChanged() { writeAnnouncement(); }

void desktopJoin()
{
    if (listenFd >= 0)
        return;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    sockaddr_un a;
    socklen_t len;
    if (!addressOf(socketName(::getpid()), &a, &len) || ::bind(fd, (sockaddr*)&a, len) != 0 ||
        ::listen(fd, 16) != 0)
    {
        ::close(fd);
        return;
    }
    listenFd = fd;
    ::mkdir(desktopDir().c_str(), 0700);
    announceFile = desktopDir() + "/" + std::to_string(::getpid());
    lastShape = -1;
    writeAnnouncement();
}

void desktopLeave()
{
    if (listenFd < 0)
        return;
    ::close(listenFd);
    listenFd = -1;
    ::unlink(announceFile.c_str());
}

int desktopFd() { return listenFd; }

void desktopService(bool woken)
{
    if (listenFd < 0)
        return;
    // A program that peeks between pieces of work would pay a system call
    // each time; a sender waits seconds to be taken, so once a millisecond
    // is soon enough; after a wait, look at once: a caller may have ended it.
    static std::chrono::steady_clock::time_point lastLook;
    auto now = std::chrono::steady_clock::now();
    if (!woken && now - lastLook < std::chrono::milliseconds(1))
        return;
    lastLook = now;
    for (;;)
    {
        int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;
        // Only programs of the same user take part: the socket's name is
        // public, the user's windows are not.
        ucred peer{};
        socklen_t plen = sizeof peer;
        bool sameUser = ::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &plen) == 0 &&
                        peer.uid == ::getuid();
        Request rq{};
        if (sameUser && readAll(c, &rq, sizeof rq, 1000))
        {
            char taken = 'T';
            writeAll(c, &taken, 1);
            // While a window procedure works on a sent message the program
            // takes no input: the pointer says so.
            bool sent = (rq.flags & BMSG_SEND) != 0;
            if (sent)
                display::backend().busy(true);
            uint32_t n = (uint32_t)deliverBroadcast(HWND_DESKTOP, (ULONG)rq.msg,
                                                    (MPARAM)(uintptr_t)rq.mp1,
                                                    (MPARAM)(uintptr_t)rq.mp2, (ULONG)rq.flags);
            if (sent)
                display::backend().busy(false);
            writeAll(c, &n, sizeof n);
        }
        ::close(c);
    }
}

int deliverBroadcast(HWND parent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf)
{
    std::vector<HWND> targets;
    if (parent == HWND_DESKTOP)
        targets = topLevelWindows();
    else if (Window* p = find(parent))
        targets = p->children;
    int n = 0;
    for (HWND h : targets)
    {
        Window* w = find(h);
        if (!w || w->destroying)
            continue;
        if ((rgf & BMSG_FRAMEONLY) && !isFrame(w))
            continue;
        if (rgf & BMSG_SEND)
            WinSendMsg(h, msg, mp1, mp2);
        else
            WinPostMsg(h, msg, mp1, mp2);
        n++;
    }
    return n;
}

} // namespace pm

using namespace pm;

BOOL WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf)
{
    int reached = deliverBroadcast(hwndParent, msg, mp1, mp2, rgf);
    if (hwndParent == HWND_DESKTOP)
    {
        Request rq{msg, (uint64_t)(uintptr_t)mp1, (uint64_t)(uintptr_t)mp2, rgf};
        std::vector<int> pids;
        if (DIR* d = ::opendir(desktopDir().c_str()))
        {
            while (dirent* e = ::readdir(d))
            {
                int pid = atoi(e->d_name);
                if (pid > 0 && pid != ::getpid())
                    pids.push_back(pid);
            }
            ::closedir(d);
        }
        std::sort(pids.begin(), pids.end());
        for (int pid : pids)
            if (hasTargets(pid, rgf))
                reached += sendTo(pid, rq);
    }
    if (os2host::journalOn())
        os2host::journal("broadcast", os2host::JsonFields()
                                          .add("msg", (int64_t)msg)
                                          .add("mp1", (int64_t)(uintptr_t)mp1)
                                          .add("mp2", (int64_t)(uintptr_t)mp2)
                                          .add("flags", (int64_t)rgf)
                                          .add("receivers", (int64_t)reached));
    return TRUE;
}
