// An LX executable from arbitrary bytes: the reader refuses what is damaged
// without reading outside the file, and what it accepts is consistent: its
// fixups lie in their objects' pages and name modules it read, its
// resources lie inside their objects.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lx_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size); // exactly `size` bytes
    lx::Image img;
    std::string error;
    if (!lx::readImage(copy.data(), copy.size(), &img, &error))
    {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const lx::Fixup& f : img.fixups)
    {
        if (f.object >= img.objects.size()) std::abort();
        if ((f.kind == lx::kTargetImportOrdinal || f.kind == lx::kTargetImportName) &&
            (f.targetObject == 0 || f.targetObject > img.importModules.size()))
            std::abort();
    }
    for (const lx::ResourceEntry& r : img.resources)
        if (r.object == 0 || r.object > img.objects.size() ||
            r.offset + (uint64_t)r.size > img.objects[r.object - 1].bytes.size())
            std::abort();
    return 0;
}
