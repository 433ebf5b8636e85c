/*
 * Drains a non-blocking pipe into a buffer, cuts the text at newlines, and either prints a line or
 * keeps it for the caller. An unfinished line stays in the buffer between calls of poll(), so
 * finish() has to come last, when no newline can follow.
 */
#include "error_relay.h"

#include "text.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace setuprun
{
namespace
{
const char kHostPrefix[] = "os2host: ";
}

ErrorRelay::ErrorRelay(int fd, std::vector<std::pair<std::string, std::string>> renames)
    : fd_(fd), renames_(std::move(renames))
{
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

ErrorRelay::~ErrorRelay()
{
    if (fd_ >= 0) close(fd_);
}

void ErrorRelay::poll()
{
    char buf[4096];
    for (ssize_t n; fd_ >= 0 && (n = read(fd_, buf, sizeof buf)) != 0;)
    {
        if (n < 0) break; // nothing more for now (or the pipe failed)
        partial_.append(buf, (size_t)n);
    }
    for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;)
    {
        line(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
    }
}

void ErrorRelay::finish()
{
    poll();
    if (!partial_.empty()) line(std::move(partial_));
    partial_.clear();
}

void ErrorRelay::line(std::string text)
{
    // The renames run in list order, each on the result of the one before, and before the prefix
    // test.
    for (const auto& [from, to] : renames_) text = replaced(std::move(text), from, to);
    if (text.rfind(kHostPrefix, 0) == 0)
        host_.push_back(text.substr(sizeof kHostPrefix - 1));
    else
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
}

} // namespace setuprun
