// The toolkit checks; each prints what it found and returns kPass, kFail
// or kSkipped (with the reason printed).
#pragma once

#include "compile_env.h"

#include <string>
#include <vector>

// Every program source compiles against the toolkit's headers.
int checkPrograms(const Settings& s);

// Where layouts.cpp is compiled: "toolkit" (i386), "ours" (i386), "host".
int checkLayouts(const Settings& s, const std::string& where);

// The constants both header sets define have the same values.
int checkConstants(const Settings& s);

// The functions both declare have the same prototypes.
int checkPrototypes(const Settings& s);

// The typedefs that both declare name the same types.
int checkTypes(const Settings& s);

// Every record both declare is one that layouts.cpp checks.
int checkRecordsListed(const Settings& s);

// The records of layouts.cpp (its source text), in its order: each block is
// guarded by #ifndef QM_LACKS_<record>.
std::vector<std::string> layoutsRecords(const std::string& source);
