/*
 * Runs the C compiler twice over a script, once for its expanded text and once for its macro
 * definitions, and turns the second output into a name to body table. Both runs go through
 * runCapture(), which collects a child's standard output over a pipe and leaves its error output
 * alone. If either run fails, the result must not be used, as it may be half filled.
 */
#include "preprocess.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace rc
{
namespace
{

// Runs argv[0] with its standard output captured; true on exit status 0.
bool runCapture(const std::vector<std::string>& args, std::string* output)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        std::perror("os2rc: pipe");
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end must become descriptor 1 before the originals are closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // These pointers refer to the strings in `args`, which stay put until the child has started.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process holds a write end, read() would not report the end of the output.
    close(fds[1]);
    if (err != 0)
    {
        close(fds[0]);
        std::fprintf(stderr, "os2rc: cannot run %s: %s\n", args[0].c_str(), std::strerror(err));
        return false;
    }
    output->clear();
    char buf[65536];
    for (;;)
    {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0)
            output->append(buf, (size_t)n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    // Waiting comes after the reading: a child blocked on a full pipe would not exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A child ended by a signal counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "#define NAME body" lines of `cc -dM`; function-like macros are left out,
// since no constant of a script is one.
void parseMacros(const std::string& text, std::map<std::string, std::string>* macros)
{
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        const char prefix[] = "#define ";
        if (line.compare(0, sizeof prefix - 1, prefix) != 0)
            continue;
        size_t nameStart = sizeof prefix - 1, nameEnd = nameStart;
        while (nameEnd < line.size() && (std::isalnum((unsigned char)line[nameEnd]) || line[nameEnd] == '_'))
            ++nameEnd;
        // A parenthesis directly after the name marks a function-like macro: F(x) is skipped,
        // while P (1) is kept with the body (1).
        if (nameEnd == nameStart || (nameEnd < line.size() && line[nameEnd] == '('))
            continue;
        std::string body = nameEnd < line.size() ? line.substr(nameEnd + 1) : std::string();
        (*macros)[line.substr(nameStart, nameEnd - nameStart)] = body;
    }
}

} // namespace

bool preprocess(const PreprocessOptions& opt, const std::string& script, Preprocessed* out)
{
    std::vector<std::string> args = {opt.cc, "-E", "-x", "c", "-DRC_INVOKED"};
    for (const std::string& d : opt.defines)
        args.push_back("-D" + d);
    for (const std::string& i : opt.includes)
        args.push_back("-I" + i);
    // Copied before the script name is added, so that -dM goes ahead of it.
    std::vector<std::string> macroArgs = args;
    args.push_back(script);
    if (!runCapture(args, &out->text))
        return false;
    macroArgs.push_back("-dM");
    macroArgs.push_back(script);
    std::string macroText;
    if (!runCapture(macroArgs, &macroText))
        return false;
    out->macros.clear();
    parseMacros(macroText, &out->macros);
    return true;
}

} // namespace rc
