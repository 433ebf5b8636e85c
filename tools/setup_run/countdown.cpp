/*
 * Draws and erases one terminal line with the seconds left; nothing here runs by itself, so the
 * caller must keep calling tick(), and clear() before other output.
 */
#include "countdown.h"

#include <unistd.h>

namespace setuprun
{

Countdown::Countdown(FILE* out) : out_(out), terminal_(isatty(fileno(out)) == 1) {}

void Countdown::start(Clock::time_point end)
{
    clear();
    end_ = end;
    active_ = terminal_;
    lastShown_ = -1;
    tick();
}

void Countdown::tick()
{
    if (!active_) return;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
    if (left <= 0)
    {
        clear();
        return;
    }
    // Rounds up: 2001 ms shows 3, and the last millisecond still shows 1.
    long seconds = (long)((left + 999) / 1000);
    if (seconds == lastShown_) return;
    lastShown_ = seconds;
    std::fprintf(out_, "\r\033[K  %ld s left", seconds);
    std::fflush(out_);
    shown_ = true;
}

void Countdown::clear()
{
    active_ = false;
    if (!shown_) return;
    std::fprintf(out_, "\r\033[K");
    std::fflush(out_);
    shown_ = false;
    lastShown_ = -1;
}

} // namespace setuprun
