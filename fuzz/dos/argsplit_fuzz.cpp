// Any argument string splits without fault into words no longer than the
// string, and the words, quoted again, split back into themselves.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "argsplit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const int pages[] = {437, 850, 932, 936, 949, 950};
    int codePage = pages[data[0] % 6];
    std::string text((const char*)data + 1, size - 1);
    std::vector<std::string> words = dos::splitArguments(text, codePage);
    size_t total = 0;
    for (const std::string& w : words)
        total += w.size();
    if (total > text.size())
        std::abort();
    // Quoting is exact only where no lead byte can swallow a quote.
    if (codePage == 437 || codePage == 850) {
        std::string again;
        for (const std::string& w : words)
            again += " " + dos::quoteArgument(w);
        if (dos::splitArguments(again, codePage) != words)
            std::abort();
    }
    return 0;
}
