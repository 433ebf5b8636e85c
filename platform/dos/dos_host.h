// What the control program offers the other libraries of the host layer.
// Product code never includes this.
#pragma once

#include <string>
#include <string_view>

#include "host.h"

namespace os2host
{

// The file a module name stands for, found as DosLoadModule finds it: a
// path as given; a name (".DLL" added unless it has an extension) along the
// machine's libpath, then among the layer's own libraries. Only found,
// never loaded.
OS2HOST_API bool findModule(std::string_view name, std::string* host, std::string* os2);

} // namespace os2host
