// os2rc: compiles an OS/2 resource script into the blob that the build links
// into a program. See README.md for the script language.
//
//   os2rc [-I dir]... [-D name[=value]]... --cc <c compiler> -o out.res
//         [--asm out.S] [--depfile out.d] script.rc
//
// On a script error it prints "file:line: what", removes the outputs and
// exits with 1.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "lexer.h"
#include "output.h"
#include "parser.h"

namespace
{

// Returns the exit code, so that main can end with "return usage()".
int usage()
{
    std::fputs("usage: os2rc [-I dir]... [-D name[=value]]... --cc <c compiler> -o out.res"
               " [--asm out.S] [--depfile out.d] script.rc\n",
               stderr);
    return 1;
}

// An empty name means that the output was not asked for.
struct Outputs
{
    std::string res, asmFile, depfile;
    void remove() const
    {
        // Results of std::remove are ignored, since an output may not exist yet. Files left by an
        // earlier run go as well.
        for (const std::string* p : {&res, &asmFile, &depfile})
            if (!p->empty())
                std::remove(p->c_str());
    }
};

} // namespace

int main(int argc, char** argv)
{
    rc::PreprocessOptions opt;
    Outputs out;
    std::string script;
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        // Matches one option and stores its value. It captures i by reference, so taking the value
        // from the next argument also makes the loop skip that argument.
        auto value = [&](const char* name, std::string* v) {
            if (a == name)
            {
                // An option without its value returns false like a mismatch, and so ends up
                // reported as unknown below.
                if (i + 1 >= argc)
                    return false;
                *v = argv[++i];
                return true;
            }
            size_t n = std::strlen(name);
            // Only single-dash options may have the value attached: -Iinc works, --cc=gcc does
            // not.
            if (name[1] != '-' && a.size() > n && a.compare(0, n, name) == 0)
            {
                *v = a.substr(n); // -Idir, -DNAME
                return true;
            }
            return false;
        };
        std::string v;
        if (value("-I", &v))
            opt.includes.push_back(v);
        else if (value("-D", &v))
            opt.defines.push_back(v);
        else if (value("--cc", &v))
            opt.cc = v;
        else if (value("-o", &v))
            out.res = v;
        else if (value("--asm", &v))
            out.asmFile = v;
        else if (value("--depfile", &v))
            out.depfile = v;
        else if (a.size() > 1 && a[0] == '-')
        {
            std::fprintf(stderr, "os2rc: unknown option %s\n", a.c_str());
            return usage();
        }
        else if (script.empty())
            script = a;
        else
            return usage();
    }
    // Usage errors return before any output is touched or removed.
    if (script.empty() || out.res.empty())
        return usage();
    if (opt.cc.empty())
        opt.cc = "cc";

    rc::ResourceSet set;
    std::string blob;
    try
    {
        if (!rc::compileScript(opt, script, &set))
        {
            out.remove();
            return 1;
        }
        std::string error;
        blob = rc::buildBlob(set, &error);
        if (!error.empty())
            throw rc::Error(script, 1, error);
    }
    catch (const rc::Error& e)
    {
        std::fprintf(stderr, "%s:%d: %s\n", e.file.c_str(), e.line, e.what());
        out.remove();
        return 1;
    }

    // From here each step runs only if the one before succeeded.
    bool ok = rc::writeFileAtomic(out.res, blob);
    if (ok && !out.asmFile.empty())
    {
        std::error_code ec;
        // The assembler may run in another directory, so .incbin gets an absolute path.
        std::string abs = std::filesystem::absolute(out.res, ec).string();
        ok = rc::writeFileAtomic(out.asmFile, rc::buildAsm(abs, script));
    }
    if (ok && !out.depfile.empty())
        ok = rc::writeFileAtomic(out.depfile, rc::buildDepfile(out.res, set));
    if (!ok)
    {
        std::fprintf(stderr, "os2rc: cannot write the output of %s\n", script.c_str());
        // Removes the outputs already written too, so that a failure does not leave a partial set.
        out.remove();
        return 1;
    }
    return 0;
}
