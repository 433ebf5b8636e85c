// Every source of the programs compiles against the toolkit's headers
// instead of the host layer's: an OS/2 program that builds for OS/2.
#include "checks.h"

#include "run_tool.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace
{

bool isSource(const fs::path& p)
{
    return p.extension() == ".cpp" || p.extension() == ".cc" || p.extension() == ".c";
}

// One slot per source, filled by a worker and printed after all have finished. rawErr is kept for
// a compiler failure that gives no parsed error.
struct SourceResult
{
    std::string path;
    int exitCode = 0;
    std::vector<Diagnostic> errors;
    std::string rawErr;
};

} // namespace

int checkPrograms(const Settings& s)
{
    if (skipped(s, true)) return kSkipped;

    // The sources, and the programs' own folders (those with headers) for
    // the include path, as their build has them.
    std::vector<std::string> sources;
    std::set<std::string> folders;
    for (const std::string& root : s.roots)
    {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        {
            if (!e.is_regular_file()) continue;
            if (isSource(e.path())) sources.push_back(e.path().string());
            // The set keeps a folder once, however many headers it holds.
            if (e.path().extension() == ".h") folders.insert(e.path().parent_path().string());
        }
    }
    // Directory iteration has no fixed order; sorting makes the report come out the same from run
    // to run.
    std::sort(sources.begin(), sources.end());
    if (sources.empty())
    {
        std::printf("FAIL: no program sources under the given folders\n");
        return kFail;
    }

    Compiler c = compiler32(s, Headers::Toolkit);
    // Built in full before the threads start; each worker copies it and adds its own source, so it
    // needs no lock.
    std::vector<std::string> common{c.program};
    common.insert(common.end(), c.flags.begin(), c.flags.end());
    // -include puts crt_itoa.h ahead of each source's first line, and -Wno-error keeps warnings
    // from becoming errors.
    common.insert(common.end(),
                  {"-fsyntax-only", "-Wno-error", "-include", s.checks + "/crt_itoa.h"});
    for (const std::string& f : folders)
        common.push_back("-I" + f);

    std::vector<SourceResult> results(sources.size());
    // next++ hands out each index once, so no two threads write the same result, and the vector,
    // sized beforehand, needs no lock. A thread stops when the index it draws is past the last
    // source.
    std::atomic<size_t> next{0};
    auto worker = [&]
    {
        for (size_t i; (i = next++) < sources.size();)
        {
            bool isC = fs::path(sources[i]).extension() == ".c";
            std::vector<std::string> argv = common;
            argv.insert(argv.end(),
                        {"-x", isC ? "c" : "c++", isC ? "-std=c11" : "-std=c++20", sources[i]});
            ToolRun run = runTool(argv);
            results[i].path = sources[i];
            results[i].exitCode = run.exitCode;
            results[i].errors = parseErrors(run.err);
            results[i].rawErr = run.err;
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1
    // thread, and 16 into 8.
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < n; ++t)
        pool.emplace_back(worker);
    for (std::thread& t : pool)
        t.join();

    size_t errorCount = 0, failedFiles = 0;
    for (const SourceResult& r : results)
    {
        std::string name = relativeTo(r.path, s.top);
        // An exit code other than 0 fails the source even without parsed errors. Such a source
        // adds 0 to errorCount, so the verdict rests on failedFiles.
        bool failed = r.exitCode != 0 || !r.errors.empty();
        if (!failed)
        {
            std::printf("ok      %s\n", name.c_str());
            continue;
        }
        ++failedFiles;
        errorCount += r.errors.size();
        std::printf("ERRORS  %s: %zu\n", name.c_str(), r.errors.size());
        for (const Diagnostic& d : r.errors)
        {
            std::printf("    %s\n", relativeTo(d.text, s.top).c_str());
            for (const std::string& note : d.notes)
                std::printf("        %s\n", relativeTo(note, s.top).c_str());
        }
        if (r.errors.empty())
            std::printf("    the compiler failed (exit %d):\n%s\n", r.exitCode, r.rawErr.c_str());
    }
    if (failedFiles == 0)
    {
        std::printf("PASS: all %zu program sources compile against the toolkit headers\n",
                    sources.size());
        return kPass;
    }
    std::printf("FAIL: %zu errors in %zu of %zu program sources against the toolkit headers\n",
                errorCount, failedFiles, sources.size());
    return kFail;
}
