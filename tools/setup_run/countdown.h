// A countdown of what the run waits for, on the terminal's last line,
// rewritten in place each second. On a pipe or a file it shows nothing: the
// line that announced the wait is all there is.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace setuprun
{

class Countdown
{
  public:
    using Clock = std::chrono::steady_clock;
    explicit Countdown(FILE* out);

    // Counts down to `end`.
    void start(Clock::time_point end);
    // Rewrites the line when the whole seconds left have changed; takes it
    // away once `end` has passed.
    void tick();
    // Takes the line away and ends the count (before another line is
    // written: the run has moved on).
    void clear();

  private:
    FILE* out_;
    bool terminal_;
    bool active_ = false;
    bool shown_ = false;
    long lastShown_ = -1;
    Clock::time_point end_;
};

} // namespace setuprun
