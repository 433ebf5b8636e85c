/*
 * Parses a preprocessed script by recursive descent and stores the compiled bytes of its resources
 * in one ResourceSet. run() reads statement after statement; the handlers pull tokens from the
 * shared lexer, so the order of their calls is the grammar. Numbers go through one expression
 * evaluator, which looks names up in the macro table and evaluates each body with a lexer of its
 * own. An included script gets its own parser that fills the same ResourceSet. A script error is
 * thrown as Error and ends the parse, while a failed preprocessor run only turns the result false.
 */
#include "parser.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <strings.h>

#include "lexer.h"
#include "output.h"
#include "resources.h"

namespace fs = std::filesystem;

namespace rc
{
namespace
{

// The top script has depth 0 and a parser at depth 16 refuses to go further, so a script that
// includes itself ends in an error instead of endless recursion.
const int kMaxIncludeDepth = 16;
// Counts macro bodies being evaluated inside one another; a macro defined through itself is caught
// by this limit, not by tracking names.
const int kMaxMacroDepth = 64;
// The frame is depth 0, its direct children are depth 1, and depth 16 is the last one accepted.
const int kMaxDialogDepth = 16;

// What PM loads as a pointer or icon: an OS/2 icon or pointer file, mono or
// colour, alone or first in a bitmap array (whose own header ends 14 bytes
// in). A bitmap file is not one.
bool isPointerFile(const std::string& b)
{
    // Reads two bytes, low byte first. The casts through uint8_t keep bytes above 0x7F from
    // sign-extending, and a position past the end gives 0, which matches none of the types below.
    auto typeAt = [&](size_t at) {
        return b.size() >= at + 2 ? (uint32_t)(uint8_t)b[at] | (uint32_t)(uint8_t)b[at + 1] << 8 : 0u;
    };
    size_t at = typeAt(0) == BFT_BITMAPARRAY ? 14 : 0;
    uint32_t t = typeAt(at);
    return t == BFT_ICON || t == BFT_POINTER || t == BFT_COLORICON || t == BFT_COLORPOINTER;
}

// The keyword forms of dialog items: class and default style by the names
// the headers define; the style a script gives is added to the default.
// Where a class's style holds a choice of kind (a combo box is simple, drop
// down or drop-down list), a kind given by the script replaces the default.
struct ItemKind
{
    // Compared without regard to case.
    const char* keyword;
    const char* className; // null: CONTROL names its class
    // Macro names, not values: namedValue() evaluates them with the script's own macros, so the
    // script has to include the headers that define them. Null means no default bits.
    const char* style;
    // All bits that make up the choice of kind; null when the class has no such choice.
    const char* kindMask;
};
// DIALOG and FRAME share a class, but FRAME has no default style and may also stand inside another
// item's block, where children() refuses DIALOG.
const ItemKind kItemKinds[] = {
    {"DIALOG", "WC_FRAME", "FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS", nullptr},
    {"FRAME", "WC_FRAME", nullptr, nullptr},
    {"CONTROL", nullptr, nullptr, nullptr},
    {"LTEXT", "WC_STATIC", "SS_TEXT | DT_LEFT | DT_TOP | WS_GROUP | WS_VISIBLE", nullptr},
    {"CTEXT", "WC_STATIC", "SS_TEXT | DT_CENTER | DT_TOP | WS_GROUP | WS_VISIBLE", nullptr},
    {"RTEXT", "WC_STATIC", "SS_TEXT | DT_RIGHT | DT_TOP | WS_GROUP | WS_VISIBLE", nullptr},
    {"GROUPBOX", "WC_STATIC", "SS_GROUPBOX | WS_GROUP | WS_VISIBLE", nullptr},
    {"ICON", "WC_STATIC", "SS_ICON | WS_VISIBLE", nullptr},
    {"PUSHBUTTON", "WC_BUTTON", "BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE", nullptr},
    {"DEFPUSHBUTTON", "WC_BUTTON", "BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE", nullptr},
    {"CHECKBOX", "WC_BUTTON", "BS_CHECKBOX | WS_TABSTOP | WS_VISIBLE", nullptr},
    {"AUTOCHECKBOX", "WC_BUTTON", "BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE", nullptr},
    {"ENTRYFIELD", "WC_ENTRYFIELD", "ES_LEFT | WS_TABSTOP | WS_VISIBLE", nullptr},
    {"COMBOBOX", "WC_COMBOBOX", "CBS_SIMPLE | WS_TABSTOP | WS_VISIBLE", "CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST"},
};

// Accepted by loadOptions() and then dropped; they leave no trace in the compiled form.
const char* const kLoadOptions[] = {"LOADONCALL", "MOVEABLE", "DISCARDABLE", "PRELOAD", "FIXED", "PURE", "IMPURE"};

// Only identifiers count, so a quoted "END" is text and does not close a block. Case is ignored
// here, unlike in macro and cast type names.
bool keywordIs(const Token& t, const char* kw)
{
    return t.kind == Tok::Ident && strcasecmp(t.text.c_str(), kw) == 0;
}
// Words and braces are interchangeable: no pairing is kept, so a block opened with { may close
// with END.
bool isBegin(const Token& t)
{
    return keywordIs(t, "BEGIN") || (t.kind == Tok::Punct && t.text == "{");
}
bool isEnd(const Token& t)
{
    return keywordIs(t, "END") || (t.kind == Tok::Punct && t.text == "}");
}
bool isPunct(const Token& t, const char* p)
{
    return t.kind == Tok::Punct && t.text == p;
}

// The content of a string is left out of messages; other tokens are quoted as written.
std::string describe(const Token& t)
{
    switch (t.kind)
    {
    case Tok::End: return "end of file";
    case Tok::String: return "a string";
    default: return "'" + t.text + "'";
    }
}

// Being noreturn lets functions with a result, such as primary() and fileName(), end in a call to
// it.
[[noreturn]] void fail(const Token& at, const std::string& what)
{
    throw Error(at.file, at.line, what);
}

// The pointer refers to the static table, so it stays valid for the whole run; null means the
// token starts no dialog item.
const ItemKind* itemKind(const Token& t)
{
    for (const ItemKind& k : kItemKinds)
        if (keywordIs(t, k.keyword))
            return &k;
    return nullptr;
}

// Bits to add and bits to remove are kept apart because NOT must also remove bits of the item's
// default, which is not known yet while the style is parsed.
struct Style
{
    uint32_t set = 0;
    uint32_t clear = 0;
};

// One parser handles one script file. The expression methods take a Lexer argument so that they
// can read the script, a macro body or a default from the item table alike.
class Parser
{
  public:
    // Members are initialised in the order of their declaration, so lex_ gets the script name
    // before script_ moves it away. Keep lex_ declared ahead of script_.
    Parser(const PreprocessOptions& opt, Preprocessed&& pp, std::string script, ResourceSet* out, int depth)
        : opt_(opt), lex_(std::move(pp.text), script), macros_(std::move(pp.macros)), script_(std::move(script)),
          out_(out), depth_(depth)
    {
    }

    bool run()
    {
        bool ok = true;
        // statement() stands first in the && so that parsing goes on after a failed include; the
        // other way round, nothing would be consumed and the loop would not end.
        while (lex_.peek().kind != Tok::End)
            ok = statement() && ok;
        out_->dependencies.insert(lex_.files().begin(), lex_.files().end());
        return ok;
    }

  private:
    // ---- expressions -----------------------------------------------------
    // C operators and precedence over 64-bit values; names are the macros
    // of the script and its headers.
    int64_t expr(Lexer& L, int depth) { return binary(L, 0, depth); }

    // Level 0 binds loosest. Operands are read one level tighter, and the loop joins them from the
    // left, so 10 - 4 - 3 is 3. In 1 | 2 + 4 the right operand of | is read as 6, giving 7.
    int64_t binary(Lexer& L, int level, int depth)
    {
        static const char* const levels[][3] = {
            {"|", nullptr, nullptr}, {"^", nullptr, nullptr}, {"&", nullptr, nullptr},
            {"<<", ">>", nullptr},   {"+", "-", nullptr},     {"*", "/", "%"},
        };
        if (level == (int)std::size(levels))
            return unary(L, depth);
        int64_t v = binary(L, level + 1, depth);
        // Each turn ends by cutting the result to 32 bits: one that fits a signed word stays as it
        // is, any other becomes its low 32 bits unsigned. So 1 << 31 stays 2147483648, 0xFFFFFFFF
        // + 1 becomes 0, and 1 - 2 stays -1.
        for (;;)
        {
            const Token& t = L.peek();
            const char* op = nullptr;
            for (const char* o : levels[level])
                if (o && isPunct(t, o))
                    op = o;
            if (!op)
                return v;
            // op points into the static table and not into the token, so it is still usable after
            // the lexer has moved on.
            Token opTok = L.next();
            int64_t r = binary(L, level + 1, depth);
            switch (op[0])
            {
            case '|': v |= r; break;
            case '^': v ^= r; break;
            case '&': v &= r; break;
            case '+': v += r; break;
            case '-': v -= r; break;
            case '*': v *= r; break;
            case '<':
            case '>':
                // C++ leaves shifts by a negative count or by 64 and more undefined. The left
                // shift goes through an unsigned type so that negative values shift as plain bits.
                if (r < 0 || r > 63)
                    fail(opTok, "shift out of range");
                v = op[0] == '<' ? (int64_t)((uint64_t)v << r) : v >> r;
                break;
            default:
                if (r == 0)
                    fail(opTok, "division by zero");
                v = op[0] == '/' ? v / r : v % r;
            }
            // Values are 32-bit words: keep the arithmetic from overflowing.
            v = (int64_t)(int32_t)(uint32_t)v == v ? v : (int64_t)(uint32_t)v;
        }
    }

    int64_t unary(Lexer& L, int depth)
    {
        const Token& t = L.peek();
        if (isPunct(t, "-"))
            return L.next(), -unary(L, depth);
        if (isPunct(t, "+"))
            return L.next(), unary(L, depth);
        // Works on the low 32 bits and yields an unsigned value: ~0 is 4294967295, not -1.
        if (isPunct(t, "~"))
            return L.next(), (int64_t)(uint32_t)~(uint32_t)unary(L, depth);
        if (isPunct(t, "!"))
            return L.next(), unary(L, depth) == 0;
        return primary(L, depth);
    }

    // The OS/2 types that the headers' constants are cast to, such as
    // WC_BUTTON ((PSZ)0xffff0003) or HWND_DESKTOP (HWND)1: width in bits and
    // signedness. Pointers and handles are 32-bit words.
    struct CastType
    {
        const char* name;
        int bits;
        bool isSigned;
    };
    // Names match with case. Null tells primary() that the parenthesis opens an ordinary
    // expression, so these names are not looked up as macros there.
    static const CastType* castType(const Token& t)
    {
        static const CastType types[] = {
            {"CHAR", 8, true},     {"UCHAR", 8, false},    {"BYTE", 8, false},   {"SHORT", 16, true},
            {"USHORT", 16, false}, {"LONG", 32, true},     {"INT", 32, true},    {"ULONG", 32, false},
            {"UINT", 32, false},   {"BOOL", 32, false},    {"APIRET", 32, false}, {"LHANDLE", 32, false},
            {"HWND", 32, false},   {"HBITMAP", 32, false}, {"HPOINTER", 32, false}, {"HMODULE", 32, false},
            {"PSZ", 32, false},    {"PCSZ", 32, false},    {"PCH", 32, false},   {"PVOID", 32, false},
        };
        if (t.kind != Tok::Ident)
            return nullptr;
        for (const CastType& c : types)
            if (t.text == c.name)
                return &c;
        return nullptr;
    }

    int64_t primary(Lexer& L, int depth)
    {
        Token t = L.next();
        if (t.kind == Tok::Number)
            return (int64_t)t.number;
        if (isPunct(t, "("))
        {
            // Only the token after the parenthesis separates a cast from a grouped expression.
            if (const CastType* c = castType(L.peek()))
            {
                L.next();
                if (isPunct(L.peek(), "*"))
                    L.next();
                expectPunct(L, ")");
                // A cast takes a unary operand, as in C: (USHORT)1 + 2 casts only the 1.
                uint32_t v = (uint32_t)unary(L, depth);
                // Narrow types keep their low bits. The test for 32 is needed because shifting a
                // 32-bit value by 32 is undefined.
                if (c->bits < 32)
                    v &= (1u << c->bits) - 1;
                // Sign extension by hand: (SHORT)0xFFFE is 65534 with bit 15 set, so the result is
                // 65534 - 65536 = -2.
                if (c->isSigned && c->bits < 32 && (v >> (c->bits - 1)))
                    return (int64_t)v - ((int64_t)1 << c->bits);
                // At full width only the reading differs: (LONG)0xFFFFFFFF is -1, while
                // (PSZ)0xffff0003 stays 4294901763.
                return c->isSigned ? (int64_t)(int32_t)v : (int64_t)v;
            }
            int64_t v = expr(L, depth);
            expectPunct(L, ")");
            return v;
        }
        if (t.kind == Tok::Ident)
            return macroValue(t, depth);
        fail(t, "expected a number but found " + describe(t));
    }

    // Evaluates the body anew at each use. Names inside the body come back here one level deeper,
    // so a macro may refer to others whatever the order of their definitions.
    int64_t macroValue(const Token& name, int depth)
    {
        auto it = macros_.find(name.text);
        if (it == macros_.end())
            fail(name, "unknown constant '" + name.text + "'");
        if (depth >= kMaxMacroDepth)
            fail(name, "cannot evaluate '" + name.text + "': it refers to itself");
        Lexer body(it->second, name.file);
        int64_t v;
        try
        {
            v = expr(body, depth + 1);
            // The whole body must be one expression; without this test, a body such as 5 6 would
            // pass as 5.
            if (body.peek().kind != Tok::End)
                fail(body.peek(), "unexpected " + describe(body.peek()));
        }
        catch (const Error& e)
        {
            // Report at the use, where the script can be fixed.
            std::string what = e.what();
            // A message that already has this start passes up unchanged, so a chain of macros
            // names the innermost one that failed instead of stacking a prefix for each level.
            if (what.rfind("cannot evaluate", 0) == 0)
                throw Error(name.file, name.line, what);
            throw Error(name.file, name.line, "cannot evaluate '" + name.text + "': " + what);
        }
        return v;
    }

    // A predefined class is written as its number or as the headers' WC_
    // name, the number tagged with 0xFFFF in the high half.
    static uint32_t classNumber(uint32_t v) { return (v >> 16) == 0xFFFF ? v & 0xFFFF : v; }

    // Takes both readings of a 32-bit word: -1 and 4294967295 give the same bits.
    uint32_t word(const Token& at, int64_t v)
    {
        if (v < INT32_MIN || v > (int64_t)UINT32_MAX)
            fail(at, "value out of range: " + std::to_string(v));
        return (uint32_t)v;
    }

    // A value of the script in [lo, hi].
    int64_t ranged(const char* what, int64_t lo, int64_t hi)
    {
        // Copied before expr() moves the lexer, so that the error points at the start of the
        // value.
        Token at = lex_.peek();
        int64_t v = expr(lex_, 0);
        if (v < lo || v > hi)
            fail(at, std::string(what) + " out of range: " + std::to_string(v));
        return v;
    }
    // Ids, and the type numbers of RESOURCE statements, are limited to 16 bits.
    uint32_t resourceId(const char* what = "id") { return (uint32_t)ranged(what, 0, 65535); }

    // The value of a default named in this tool (ItemKind), by the headers.
    uint32_t namedValue(const char* names, const Token& at, const char* keyword)
    {
        Lexer L(names, at.file);
        try
        {
            int64_t v = expr(L, 0);
            return (uint32_t)v;
        }
        catch (const Error& e)
        {
            // Reports at the item's keyword, because the names come from the table and appear
            // nowhere in the script. An LTEXT without the headers fails on WC_STATIC, the first
            // name looked up for it.
            throw Error(at.file, at.line, std::string(keyword) + ": " + e.what());
        }
    }

    // Terms are read from level 1, just above |, which leaves each | to this loop and lets NOT
    // stand before any term. NOT covers one term only: NOT A | B clears A and sets B.
    Style style()
    {
        Style s;
        do
        {
            Token at = lex_.peek();
            if (keywordIs(at, "NOT"))
            {
                lex_.next();
                s.clear |= word(at, binary(lex_, 1, 0));
            }
            else
                s.set |= word(at, binary(lex_, 1, 0));
        } while (isPunct(lex_.peek(), "|") && (lex_.next(), true));
        return s;
    }

    // ---- tokens ----------------------------------------------------------
    void expectPunct(Lexer& L, const char* p)
    {
        Token t = L.next();
        if (!isPunct(t, p))
            fail(t, std::string("expected '") + p + "' but found " + describe(t));
    }
    void comma() { expectPunct(lex_, ","); }
    // Consumes the token only on a match, so callers can use it to probe for optional parts.
    bool accept(const char* p)
    {
        if (!isPunct(lex_.peek(), p))
            return false;
        lex_.next();
        return true;
    }
    void expectBegin()
    {
        Token t = lex_.next();
        if (!isBegin(t))
            fail(t, "expected BEGIN but found " + describe(t));
    }

    // A string literal; adjacent pieces join, and two glued pieces ("a""b")
    // stand for one quote between them.
    std::string string(const char* what)
    {
        Token t = lex_.next();
        if (t.kind != Tok::String)
            fail(t, std::string("expected ") + what + " but found " + describe(t));
        std::string s = t.text;
        while (lex_.peek().kind == Tok::String)
        {
            Token more = lex_.next();
            // For "say ""hi""" the pieces are say with its space, hi and an empty one, both later
            // ones glued, which gives say "hi".
            if (more.glued)
                s += '"';
            s += more.text;
        }
        return s;
    }

    // Takes any number of options in any order, including none.
    void loadOptions()
    {
        for (;;)
        {
            const Token& t = lex_.peek();
            bool option = false;
            for (const char* o : kLoadOptions)
                option = option || keywordIs(t, o);
            if (!option)
                return;
            lex_.next();
        }
    }

    // A file named by the script: quoted, or a plain word. Looked up next to
    // the file that names it, next to the script, then in the -I folders.
    std::string fileName(const Token& stmt, std::string* path)
    {
        Token t = lex_.peek().kind == Tok::String ? lex_.next() : lex_.rawWord();
        // An end of file is reported at the statement that lacks the name, any other token at its
        // own place.
        if (t.kind == Tok::End || t.text.empty())
            fail(t.kind == Tok::End ? stmt : t, "expected a file name");
        // Backslashes become slashes so that OS/2 style paths work on the host.
        std::string name = t.text;
        for (char& c : name)
            if (c == '\\')
                c = '/';
        std::vector<fs::path> candidates;
        if (fs::path(name).is_absolute())
            candidates.push_back(name);
        else
        {
            // t.file is the file the token came from, which can be a header pulled in by #include;
            // script_ is the script this parser was started on. The first candidate that exists
            // wins.
            candidates.push_back(fs::path(t.file).parent_path() / name);
            candidates.push_back(fs::path(script_).parent_path() / name);
            for (const std::string& dir : opt_.includes)
                candidates.push_back(fs::path(dir) / name);
        }
        for (const fs::path& c : candidates)
        {
            // With an error code, a candidate that cannot be examined is passed over instead of
            // throwing.
            std::error_code ec;
            if (fs::is_regular_file(c, ec))
            {
                *path = c.lexically_normal().string();
                return name;
            }
        }
        fail(t, "cannot find file '" + t.text + "'");
    }

    // Reads the file in one piece, sized by seeking to its end. An empty file gives empty bytes
    // and no error.
    std::string readFile(const Token& at, const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        std::string bytes;
        if (f)
        {
            f.seekg(0, std::ios::end);
            std::streamoff n = f.tellg();
            f.seekg(0);
            if (n >= 0)
            {
                bytes.resize((size_t)n);
                f.read(bytes.data(), n);
            }
        }
        // This one test covers a failed open, a failed seek and a short read, as each leaves the
        // stream in a failed state. The path becomes a dependency only after it.
        if (!f)
            fail(at, "cannot read file '" + path + "'");
        out_->dependencies.insert(path);
        return bytes;
    }

    // emplace() leaves an existing entry alone, so a duplicate is an error rather than a
    // replacement. Included scripts share the set, so a type and id pair must be unique across all
    // of them.
    void add(const Token& at, uint32_t type, uint32_t id, std::string bytes)
    {
        if (!out_->entries.emplace(std::make_pair(type, id), std::move(bytes)).second)
        {
            if (type == RT_STRING)
                fail(at, "string " + std::to_string(id) + " defined twice");
            fail(at, "resource type " + std::to_string(type) + " id " + std::to_string(id) + " defined twice");
        }
    }

    // ---- statements ------------------------------------------------------
    bool statement()
    {
        // ICON and POINTER give the same resource type, so they share one range of ids. Only
        // RCINCLUDE can return false; the other statements succeed or throw.
        Token t = lex_.next();
        if (keywordIs(t, "STRINGTABLE"))
            stringTable();
        else if (keywordIs(t, "DLGTEMPLATE"))
            dialogTemplate();
        else if (keywordIs(t, "POINTER") || keywordIs(t, "ICON"))
            binaryResource(t, RT_POINTER, false);
        else if (keywordIs(t, "BITMAP"))
            binaryResource(t, RT_BITMAP, false);
        else if (keywordIs(t, "RESOURCE"))
            binaryResource(t, 0, true);
        else if (keywordIs(t, "CODEPAGE"))
            codePage_ = (uint32_t)ranged("code page", 0, 65535);
        else if (keywordIs(t, "RCINCLUDE"))
            return rcInclude(t);
        else if (t.kind == Tok::Ident)
            fail(t, "unknown statement '" + t.text + "'");
        else
            fail(t, "expected a statement but found " + describe(t));
        return true;
    }

    void stringTable()
    {
        loadOptions();
        expectBegin();
        for (;;)
        {
            const Token& t = lex_.peek();
            if (isEnd(t))
                break;
            if (t.kind == Tok::End)
                fail(t, "STRINGTABLE without END");
            // Copied because resourceId() moves the lexer; a duplicate is then reported at its id.
            Token at = t;
            uint32_t id = resourceId("string id");
            // The comma between id and text is optional.
            accept(",");
            add(at, RT_STRING, id, string("a string"));
        }
        lex_.next();
    }

    // With `typed` set, the type number comes from the script ahead of the id and the `type`
    // argument is ignored. The file's bytes are stored unchanged.
    void binaryResource(const Token& stmt, uint32_t type, bool typed)
    {
        if (typed)
            type = resourceId("resource type");
        Token at = lex_.peek();
        uint32_t id = resourceId();
        loadOptions();
        std::string path;
        std::string name = fileName(stmt, &path);
        std::string bytes = readFile(at, path);
        // Tests the final type, so a RESOURCE statement that gives the pointer type by number is
        // held to the same check.
        if (type == RT_POINTER && !isPointerFile(bytes))
            fail(at, "'" + name + "' is not an OS/2 pointer or icon file");
        add(at, type, id, std::move(bytes));
    }

    bool rcInclude(const Token& stmt)
    {
        std::string path;
        fileName(stmt, &path);
        if (depth_ >= kMaxIncludeDepth)
            fail(stmt, "rcinclude nested too deeply");
        // The included file is preprocessed by itself: it sees the options' defines but not the
        // macros of the script that includes it.
        Preprocessed pp;
        if (!preprocess(opt_, path, &pp))
            return false;
        Parser inner(opt_, std::move(pp), path, out_, depth_ + 1);
        // The code page passes inwards only; a CODEPAGE inside the included script does not change
        // the one here.
        inner.codePage_ = codePage_;
        return inner.run();
    }

    void dialogTemplate()
    {
        Token at = lex_.peek();
        os2host::DialogTemplate t;
        t.id = resourceId("dialog id");
        t.codePage = codePage_;
        loadOptions();
        // An optional code page for this dialog alone. It must start with a number or a
        // parenthesis, since a word at this place is taken for BEGIN.
        if (lex_.peek().kind == Tok::Number || isPunct(lex_.peek(), "("))
            t.codePage = (uint32_t)ranged("code page", 0, 65535);
        expectBegin();
        Token d = lex_.next();
        const ItemKind* kind = itemKind(d);
        // CONTROL has no class name in the table, so the null test must come before strcmp().
        if (!kind || !kind->className || std::strcmp(kind->className, "WC_FRAME") != 0)
            fail(d, "expected DIALOG or FRAME but found " + describe(d));
        item(d, *kind, &t.frame, 0);
        Token e = lex_.next();
        if (!isEnd(e))
            fail(e, isBegin(e) || itemKind(e) ? "a DLGTEMPLATE holds one DIALOG" : "expected END but found " + describe(e));
        // Encoding waits until the whole item tree has been read, so a dialog with an error adds
        // nothing.
        add(at, RT_DIALOG, t.id, encodeDialog(t));
    }

    // text, id, x, y, cx, cy [, class] [, style [, frame flags]], then any
    // PRESPARAMS and a block of child items.
    void item(const Token& kw, const ItemKind& kind, os2host::DialogItem* it, int depth)
    {
        if (depth > kMaxDialogDepth)
            fail(kw, "dialog items nested too deeply");
        // Decided by keyword: a CONTROL whose class happens to be the frame class does not take
        // the frame flags argument.
        const bool frame = kind.className && std::strcmp(kind.className, "WC_FRAME") == 0;
        if (lex_.peek().kind == Tok::String)
            it->text = string("a text");
        else // a resource id as text, e.g. an icon's pointer: "#1000"
            it->text = "#" + std::to_string(resourceId("text id"));
        comma();
        it->id = resourceId();
        comma();
        // Positions and sizes must fit a signed 16-bit value, though they are held as LONG.
        it->x = (LONG)ranged("x", -32768, 32767);
        comma();
        it->y = (LONG)ranged("y", -32768, 32767);
        comma();
        it->cx = (LONG)ranged("cx", -32768, 32767);
        comma();
        it->cy = (LONG)ranged("cy", -32768, 32767);
        if (!kind.className)
        {
            comma();
            if (lex_.peek().kind == Tok::String)
                it->className = string("a class");
            else
            {
                Token at = lex_.peek();
                // The tagged form 0xFFFF0003 and the plain 3 both end up as class 3.
                it->classNumber = classNumber(word(at, expr(lex_, 0)));
                if (it->classNumber == 0)
                    fail(at, "class number 0");
            }
        }
        else
            it->classNumber = classNumber(namedValue(kind.className, kw, kind.keyword));
        Style s;
        // An empty style (", ,") keeps the default and goes on to the flags.
        if (accept(",") && !isPunct(lex_.peek(), ","))
            s = style();
        uint32_t base = kind.style ? namedValue(kind.style, kw, kind.keyword) : 0;
        if (kind.kindMask)
        {
            // A COMBOBOX given CBS_DROPDOWN loses the default CBS_SIMPLE but keeps WS_TABSTOP and
            // WS_VISIBLE. Without a kind in the script, the default stays whole.
            uint32_t mask = namedValue(kind.kindMask, kw, kind.keyword);
            if (s.set & mask)
                base &= ~mask;
        }
        // Clearing comes last, so NOT beats both the default and the script's own bits, wherever
        // it stands in the style.
        it->style = (base | s.set) & ~s.clear;
        if (frame && accept(","))
        {
            Token at = lex_.peek();
            it->frameFlags = word(at, expr(lex_, 0));
        }
        presParams(it);
        if (isBegin(lex_.peek()))
        {
            lex_.next();
            children(it, depth);
        }
    }

    // Each PRESPARAMS makes one entry with at least one value. Its values are joined without
    // padding: strings with a closing zero byte, numbers as four bytes.
    void presParams(os2host::DialogItem* it)
    {
        while (keywordIs(lex_.peek(), "PRESPARAMS"))
        {
            lex_.next();
            os2host::PresParam pp;
            Token at = lex_.peek();
            pp.id = word(at, expr(lex_, 0));
            do
            {
                comma();
                if (lex_.peek().kind == Tok::String)
                {
                    pp.value += string("a value");
                    pp.value += '\0';
                }
                else
                {
                    Token vt = lex_.peek();
                    uint32_t v = word(vt, expr(lex_, 0));
                    // Low byte first whatever the host's byte order: 0x00010203 is stored as 03 02
                    // 01 00.
                    for (int b = 0; b < 4; ++b)
                        pp.value += (char)(v >> (8 * b) & 0xFF);
                }
            } while (isPunct(lex_.peek(), ","));
            it->presParams.push_back(std::move(pp));
        }
    }

    void children(os2host::DialogItem* parent, int depth)
    {
        for (;;)
        {
            Token t = lex_.peek();
            if (isEnd(t))
            {
                lex_.next();
                return;
            }
            if (t.kind == Tok::End)
                fail(t, "missing END");
            // Only before the first item do these belong to the parent; after an item's arguments,
            // item() has already taken them for that item.
            if (keywordIs(t, "PRESPARAMS") && parent->children.empty())
            {
                presParams(parent); // the block's own parameters, before its items
                continue;
            }
            lex_.next();
            const ItemKind* kind = itemKind(t);
            if (!kind || keywordIs(t, "DIALOG"))
                fail(t, "unknown control " + describe(t));
            // item() adds only to the new element's own children, so the pointer to it stays valid
            // during the recursion.
            parent->children.emplace_back();
            item(t, *kind, &parent->children.back(), depth + 1);
        }
    }

    // Held by reference and shared with the parsers of included scripts, so the options must
    // outlive the parse.
    const PreprocessOptions& opt_;
    Lexer lex_;
    std::map<std::string, std::string> macros_;
    std::string script_;
    // Not owned; included scripts write into the same set.
    ResourceSet* out_;
    int depth_;
    // Applies to the dialogs that follow a CODEPAGE statement; a dialog's own code page overrides
    // it.
    uint32_t codePage_ = 437;
};

} // namespace

// Resources are added as they are parsed, so after an Error `out` still holds those defined before
// it.
bool compilePreprocessed(const PreprocessOptions& opt, Preprocessed pp, const std::string& script,
                         ResourceSet* out)
{
    Parser p(opt, std::move(pp), script, out, 0);
    return p.run();
}

bool compileScript(const PreprocessOptions& opt, const std::string& script, ResourceSet* out)
{
    Preprocessed pp;
    if (!preprocess(opt, script, &pp))
        return false;
    return compilePreprocessed(opt, std::move(pp), script, out);
}

} // namespace rc
