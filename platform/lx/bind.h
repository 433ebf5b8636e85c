// Imports of an LX program bound to the host layer: each module's ordinals
// name the layer's functions (the toolkit's ordinal table, built in), and a
// call goes through a small thunk that moves it off the program's stack.
#pragma once

#include <cstdint>
#include <string>

namespace lx
{

// The toolkit's name of (module, ordinal), or null when the table has none;
// where it gives one ordinal two names, the first the layer has.
const char* ordinalName(const std::string& module, uint32_t ordinal);
// True when the table knows the module: the host layer stands in for it.
bool hostModule(const std::string& module);

// The address a 32-bit import binds to: a thunk into the layer's function
// of that name, or 0 when the layer lacks it.
uint32_t bindFunction(const char* name);
// The same for a function's address (DosQueryProcAddr of a layer library).
uint32_t bindAddress(const void* fn);

// A 16:16 pointer (selector << 16 | offset) to a stub in a 16-bit code
// segment: a call to it ends the program as an unknown import of
// (module, ordinal). 0 when no stub can be made.
uint32_t bindStub16(const std::string& module, uint32_t ordinal);

// The import behind a stub that was called, from the trapping CS:IP.
bool stubImport(uint32_t cs, uint32_t ip, std::string* module, uint32_t* ordinal);

} // namespace lx
