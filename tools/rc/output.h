// The compiled forms: dialog template bytes, the resource blob, the
// assembler file that links the blob, the dependency file.
#pragma once

#include <string>

#include "parser.h"
#include "resources.h"

namespace rc
{

std::string encodeDialog(const os2host::DialogTemplate& t);
// The blob's bytes (layout in resources.h); empty with *error set when it
// cannot hold them (over 4 GiB).
std::string buildBlob(const ResourceSet& set, std::string* error);
// An assembler source that includes the blob file at `blobPath` and lists it
// for the program's resource registration.
std::string buildAsm(const std::string& blobPath, const std::string& script);
// A make-style dependency line: target: deps...
std::string buildDepfile(const std::string& target, const ResourceSet& set);

// Writes a whole file under a temporary name, then renames it into place.
bool writeFileAtomic(const std::string& path, const std::string& bytes);

} // namespace rc
