// The resource compiler's statements on arbitrary preprocessed text, with
// the macros of the OS/2 headers: a script gives resources or a script
// error, never a crash or a hang. Every dialog it compiles decodes back to
// the same bytes, and the blob of what it compiled is well formed.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_machine.h"
#include "lexer.h"
#include "output.h"
#include "parser.h"
#include "resources.h"

namespace
{
rc::PreprocessOptions options;
rc::Preprocessed headers; // the macros of os2.h
std::string script;       // where the script stands: its folder holds a small file
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string d = FuzzFolder();
    std::ofstream(d + "/headers.rc") << "#include \"os2.h\"\n";
    std::ofstream(d + "/icon.bin") << "some bytes";
    options.cc = RC_CC;
    options.includes = {PLATFORM_INCLUDE};
    if (!rc::preprocess(options, d + "/headers.rc", &headers))
        std::abort();
    // A RCINCLUDE in the text would run the preprocessor on whatever file it
    // names: it is refused instead.
    options.cc = "/bin/false";
    script = d + "/fuzz.rc";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rc::Preprocessed pp;
    pp.text.assign((const char*)data, size);
    pp.macros = headers.macros;
    rc::ResourceSet set;
    try
    {
        if (!rc::compilePreprocessed(options, std::move(pp), script, &set))
            return 0;
    }
    catch (const rc::Error&)
    {
        return 0;
    }
    for (const auto& [key, bytes] : set.entries)
        if (key.first == RT_DIALOG)
        {
            os2host::DialogTemplate t;
            if (!os2host::decodeDialogTemplate(bytes.data(), bytes.size(), &t) || rc::encodeDialog(t) != bytes)
                std::abort();
        }
    std::string error;
    std::string blob = rc::buildBlob(set, &error);
    if (!blob.empty() && !os2host::validResourceBlob(blob.data(), blob.size()))
        std::abort();
    return 0;
}
