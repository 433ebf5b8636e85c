/*
 * Turns preprocessed script text into tokens on demand, each stamped with the file and line that
 * the line markers give it. peek holds one scanned token for the following next to hand out, while
 * rawWord drops it and reads the same place again. Both scan and rawWord begin with skipSpace,
 * which counts newlines and gives a '#' at the start of a line to lineMarker. They share pos_,
 * line_ and file_, so a token's place is taken after the white space and before its text.
 * Malformed numbers and strings throw Error.
 */
#include "lexer.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace rc
{
namespace
{

bool identStart(char c)
{
    // The cast matters: isalpha is undefined for a negative char, which a byte above 127 can be.
    return std::isalpha((unsigned char)c) || c == '_';
}
bool identChar(char c)
{
    return std::isalnum((unsigned char)c) || c == '_';
}
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Callers loop while the result is >= 0, so -1 ends a run of digits.
    return -1;
}

} // namespace

Lexer::Lexer(std::string text, std::string file) : text_(std::move(text)), file_(std::move(file)) {}

const Token& Lexer::peek()
{
    if (!havePeek_)
    {
        peek_ = scan();
        havePeek_ = true;
    }
    return peek_;
}

Token Lexer::next()
{
    if (havePeek_)
    {
        havePeek_ = false;
        // The token is moved out, so a reference obtained from peek must not be used after this
        // call.
        return std::move(peek_);
    }
    return scan();
}

Token Lexer::rawWord()
{
    if (havePeek_)
    {
        // Scan again from the peeked token's start, raw this time.
        pos_ = peek_.start;
        line_ = peek_.line;
        file_ = peek_.file;
        havePeek_ = false;
    }
    bool space;
    skipSpace(&space);
    Token t;
    t.file = file_;
    t.line = line_;
    t.start = pos_;
    // Quotes have no meaning here: "a b" in quotes yields the opening quote and a, and stops at
    // the blank.
    while (pos_ < text_.size() && !std::isspace((unsigned char)text_[pos_]))
        t.text += text_[pos_++];
    t.kind = t.text.empty() ? Tok::End : Tok::String;
    return t;
}

void Lexer::lineMarker()
{
    // At a '#' that starts a line: "# N "file" flags" sets the place of the
    // next line; any other directive (#pragma from a header) is skipped.
    size_t eol = text_.find('\n', pos_);
    if (eol == std::string::npos)
        eol = text_.size();
    size_t p = pos_ + 1;
    while (p < eol && text_[p] == ' ')
        ++p;
    if (text_.compare(p, 4, "line") == 0)
        p += 4;
    while (p < eol && text_[p] == ' ')
        ++p;
    if (p < eol && std::isdigit((unsigned char)text_[p]))
    {
        // Line numbers go up to 2147483647, as the C preprocessor's do.
        long long n = 0;
        while (p < eol && std::isdigit((unsigned char)text_[p]))
        {
            // Checking the range after each digit keeps n far from overflowing, however many
            // digits follow.
            n = n * 10 + (text_[p++] - '0');
            if (n > INT_MAX)
                throw Error(file_, line_, "line number out of range");
        }
        while (p < eol && text_[p] == ' ')
            ++p;
        if (p < eol && text_[p] == '"')
        {
            std::string name;
            for (++p; p < eol && text_[p] != '"'; ++p)
            {
                // A backslash makes the next character literal, so a doubled backslash in the
                // marker gives one in the name.
                if (text_[p] == '\\' && p + 1 < eol)
                    ++p;
                name += text_[p];
            }
            // Names such as <built-in> do become the current file, but are kept out of files_.
            file_ = name;
            if (!name.empty() && name[0] != '<')
                files_.insert(name);
        }
        line_ = (int)n - 1; // the newline that ends the marker counts it up
    }
    // Stops on the newline, not past it, so that skipSpace counts it: after "# 12" line_ is 11,
    // and the newline makes it 12.
    pos_ = eol;
}

// Blanks leave atLineStart_ as it is, so an indented '#' still counts as a marker; scan clears the
// flag once a token begins.
void Lexer::skipSpace(bool* sawSpace)
{
    *sawSpace = false;
    while (pos_ < text_.size())
    {
        char c = text_[pos_];
        if (c == '\n')
        {
            if (line_ < INT_MAX) // past the last line number the count stays there
                ++line_;
            ++pos_;
            atLineStart_ = true;
            *sawSpace = true;
        }
        else if (std::isspace((unsigned char)c))
        {
            ++pos_;
            *sawSpace = true;
        }
        else if (c == '#' && atLineStart_)
        {
            lineMarker();
            *sawSpace = true;
        }
        else
            break;
    }
}

Token Lexer::scan()
{
    bool space;
    skipSpace(&space);
    Token t;
    // In "a""b" the second string is glued. A token at the very start of the text is glued too.
    t.glued = !space;
    t.file = file_;
    t.line = line_;
    t.start = pos_;
    // The kind is still End here, and pos_ does not move, so further calls return End again.
    if (pos_ >= text_.size())
        return t;
    atLineStart_ = false;
    char c = text_[pos_];
    if (identStart(c))
    {
        t.kind = Tok::Ident;
        while (pos_ < text_.size() && identChar(text_[pos_]))
            t.text += text_[pos_++];
        return t;
    }
    if (std::isdigit((unsigned char)c))
    {
        t.kind = Tok::Number;
        // Takes letters along with the digits, so that 12ab is one bad number and not a number
        // followed by an identifier.
        while (pos_ < text_.size() && identChar(text_[pos_]))
            t.text += text_[pos_++];
        size_t p = 0;
        uint64_t v = 0;
        bool digits = false;
        // A bare 0x is too short for this branch and fails below at the x. A leading zero does not
        // mean octal: 010 is ten.
        if (t.text.size() > 2 && t.text[0] == '0' && (t.text[1] == 'x' || t.text[1] == 'X'))
        {
            for (p = 2; p < t.text.size() && hexValue(t.text[p]) >= 0; ++p, digits = true)
                if ((v = v * 16 + (uint64_t)hexValue(t.text[p])) > 0xFFFFFFFFull)
                    throw Error(t.file, t.line, "number too large: " + t.text);
        }
        else
        {
            for (; p < t.text.size() && std::isdigit((unsigned char)t.text[p]); ++p, digits = true)
                if ((v = v * 10 + (uint64_t)(t.text[p] - '0')) > 0xFFFFFFFFull)
                    throw Error(t.file, t.line, "number too large: " + t.text);
        }
        // Suffixes are dropped in any mix, so 10UL is 10; anything left after them is an error.
        while (p < t.text.size() && std::strchr("uUlL", t.text[p]))
            ++p;
        if (!digits || p != t.text.size())
            throw Error(t.file, t.line, "bad number: " + t.text);
        t.number = v;
        return t;
    }
    if (c == '"')
    {
        t.kind = Tok::String;
        ++pos_;
        for (;;)
        {
            if (pos_ >= text_.size() || text_[pos_] == '\n')
                throw Error(t.file, t.line, "unterminated string");
            char ch = text_[pos_++];
            if (ch == '"')
                break;
            // A backslash right before a newline or the end of the text is kept as a character,
            // and the next pass reports the unterminated string.
            if (ch != '\\' || pos_ >= text_.size() || text_[pos_] == '\n')
            {
                t.text += ch;
                continue;
            }
            char e = text_[pos_++];
            switch (e)
            {
            case 'n': t.text += '\n'; break;
            case 't': t.text += '\t'; break;
            case 'r': t.text += '\r'; break;
            case 'a': t.text += '\a'; break;
            case 'b': t.text += '\b'; break;
            case 'f': t.text += '\f'; break;
            case 'v': t.text += '\v'; break;
            case '\\': t.text += '\\'; break;
            case '"': t.text += '"'; break;
            case '\'': t.text += '\''; break;
            case 'x':
            {
                // At most two hex digits are taken: \x414 gives the byte 0x41 and then the
                // character 4.
                int v = 0, n = 0;
                while (n < 2 && pos_ < text_.size() && hexValue(text_[pos_]) >= 0)
                    v = v * 16 + hexValue(text_[pos_++]), ++n;
                if (n == 0)
                    t.text += "\\x"; // not an escape after all: kept as written
                else
                    t.text += (char)v;
                break;
            }
            default:
                if (e >= '0' && e <= '7')
                {
                    // Up to three octal digits, cut to one byte: \101 is 65, and \777 (511)
                    // becomes 255.
                    int v = e - '0', n = 1;
                    while (n < 3 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7')
                        v = v * 8 + (text_[pos_++] - '0'), ++n;
                    t.text += (char)(v & 0xFF);
                }
                else
                {
                    // Unknown escapes stay as written, so that an OS/2 path
                    // such as "C:\DSPAPP" keeps its backslash.
                    t.text += '\\';
                    t.text += e;
                }
            }
        }
        return t;
    }
    t.kind = Tok::Punct;
    // Only << and >> form two-character punctuators; <= comes out as two tokens, the second one
    // glued.
    if ((c == '<' || c == '>') && pos_ + 1 < text_.size() && text_[pos_ + 1] == c)
    {
        t.text = text_.substr(pos_, 2);
        pos_ += 2;
    }
    else
        t.text = text_.substr(pos_++, 1);
    return t;
}

} // namespace rc
