/*
 * Turns an argument string into words in one left-to-right scan, and wraps a single word so that
 * the scan gives it back. splitArguments carries the quote state along a word and asks leadByte
 * first at each position, so the second byte of a character is copied before it can be taken for a
 * blank, backslash or quote. quoteArgument knows no code page and works on single bytes.
 */
#include "argsplit.h"

namespace dos
{
namespace
{
bool leadByte(unsigned char c, int codePage)
{
    switch (codePage) {
    case 932:
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950:
        return c >= 0x81 && c <= 0xFE;
    default:
        return false;
    }
}
} // namespace

std::vector<std::string> splitArguments(std::string_view s, int codePage)
{
    std::vector<std::string> words;
    size_t i = 0, n = s.size();
    for (;;) {
        while (i < n && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string word;
        bool quoted = false;
        while (i < n) {
            unsigned char c = (unsigned char)s[i];
            // A lead byte that ends the text has no partner and is copied below as a plain byte.
            if (leadByte(c, codePage) && i + 1 < n) {
                word += s.substr(i, 2);
                i += 2;
            } else if (!quoted && (c == ' ' || c == '\t')) {
                break;
            } else if (c == '\\') {
                size_t k = 0;
                while (i + k < n && s[i + k] == '\\')
                    ++k;
                if (i + k < n && s[i + k] == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote; four
                    // give two and toggle the grouping.
                    word.append(k / 2, '\\');
                    if (k % 2)
                        word += '"';
                    else
                        quoted = !quoted;
                    i += k + 1;
                } else {
                    word.append(k, '\\');
                    i += k;
                }
            } else if (c == '"') {
                quoted = !quoted;
                ++i;
            } else {
                word += (char)c;
                ++i;
            }
        }
        // Pushed even when empty, so a bare pair of quotes is an empty argument.
        words.push_back(std::move(word));
    }
    return words;
}

std::string quoteArgument(std::string_view word)
{
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Doubled because the closing quote follows: a single backslash there would turn it into a
    // literal quote.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}
} // namespace dos
