// The text INI model of MMPM2.INI and DESKTOP.INI on arbitrary bytes:
// parsed, written and parsed again, the model is the same, and writing it
// again gives the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "initext.h"

namespace
{
bool same(const std::vector<initext::Entry>& a, const std::vector<initext::Entry>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].value != b[i].value)
            return false;
    return true;
}

bool same(const initext::File& a, const initext::File& b)
{
    if (!same(a.preamble, b.preamble) || a.sections.size() != b.sections.size())
        return false;
    for (size_t i = 0; i < a.sections.size(); ++i)
        if (a.sections[i].name != b.sections[i].name || !same(a.sections[i].entries, b.sections[i].entries))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    initext::File first = initext::parse(std::string_view((const char*)data, size));
    std::string written = initext::format(first);
    initext::File again = initext::parse(written);
    if (!same(first, again) || initext::format(again) != written)
        std::abort();
    return 0;
}
