// Writes <dir>/big.bin (a large binary resource) and <dir>/big.rc, a
// generated script that names it, as the launcher's build makes its payload
// groups.
#include <cstdio>
#include <string>
#include <vector>

#include "blob_pattern.h"
#include "lookup_ids.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::string dir = argv[1];
    std::vector<unsigned char> bytes(rctest::kBigSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = rctest::patternByte((uint32_t)i);
    FILE* f = std::fopen((dir + "/big.bin").c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        return 1;
    f = std::fopen((dir + "/big.rc").c_str(), "w");
    if (!f)
        return 1;
    std::fprintf(f, "RESOURCE %d %d \"big.bin\"\nSTRINGTABLE\nBEGIN\n    %d, \"1\"\nEND\n", RT_PAYLOAD, BIG_ID,
                 STR_BIG_COUNT);
    return std::fclose(f) == 0 ? 0 : 1;
}
