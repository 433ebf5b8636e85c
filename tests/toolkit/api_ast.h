// What a header set declares, read from clang's JSON dump of the whole API.
#pragma once

#include "compile_env.h"

#include <map>
#include <set>
#include <string>

struct ApiDeclarations
{
    bool ok = false;
    bool headerErrors = false;
    std::map<std::string, std::string> functions; // name -> type as written
    std::set<std::string> records;                // typedef names of structs and unions
    std::map<std::string, std::string> typedefs;  // every typedef: name -> type as written
};

// The prologue is the whole API unless given.
ApiDeclarations readDeclarations(const Settings& s, Headers h, const std::string& prologue = "");

// Both sides' declarations; false (with the reason printed) if either
// cannot be read.
bool readBoth(const Settings& s, ApiDeclarations& toolkit, ApiDeclarations& ours);
