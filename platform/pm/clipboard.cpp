// The clipboard: one text for the whole machine run, kept in the run's state
// so that every program of the run shares it and it outlives the program
// that put it there, as PM's does. A display with a clipboard of its own
// (X's CLIPBOARD selection) gets the text too, and what it offers comes
// first, so that text moves between the programs and the rest of the screen.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "display.h"
#include "pm_internal.h"

namespace pm
{
namespace
{
std::string clipboardFile() { return os2host::runStateDir() + "/clipboard"; }
} // namespace

void clipboardPut(std::string_view text)
{
    display::backend().clipboardPut(std::string(text));
    // A whole new file, then renamed over the old one: a reader never sees
    // half a text.
    std::string file = clipboardFile();
    std::string part = file + "." + std::to_string(::getpid());
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    bool ok = ::write(fd, text.data(), text.size()) == (ssize_t)text.size();
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(part.c_str(), file.c_str()) != 0)
        ::unlink(part.c_str());
}

std::string clipboardGet()
{
    std::string text;
    if (display::backend().clipboardGet(&text))
        return text;
    int fd = ::open(clipboardFile().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, (size_t)n);
    ::close(fd);
    return text;
}

} // namespace pm
