// toolkit_check CHECK [--name value ...]: one of the checks that hold the
// host layer's API to the genuine OS/2 toolkit (tests/toolkit/README.md).
#include "checks.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    std::string check = argc > 1 ? argv[1] : "";
    if (check == "layouts" && argc > 2)
    {
        Settings s = parseSettings(argc, argv, 3);
        return checkLayouts(s, argv[2]);
    }
    Settings s = parseSettings(argc, argv, 2);
    if (check == "programs") return checkPrograms(s);
    if (check == "constants") return checkConstants(s);
    if (check == "prototypes") return checkPrototypes(s);
    if (check == "types") return checkTypes(s);
    if (check == "records") return checkRecordsListed(s);
    std::fprintf(stderr, "usage: toolkit_check programs|layouts "
                         "toolkit|ours|host|constants|prototypes|types|records "
                         "[--name value ...]\n");
    return 2;
}
