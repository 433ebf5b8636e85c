// A resource blob and a dialog template from the same bytes: both checks
// must refuse what is malformed without reading outside the input, and a
// template that decodes must encode back to the very same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "output.h"
#include "resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so that any read past the end is seen.
    std::vector<uint8_t> copy(data, data + size);
    os2host::validResourceBlob(copy.data(), copy.size());
    os2host::DialogTemplate t;
    if (os2host::decodeDialogTemplate(copy.data(), copy.size(), &t))
    {
        std::string again = rc::encodeDialog(t);
        if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
            std::abort();
    }
    return 0;
}
