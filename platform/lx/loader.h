// Placing an LX executable in this process: its objects at their bases,
// its fixups applied, its imports bound to the host layer.
#pragma once

#include <string>

#include "lx_image.h"

namespace lx
{

// Why a load failed: what the journal's `lx` event says.
struct LoadProblem
{
    std::string action; // "load", "import", "fixup"
    std::string what;   // a sentence
    std::string module; // an import's module, and its ordinal or name
    uint32_t ordinal = 0;
    std::string name;
};

// Maps and fixes up every object but the resource objects, which stay in
// `img`. False with *problem on the first fault.
bool placeImage(const Image& img, LoadProblem* problem);

// Where a resource's bytes are once the image is placed.
const void* resourceData(const Image& img, const ResourceEntry& r);

} // namespace lx
