// The user's input script: each line is used once, by whichever process of
// the run asks first for its target. Which lines are used is kept in a
// locked file of the run's state, one byte per line. The whole script is
// checked against the grammar when a run starts, so that a typo stops the
// run before any window opens instead of changing what gets installed.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core_internal.h"

namespace os2host
{
namespace
{
std::string normalTarget(std::string_view t)
{
    std::string out;
    for (char c : core::trim(t))
    {
        if (c == ' ' || c == '\t')
        {
            if (!out.empty() && out.back() != ' ') out += ' ';
        }
        else
            out += (char)std::tolower((unsigned char)c);
    }
    return out;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = (char)std::tolower((unsigned char)c);
    return out;
}

bool isNumber(std::string_view s, unsigned long max)
{
    if (s.empty() || s.size() > 10) return false;
    unsigned long v = 0;
    for (char c : s)
    {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (unsigned long)(c - '0');
    }
    return v <= max;
}

// A point's coordinate in pels: -32768 to 32767, as a mouse message has it.
bool isCoordinate(std::string_view s)
{
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    return isNumber(s, negative ? 32768 : 32767);
}

// The verbs: the argument lists each accepts (told apart by their length),
// whether the last argument may repeat, and whether a quoted text belongs
// to it.
enum class Arg
{
    Control, // a control id, 0 to 65535
    Index,   // a list index, 0 to 32767
    Key,     // a key name
    Coord,   // a coordinate in pels
};
struct Verb
{
    const char* name;
    std::vector<std::vector<Arg>> forms;
    bool repeats; // the last argument may be given again and again
    bool text;
    const char* usage;
};
const std::vector<Verb>& verbs()
{
    using A = Arg;
    static const std::vector<Verb> v = {
        {"press", {{A::Control}}, false, false, "press ID"},
        {"check", {{A::Control}}, false, false, "check ID"},
        {"uncheck", {{A::Control}}, false, false, "uncheck ID"},
        {"select", {{A::Control, A::Index}}, false, false, "select ID INDEX"},
        {"open", {{A::Control}}, false, false, "open ID"},
        {"text", {{A::Control}}, false, true, "text ID \"TEXT\""},
        {"type", {{}}, false, true, "type \"TEXT\""},
        {"key", {{A::Key}}, true, false, "key KEY ..."},
        {"click", {{}, {A::Control}, {A::Coord, A::Coord}, {A::Control, A::Coord, A::Coord}}, false, false,
         "click [ID] [X Y]"},
        {"dblclick", {{}, {A::Control}, {A::Coord, A::Coord}, {A::Control, A::Coord, A::Coord}}, false, false,
         "dblclick [ID] [X Y]"},
        {"drag",
         {{A::Coord, A::Coord, A::Coord, A::Coord}, {A::Control, A::Coord, A::Coord, A::Coord, A::Coord}},
         false, false, "drag [ID] X Y X2 Y2"},
    };
    return v;
}

// The form of `v` that takes `n` arguments, or null.
const std::vector<Arg>* formFor(const Verb& v, size_t n)
{
    for (const std::vector<Arg>& f : v.forms)
        if (f.size() == n || (v.repeats && !f.empty() && n > f.size())) return &f;
    return nullptr;
}

// One action: words separated by blanks and one quoted text, in which
// backslashes are path separators and only \" stands for a quote.
bool parseAction(std::string_view action, InputAction* out, std::string* error)
{
    std::vector<std::string> words;
    bool haveText = false;
    size_t i = 0;
    while (i < action.size())
    {
        if (std::isspace((unsigned char)action[i]))
        {
            i++;
            continue;
        }
        if (action[i] == '"')
        {
            std::string t;
            for (i++; i < action.size() && action[i] != '"'; i++)
            {
                if (action[i] == '\\' && i + 1 < action.size() && action[i + 1] == '"') i++;
                t += action[i];
            }
            if (i >= action.size())
            {
                *error = "a text without its closing quote";
                return false;
            }
            i++;
            if (haveText)
            {
                *error = "two texts in one action";
                return false;
            }
            haveText = true;
            out->text = std::move(t);
            continue;
        }
        size_t j = i;
        while (j < action.size() && !std::isspace((unsigned char)action[j]) && action[j] != '"') j++;
        words.emplace_back(action.substr(i, j - i));
        i = j;
    }
    if (words.empty())
    {
        *error = haveText ? "a text without an action" : "an empty action";
        return false;
    }
    out->verb = lower(words[0]);
    out->args.assign(words.begin() + 1, words.end());
    for (const Verb& v : verbs())
    {
        if (out->verb != v.name) continue;
        std::string usage = std::string(" (") + v.usage + ")";
        const std::vector<Arg>* form = formFor(v, out->args.size());
        if (!form || haveText != v.text)
        {
            *error = std::string("expected ") + v.usage;
            return false;
        }
        for (size_t a = 0; a < out->args.size(); a++)
        {
            const std::string& w = out->args[a];
            Arg kind = (*form)[std::min(a, form->size() - 1)];
            bool ok = kind == Arg::Control ? isNumber(w, 65535)
                      : kind == Arg::Index ? isNumber(w, 32767)
                      : kind == Arg::Coord ? isCoordinate(w)
                                           : inputKey(w, nullptr, nullptr, nullptr);
            if (!ok)
            {
                *error = kind == Arg::Key       ? "unknown key '" + w + "'"
                         : kind == Arg::Control ? "'" + w + "' is not a control id" + usage
                         : kind == Arg::Coord   ? "'" + w + "' is not a coordinate" + usage
                                                : "'" + w + "' is not a list index" + usage;
                return false;
            }
        }
        out->hasControl = !form->empty() && (*form)[0] == Arg::Control;
        return true;
    }
    *error = "unknown action '" + words[0] + "'";
    return false;
}

bool parseLine(std::string_view line, InputLine* out, std::string* error)
{
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
    {
        *error = "not an input line (WINDOW: ACTION; ACTION ...)";
        return false;
    }
    out->target = normalTarget(line.substr(0, colon));
    const std::string& t = out->target;
    bool known = t == "msgbox" || t == "logo" ||
                 (t.rfind("dialog ", 0) == 0 && isNumber(std::string_view(t).substr(7), 65535));
    if (!known)
    {
        *error = t.rfind("dialog", 0) == 0 ? "'" + t + "' needs a template id (dialog ID)"
                                           : "unknown window kind '" + t + "'";
        return false;
    }
    out->text = std::string(core::trim(line.substr(colon + 1)));
    // Actions are separated by semicolons outside quoted texts.
    std::string_view rest = out->text;
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i <= rest.size(); i++)
    {
        if (i < rest.size() && rest[i] == '"' && !(i > 0 && rest[i - 1] == '\\')) quoted = !quoted;
        if (i == rest.size() || (rest[i] == ';' && !quoted))
        {
            InputAction a;
            if (!parseAction(rest.substr(start, i - start), &a, error)) return false;
            out->actions.push_back(std::move(a));
            start = i + 1;
        }
    }
    return true;
}

// The script's lines, parsed; entries that address nobody (blank lines and
// comments) are left out, each line keeps its number in the file. A script
// that no longer parses (changed during the run) has no lines.
const std::vector<InputLine>& script()
{
    static const std::vector<InputLine>& lines = *[]
    {
        auto* out = new std::vector<InputLine>;
        std::string text;
        const std::string& file = settings().input;
        int bad = 0;
        std::string error;
        if (file.empty() || !core::hostReadFile(file, &text) || !parseInputScript(text, out, &bad, &error))
            out->clear();
        return out;
    }();
    return lines;
}
} // namespace

ULONG InputAction::control() const
{
    if (!hasControl || args.empty()) return 0;
    return (ULONG)std::strtoul(args[0].c_str(), nullptr, 10);
}

std::vector<LONG> InputAction::numbers() const
{
    std::vector<LONG> out;
    for (size_t i = hasControl ? 1 : 0; i < args.size(); i++)
        out.push_back((LONG)std::strtol(args[i].c_str(), nullptr, 10));
    return out;
}

bool parseInputScript(std::string_view text, std::vector<InputLine>* lines, int* badLine, std::string* error)
{
    size_t pos = 0;
    int number = 0;
    while (pos < text.size())
    {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = core::trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        ++number;
        if (line.empty() || line[0] == '#') continue;
        InputLine l;
        l.number = number;
        if (!parseLine(line, &l, error))
        {
            if (badLine) *badLine = number;
            return false;
        }
        if (lines) lines->push_back(std::move(l));
    }
    return true;
}

bool takeInputLine(std::string_view target, InputLine* line)
{
    const std::vector<InputLine>& lines = script();
    if (lines.empty()) return false;
    std::string want = normalTarget(target);
    char key[32];
    std::snprintf(key, sizeof key, "/input-%016llx",
                  (unsigned long long)core::hash64(settings().input));
    const InputLine* found = nullptr;
    core::withLockedFile(runStateDir() + key,
                         [&](int fd)
                         {
                             std::string used(lines.size(), '\0');
                             (void)!::pread(fd, used.data(), used.size(), 0);
                             for (size_t i = 0; i < lines.size(); ++i)
                             {
                                 if (used[i] || lines[i].target != want) continue;
                                 char one = 1;
                                 if (::pwrite(fd, &one, 1, (off_t)i) != 1) return;
                                 found = &lines[i];
                                 return;
                             }
                         });
    if (!found) return false;
    journal("input", JsonFields()
                         .add("action", "use")
                         .add("line", (int64_t)found->number)
                         .add("target", std::string_view(found->target))
                         .add("text", std::string_view(found->text)));
    if (line) *line = *found;
    return true;
}

void inputScriptError(int line, std::string_view what)
{
    const std::string& file = settings().input;
    journal("input", JsonFields()
                         .add("action", "error")
                         .add("file", std::string_view(file))
                         .add("line", (int64_t)line)
                         .add("error", what));
    std::fprintf(stderr, "os2host: input script %s, line %d: %.*s\n", file.c_str(), line, (int)what.size(),
                 what.data());
    std::exit(2);
}

bool inputKey(std::string_view name, USHORT* vk, USHORT* ch, ULONG* flags)
{
    USHORT v = 0, c = 0;
    ULONG f = 0;
    // Shift+, Ctrl+ and Alt+ in front, in any order and case; what is left
    // is one character or the name of a key.
    std::string n = lower(name);
    for (;;)
    {
        struct M
        {
            const char* prefix;
            ULONG flag;
        };
        static const M mods[] = {{"shift+", KC_SHIFT}, {"ctrl+", KC_CTRL}, {"alt+", KC_ALT}};
        bool found = false;
        for (const M& m : mods)
        {
            size_t len = std::strlen(m.prefix);
            if (n.size() > len && n.compare(0, len, m.prefix) == 0)
            {
                f |= m.flag;
                n.erase(0, len);
                name.remove_prefix(len);
                found = true;
            }
        }
        if (!found) break;
    }
    bool ok = false;
    if (name.size() == 1)
    {
        c = (unsigned char)name[0];
        // As a keyboard gives it: Shift makes a capital.
        if ((f & KC_SHIFT) && c < 0x80) c = (USHORT)std::toupper(c);
        ok = true;
    }
    else
    {
        struct K
        {
            const char* n;
            USHORT vk;
            USHORT ch;
        };
        static const K keys[] = {
            {"enter", VK_NEWLINE, '\r'}, {"esc", VK_ESC, 0x1b},       {"escape", VK_ESC, 0x1b},
            {"tab", VK_TAB, '\t'},       {"backtab", VK_BACKTAB, 0},  {"space", VK_SPACE, ' '},
            {"up", VK_UP, 0},            {"down", VK_DOWN, 0},        {"left", VK_LEFT, 0},
            {"right", VK_RIGHT, 0},      {"home", VK_HOME, 0},        {"end", VK_END, 0},
            {"backspace", VK_BACKSPACE, 8}, {"delete", VK_DELETE, 0}, {"insert", VK_INSERT, 0},
            {"pageup", VK_PAGEUP, 0},    {"pagedown", VK_PAGEDOWN, 0}};
        for (const K& k : keys)
            if (n == k.n)
            {
                v = k.vk;
                c = k.ch;
                ok = true;
            }
        // Shift+Tab is the back tab, as the keyboard sends it.
        if (v == VK_TAB && (f & KC_SHIFT))
        {
            v = VK_BACKTAB;
            c = 0;
        }
    }
    if (vk) *vk = v;
    if (ch) *ch = c;
    if (flags) *flags = f;
    return ok;
}

namespace core
{
// A process checks the whole script before anything else.
void checkInputScript()
{
    const std::string& file = settings().input;
    if (file.empty()) return;
    std::string text, error;
    int bad = 0;
    if (!hostReadFile(file, &text)) inputScriptError(0, "cannot be read");
    if (!parseInputScript(text, nullptr, &bad, &error)) inputScriptError(bad, error);
}
} // namespace core

} // namespace os2host
