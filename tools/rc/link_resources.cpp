// Compiled into every program that has resources: registers the blobs that
// the assembler files made by os2rc list in the section qm_resource_list.
#include <cstddef>

#include "resources.h"

namespace
{
struct LinkedBlob
{
    const void* data;
    size_t size;
};
} // namespace

// The linker provides the bounds of a section whose name is an identifier.
extern "C" const LinkedBlob __start_qm_resource_list[] __attribute__((weak, visibility("hidden")));
extern "C" const LinkedBlob __stop_qm_resource_list[] __attribute__((weak, visibility("hidden")));

__attribute__((constructor)) static void registerLinkedResources()
{
    for (const LinkedBlob* b = __start_qm_resource_list; b && b < __stop_qm_resource_list; ++b)
        Os2RegisterResources(b->data, b->size);
}
