/*
 * Builds a throwaway folder tree that stands for a machine, starts programs on it and reads back
 * what they logged. The constructor makes the drive folders and the machine file, install copies a
 * program in, and spawn starts it with environment variables that name the machine file and the
 * journal; run adds a wait with a time limit. journal parses the log anew on every call, and
 * events, waitFor and waitForExit filter its result, so a repeated look sees lines written in the
 * meantime.
 */
#include "machine_harness.h"

#include "lx_signature.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qmtest
{
namespace fs = std::filesystem;

namespace
{
// Three bytes are enough because the caller passes four hex digits, at most 0xFFFF. Shifts bind
// tighter than |, so 0xE9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string* out, unsigned code)
{
    if (code < 0x80)
        *out += (char)code;
    else if (code < 0x800)
    {
        *out += (char)(0xC0 | code >> 6);
        *out += (char)(0x80 | (code & 0x3F));
    }
    else
    {
        *out += (char)(0xE0 | code >> 12);
        *out += (char)(0x80 | (code >> 6 & 0x3F));
        *out += (char)(0x80 | (code & 0x3F));
    }
}

bool parseString(const std::string& s, size_t* i, std::string* out)
{
    // A const string yields a null character at index size(), so this also refuses a line that has
    // already ended.
    if (s[*i] != '"')
        return false;
    for (++*i; *i < s.size(); ++*i)
    {
        char c = s[*i];
        if (c == '"')
        {
            // Steps past the closing quote, where parseEvent expects the colon, comma or brace.
            ++*i;
            return true;
        }
        if (c != '\\')
        {
            *out += c;
            continue;
        }
        if (++*i >= s.size())
            return false;
        switch (s[*i])
        {
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case 'r': *out += '\r'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'u': {
            // The digits sit at *i + 1 to *i + 4, so that last index must exist. Adding 4 stops on
            // the fourth digit and the loop's own increment passes it.
            if (*i + 4 >= s.size())
                return false;
            unsigned code = (unsigned)std::stoul(s.substr(*i + 1, 4), nullptr, 16);
            *i += 4;
            appendUtf8(out, code);
            break;
        }
        // Covers the quote, backslash and slash, which stand for themselves.
        default: *out += s[*i]; break;
        }
    }
    return false;
}

// A value that is not a string: up to the matching close or the next comma.
bool rawValue(const std::string& s, size_t* i, std::string* out)
{
    // For [1,{"a":2}],"x":3 the depth is 1 at the first comma and 0 at the second, so the value is
    // [1,{"a":2}].
    int depth = 0;
    bool inString = false;
    size_t start = *i;
    for (; *i < s.size(); ++*i)
    {
        char c = s[*i];
        if (inString)
        {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (c == '\\')
                ++*i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            depth++;
        else if (c == ']' || c == '}')
        {
            // This bracket closes the object around the value, so it is left for parseEvent to
            // find.
            if (depth == 0)
                break;
            depth--;
        }
        else if (c == ',' && depth == 0)
            break;
    }
    *out = s.substr(start, *i - start);
    return true;
}
} // namespace

// Fields read before a failure stay in *out, so pass a fresh Event for each line. A repeated key
// keeps its last value, and text after the closing brace is ignored.
bool parseEvent(const std::string& line, Event* out)
{
    size_t i = 0;
    auto skip = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            i++;
    };
    skip();
    if (i >= line.size() || line[i++] != '{')
        return false;
    for (;;)
    {
        skip();
        if (i < line.size() && line[i] == '}')
            return true;
        std::string key, value;
        if (!parseString(line, &i, &key))
            return false;
        skip();
        if (i >= line.size() || line[i++] != ':')
            return false;
        skip();
        if (i < line.size() && line[i] == '"')
        {
            if (!parseString(line, &i, &value))
                return false;
        }
        else
            rawValue(line, &i, &value);
        (*out)[key] = value;
        skip();
        if (i < line.size() && line[i] == ',')
        {
            i++;
            continue;
        }
        return i < line.size() && line[i] == '}';
    }
}

namespace
{
bool productProgram(const std::string& name)
{
    for (const char* p : {"QM20SET.EXE", "TXOS2INS.EXE", "QM20DEL.EXE", "QM20INST.EXE"})
        if (name == p)
            return true;
    return false;
}
} // namespace

std::string buildName(Build build)
{
    return build == Build::Os2 ? "Os2" : "Linux";
}

std::string os2BuildMissing()
{
    // One program stands for the whole build; the others are not looked for here.
    if (!fs::exists(fs::path(QM_OS2_BUILD_DIR) / "QM20SET.EXE"))
        return "no OS/2 build in " QM_OS2_BUILD_DIR " (scripts/build-os2.sh makes it)";
    if (!fs::exists(QM_LX_LOADER))
        return "no LX loader at " QM_LX_LOADER " (cmake --workflow --preset i386 builds it)";
    return {};
}

bool os2BuildRequired()
{
    // Unset, empty and "0" mean no; any other text means yes.
    const char* v = std::getenv("QM_OS2_REQUIRED");
    return v && *v && std::string(v) != "0";
}

fs::path builtProgram(const std::string& name, Build build)
{
    // Names outside the product list come from QM_BIN_DIR even when the OS/2 build is chosen.
    if (build == Build::Os2 && productProgram(name))
        return fs::path(QM_OS2_BUILD_DIR) / name;
    return fs::path(QM_BIN_DIR) / name;
}

std::string lxLoader()
{
    return QM_LX_LOADER;
}

bool isLxProgram(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return lx::isLxFile([&in](long at, uint8_t* buf, size_t n) {
        // A short read leaves the stream in a failed state in which later seeks and reads do
        // nothing, so the state is reset before each one. gcount reports how many bytes really
        // came.
        in.clear();
        in.seekg(at);
        in.read((char*)buf, (std::streamsize)n);
        return in.gcount();
    });
}

Machine::Machine(const std::string& ini)
{
    std::string base = (fs::temp_directory_path() / "qmtest-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = buf.data();
    fs::create_directories(root_ / "disk");
    fs::create_directories(root_ / "c" / "TEMP");
    // more drives may be given in a leading [drives] section of `ini`
    std::string more = ini;
    // The header is 9 characters long and is cut off because writeFile below supplies it:
    // "[drives]\nD = d\n" continues the section after the A and C lines.
    if (more.rfind("[drives]\n", 0) == 0)
        more = more.substr(9);
    writeFile(file(), "[drives]\nA = disk\nC = c\n" + more);
}

Machine::~Machine()
{
    std::error_code ec;
    // Setting the variable, even to an empty value, keeps the folder for inspection. The
    // error_code form stops a failed removal from throwing out of the destructor.
    if (!std::getenv("QMTEST_KEEP"))
        fs::remove_all(root_, ec);
}

fs::path Machine::drive(char letter) const
{
    // A: is the folder "disk"; any other letter is its own lower-case folder, so 'D' gives root/d.
    if (letter == 'A' || letter == 'a')
        return root_ / "disk";
    return root_ / std::string(1, (char)std::tolower((unsigned char)letter));
}

void Machine::writeFile(const fs::path& host, const std::string& bytes) const
{
    fs::create_directories(host.parent_path());
    std::ofstream f(host, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string Machine::readFile(const fs::path& host)
{
    std::ifstream f(host, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

fs::path Machine::install(const std::string& program, char driveLetter, const std::string& folder,
                          const std::string& as) const
{
    fs::path dir = drive(driveLetter) / folder;
    fs::create_directories(dir);
    fs::path to = dir / (as.empty() ? program : as);
    fs::copy_file(builtProgram(program, build_), to, fs::copy_options::overwrite_existing);
    return to;
}

int Machine::spawn(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
                   const std::map<std::string, std::string>& env) const
{
    std::map<std::string, std::string> vars;
    for (char** e = environ; e && *e; ++e)
    {
        std::string kv(*e);
        size_t eq = kv.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = kv.substr(0, eq);
        // Host layer settings and temp folders of the caller are dropped, so a test sees only
        // those it sets itself.
        if (key.rfind("OS2HOST_", 0) == 0 || key == "TEMP" || key == "TMP")
            continue;
        vars[key] = kv.substr(eq + 1);
    }
    vars["OS2HOST_MACHINE"] = file().string();
    vars["OS2HOST_JOURNAL"] = journalPath().string();
    vars["OS2HOST_DISPLAY"] = "headless";
    // Applied last, so a test can replace or remove even the three settings above.
    for (const auto& [k, v] : env)
    {
        if (v.empty())
            vars.erase(k);
        else
            vars[k] = v;
    }
    std::vector<std::string> envText;
    for (const auto& [k, v] : vars)
        envText.push_back(k + "=" + v);
    std::vector<char*> envp, argv;
    // Pointers are taken only once envText is complete, because a growing vector would move its
    // strings and leave them dangling. argText below follows the same rule.
    for (std::string& s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string prog = program.string();
    std::vector<std::string> argText{prog};
    // The loader takes the program as its first argument: argv becomes loader, program, args
    // instead of program, args.
    if (isLxProgram(program))
    {
        prog = lxLoader();
        argText.insert(argText.begin(), prog);
    }
    argText.insert(argText.end(), args.begin(), args.end());
    for (std::string& s : argText)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0)
    {
        // The folder changes first, so a relative program path is resolved from cwd. _exit keeps
        // the child from flushing the parent's buffers or running its exit handlers; run would
        // return 126 or 127.
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        execve(prog.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return (int)pid;
}

void Machine::stop(int pid)
{
    // kill would take 0 or a negative number as a process group or as every process it may signal.
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    int status = 0;
    // Collects the killed child, which would otherwise stay as a zombie.
    waitpid(pid, &status, 0);
}

int Machine::run(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
                 const std::map<std::string, std::string>& env, std::chrono::milliseconds timeout) const
{
    int pid = spawn(program, args, cwd, env);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        int status = 0;
        // WNOHANG gives 0 while the child runs. Asking before the deadline test means a program
        // that ended during the last sleep still reports its exit code.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > deadline)
        {
            stop(pid);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<Event> Machine::journal() const
{
    std::vector<Event> out;
    std::ifstream f(journalPath());
    std::string line;
    while (std::getline(f, line))
    {
        Event e;
        // A last line still being written has no closing brace yet, so it is left out now and
        // found on a later call.
        if (parseEvent(line, &e))
            out.push_back(std::move(e));
    }
    return out;
}

std::vector<Event> Machine::events(const std::string& event, const std::string& module) const
{
    std::vector<Event> out;
    // operator[] adds a missing field as empty text, which is why e is not const; it alters only
    // this call's own list.
    for (Event& e : journal())
        if (e["event"] == event && (module.empty() || e["module"] == module))
            out.push_back(e);
    return out;
}

bool Machine::waitFor(const std::function<bool(const Event&)>& match,
                      std::chrono::milliseconds timeout) const
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        // Events logged before the call count too, and the journal is read at least once even with
        // a zero timeout.
        for (const Event& e : journal())
            if (match(e))
                return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool Machine::waitForExit(const std::string& module, std::chrono::milliseconds timeout) const
{
    return waitFor(
        [&](const Event& e) {
            // find is used because operator[] cannot be called on a const map.
            auto ev = e.find("event");
            auto mod = e.find("module");
            return ev != e.end() && ev->second == "exit" && mod != e.end() && mod->second == module;
        },
        timeout);
}

std::vector<std::string> Machine::filesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        for (const auto& e : fs::directory_iterator(dir, ec))
            names.push_back(e.path().filename().string());
    // Directory order is unspecified, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace qmtest
