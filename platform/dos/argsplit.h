// How an argument string becomes argv, as the OS/2 C runtime splits it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos
{
// Blanks and tabs separate words; double quotes group and are removed;
// 2n backslashes before a quote give n backslashes and the quote groups,
// 2n+1 give n backslashes and a literal quote; other backslashes stay. In a
// double-byte code page (932, 936, 949, 950) a lead byte and the byte after
// it stay together, whatever that second byte is.
std::vector<std::string> splitArguments(std::string_view text, int codePage);
// The word in quotes, with backslashes and quotes escaped so that
// splitArguments gives it back unchanged (in a single-byte code page).
std::string quoteArgument(std::string_view word);
} // namespace dos
