// A string bundle and a binary dialog template from the same bytes: both
// readers refuse what is malformed without reading outside the input.
#include <cstdint>
#include <string>
#include <vector>

#include "resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size); // exactly `size` bytes
    std::string text;
    for (ULONG i = 0; i < 16; ++i)
        os2host::os2BundleString(copy.data(), copy.size(), i, &text);
    os2host::DialogTemplate t;
    os2host::decodeOs2DialogTemplate(copy.data(), copy.size(), &t);
    return 0;
}
