// Tokens of preprocessed resource script text. Line markers ("# 12 "x.rc"")
// keep every token's place in the original file.
#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

namespace rc
{

// A script error: where (file and line of the original text) and what.
struct Error : std::runtime_error
{
    Error(std::string f, int l, const std::string& what) : std::runtime_error(what), file(std::move(f)), line(l) {}
    std::string file;
    int line;
};

enum class Tok
{
    End,
    Ident,
    Number,
    String,
    Punct,
};

struct Token
{
    Tok kind = Tok::End;
    std::string text; // identifier or punctuator as written; a string's decoded bytes
    uint64_t number = 0;
    bool glued = false; // no white space between this token and the previous one
    std::string file;
    int line = 0;
    size_t start = 0; // offset in the lexed text
};

class Lexer
{
  public:
    // `file` names the text until a line marker says otherwise.
    Lexer(std::string text, std::string file);

    const Token& peek();
    Token next();
    // The next run of characters up to white space, taken raw (an unquoted
    // file name). Empty at the end of the text.
    Token rawWord();
    // Where the lexer stands (for messages about the end of the text).
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    // Every file that a line marker has named (the script and its headers).
    const std::set<std::string>& files() const { return files_; }

  private:
    Token scan();
    void skipSpace(bool* sawSpace);
    void lineMarker();

    std::string text_;
    size_t pos_ = 0;
    std::string file_;
    int line_ = 1;
    bool atLineStart_ = true;
    bool havePeek_ = false;
    std::set<std::string> files_;
    Token peek_;
};

} // namespace rc
