// What the run's programs write on standard error, read from a pipe as it
// comes. Their own lines are passed on at once. The host layer's lines
// ("os2host: ...": it stops the program that has the fault) are held for
// the run's last word, which names the fault once; the run's copy of a
// machine file is named as the user's file that it copies.
#pragma once

#include <string>
#include <vector>

namespace setuprun
{

class ErrorRelay
{
  public:
    // `fd`: the pipe's read end. Each `from` in a line becomes its `to`.
    ErrorRelay(int fd, std::vector<std::pair<std::string, std::string>> renames);
    ~ErrorRelay();
    ErrorRelay(const ErrorRelay&) = delete;
    ErrorRelay& operator=(const ErrorRelay&) = delete;

    // Reads what has come, without waiting.
    void poll();
    // Reads what has come and takes an unfinished last line as a line.
    void finish();
    // The host layer's lines, without "os2host: ", in the order they came.
    const std::vector<std::string>& hostLines() const { return host_; }

  private:
    void line(std::string text);

    int fd_;
    std::vector<std::pair<std::string, std::string>> renames_;
    std::string partial_;
    std::vector<std::string> host_;
};

} // namespace setuprun
