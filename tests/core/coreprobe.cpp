// A small program on the machine for the tests: it runs the commands given
// as arguments, in order, and prints one result line per command.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "dos_host.h"
#include "host.h"

using namespace os2host;

// Takes two digits at a time, so "4a4b" gives "JK" and an odd digit at the end is dropped. A pair
// that strtol cannot read, such as "zz", becomes a zero byte.
static std::string unhex(const char* s)
{
    std::string out;
    for (size_t i = 0; s[i] && s[i + 1]; i += 2)
        out += (char)std::strtol(std::string(s + i, 2).c_str(), nullptr, 16);
    return out;
}

int main(int argc, char** argv)
{
    // Set by the exit command, which does not stop the loop: the commands after it still run, and
    // the last exit given decides the code.
    int exitCode = 0;
    for (int i = 1; i < argc; ++i)
    {
        std::string cmd = argv[i];
        // Moves i on to the operand it returns, so the loop's own ++i then lands on the next
        // command. With no arguments left it returns an empty string and i stays put. A command
        // with two operands must fetch the first in an earlier statement, because C++ does not fix
        // the order in which the arguments of one call are evaluated.
        auto arg = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (cmd == "argv0")
            std::printf("argv0 %s\n", argv[0]);
        else if (cmd == "statedir")
            std::printf("statedir [%s] [%s]\n", machine().stateDir.c_str(), runStateDir().c_str());
        else if (cmd == "libdir")
            std::printf("libdir [%s]\n", layerLibDir().c_str());
        else if (cmd == "cmdline")
            std::printf("cmdline [%s]\n", rawCommandLine().c_str());
        else if (cmd == "resolve")
        {
            const char* p = arg();
            ResolvedPath r;
            // On failure only the code is printed, so r is read only after a call that succeeded.
            APIRET rc = resolvePath(p, &r);
            if (rc)
                std::printf("resolve rc=%u\n", rc);
            else
                std::printf("resolve rc=0 drive=%d os2=%s host=%s exists=%d dir=%d ro=%d\n",
                            r.drive, r.os2.c_str(), r.host.c_str(), r.exists, r.isDir, r.readonly);
        }
        else if (cmd == "os2of")
            std::printf("os2of [%s]\n", os2PathOfHost(arg()).c_str());
        else if (cmd == "drive")
            std::printf("drive %c\n", 'A' + currentDrive());
        else if (cmd == "setdrive")
            std::printf("setdrive %d\n", setCurrentDrive(std::toupper(arg()[0]) - 'A') ? 1 : 0);
        else if (cmd == "cwd")
            std::printf("cwd [%s]\n", currentDirOf(std::toupper(arg()[0]) - 'A').c_str());
        else if (cmd == "setcwd") // drive letter, dir
        {
            // Drives count from 0 for A, so "c" gives 67 - 65 = 2. The letter has to be taken
            // before the directory, which is the next operand.
            int d = std::toupper(arg()[0]) - 'A';
            setCurrentDirOf(d, arg());
            std::printf("setcwd ok\n");
        }
        else if (cmd == "free")
            std::printf("free %llu\n",
                        (unsigned long long)driveFreeBytes(std::toupper(arg()[0]) - 'A'));
        else if (cmd == "charge") // drive, bytes
        {
            int d = std::toupper(arg()[0]) - 'A';
            long long n = std::atoll(arg());
            std::printf("charge %d\n", chargeDrive(d, n) ? 1 : 0);
        }
        else if (cmd == "fault") // call, target
        {
            const char* call = arg();
            const char* target = arg();
            // If fault() leaves v alone, -12345 shows up in the output, which tells an untouched
            // value from one set to 0.
            long v = -12345;
            bool hit = fault(call, target, &v);
            std::printf("fault %d %ld\n", hit ? 1 : 0, v);
        }
        else if (cmd == "value") // section, key
        {
            const char* s = arg();
            const char* k = arg();
            std::printf("value [%s]\n", machineValue(s, k, "<none>").c_str());
        }
        else if (cmd == "journal") // event, hex bytes
        {
            const char* ev = arg();
            // Passing the bytes as hex lets a test include a zero byte, which a program argument
            // cannot hold.
            journal(ev, JsonFields().add("bytes", unhex(arg())));
            std::printf("journal ok\n");
        }
        else if (cmd == "journaln") // count: many events, for concurrent appends
        {
            int n = std::atoi(arg());
            // The padding makes each record longer than 3000 bytes, so that writers running at
            // once have long appends to keep apart. The events are numbered from 0 to n - 1, which
            // lets a reader see whether one is lost.
            std::string big(3000, 'x');
            for (int k = 0; k < n; ++k)
                journal("burst", JsonFields().add("n", k).add("pad", big));
            std::printf("journaln ok\n");
        }
        else if (cmd == "env")
        {
            const char* v = std::getenv(arg());
            std::printf("env [%s]\n", v ? v : "<unset>");
        }
        else if (cmd == "chargen") // drive, bytes, count: how many charges fit
        {
            int d = std::toupper(arg()[0]) - 'A';
            long long n = std::atoll(arg());
            int count = std::atoi(arg()), ok = 0;
            // Goes on after a refused charge, so the result counts the successes among all the
            // attempts: if 3 of 5 are accepted, it prints "chargen 3".
            for (int k = 0; k < count; ++k)
                ok += chargeDrive(d, n) ? 1 : 0;
            std::printf("chargen %d\n", ok);
        }
        else if (cmd == "clock")
            std::printf("clock %llu\n", (unsigned long long)clockMs64());
        else if (cmd == "clock32") // the 32-bit clock and the full one, read together
        {
            // The full clock is read first, so time that passes between the two calls can show
            // only in the 32-bit value. A comparison of the two has to allow for that small gap.
            uint64_t full = clockMs64();
            ULONG low = clockMs();
            std::printf("clock32 %lu %llu\n", (unsigned long)low, (unsigned long long)full);
        }
        else if (cmd == "sleep")
        {
            sleepMachineMs((uint64_t)std::atoll(arg()));
            std::printf("sleep ok\n");
        }
        else if (cmd == "declare")
        {
            Os2DeclareModule(arg());
            std::printf("declare ok\n");
        }
        else if (cmd == "find")
        {
            RunningModule m;
            // The fields are printed whether or not a module was found; the first number says if
            // they mean anything.
            bool ok = findRunningModule(arg(), &m);
            std::printf("find %d %s %s %d\n", ok ? 1 : 0, m.name.c_str(), m.os2Path.c_str(), m.pid);
        }
        else if (cmd == "input")
        {
            InputLine l;
            bool ok = takeInputLine(arg(), &l);
            std::printf("input %d [%s]\n", ok ? 1 : 0, l.text.c_str());
        }
        else if (cmd == "write") // os2 path, text
        {
            const char* p = arg();
            std::printf("write rc=%u\n", replaceFile(p, arg()));
        }
        else if (cmd == "read")
        {
            std::string b;
            // Every error code is reduced to 0 here, so the output tells that a read failed but
            // not why. The text is printed as a C string and ends at the first zero byte.
            bool ok = readFile(arg(), &b) == NO_ERROR;
            std::printf("read %d [%s]\n", ok ? 1 : 0, b.c_str());
        }
        else if (cmd == "settings")
            std::printf("settings display=%s scale=%g cp=%d machine=%s\n",
                        settings().display.c_str(), settings().clockScale, settings().codePage,
                        settings().machineFile.c_str());
        else if (cmd == "system")
        {
            std::printf("screen %dx%d\n", machine().screenCx, machine().screenCy);
            std::printf("privatemem %llu\n", (unsigned long long)machine().privateMem);
            // An empty list prints nothing, so the number of result lines for this command depends
            // on the machine.
            for (const auto& l : machine().libpath)
                std::printf("libpath [%s]\n", l.c_str());
            for (const auto& f : machine().fonts)
            {
                std::printf("font [%s] [%s]", f.face.c_str(), f.hostFont.c_str());
                for (int h : f.heights)
                    std::printf(" %d", h);
                std::printf("\n");
            }
        }
        else if (cmd == "drives")
        {
            // Only drives that are present get a line, in letter order; with none present there is
            // no output.
            for (int d = 0; d < 26; ++d)
                if (machine().drives[d].present)
                    std::printf("drive %c: %s\n", 'A' + d, machine().drives[d].hostDir.c_str());
        }
        else if (cmd == "wait") // until this host file exists
        {
            const char* f = arg();
            // There is no time limit: the process looks every 2 ms until another one creates the
            // file.
            while (access(f, F_OK) != 0)
                usleep(2000);
            std::printf("wait ok\n");
        }
        else if (cmd == "touch")
        {
            // Mode "w" also empties a file that already exists. This command prints no result
            // line, whether or not the file could be opened.
            FILE* f = std::fopen(arg(), "w");
            if (f) std::fclose(f);
        }
        else if (cmd == "forkexit") // a child that ends before it could exec
        {
            pid_t pid = fork();
            // std::exit, unlike _exit, runs the exit handlers and static destructors in the child,
            // so any cleanup registered in the parent runs in this copy too. Earlier output was
            // flushed after each command, so the child has none of it left to print a second time.
            if (pid == 0) std::exit(7);
            int st = 0;
            waitpid(pid, &st, 0);
            std::printf("forkexit %d\n", WEXITSTATUS(st));
        }
        else if (cmd == "exit")
            exitCode = std::atoi(arg());
        else
        {
            std::printf("unknown %s\n", cmd.c_str());
            // Ends the run at once: the remaining commands are skipped and a code set by an
            // earlier exit command is ignored.
            return 99;
        }
        // Lets a process reading through a pipe or file see each result when its command ends,
        // even if the next one sleeps or waits.
        std::fflush(stdout);
    }
    return exitCode;
}
