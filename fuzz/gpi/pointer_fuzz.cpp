// Pointer and icon resource bytes: decoded or refused, never read outside
// the input.
#include <cstdlib>

#include "gpi_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    os2host::Surface s;
    if (os2host::decodePointerBytes(data, size, &s) &&
        (s.cx <= 0 || s.cy <= 0 || s.pels.size() != (size_t)s.cx * (size_t)s.cy))
        std::abort();
    return 0;
}
