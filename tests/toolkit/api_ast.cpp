/*
 * Turns clang's JSON syntax tree of a header set into tables of functions, typedefs and record
 * names. readBoth calls readDeclarations once per header set; that compiles the prologue through
 * runProbe, and collect fills the tables while it walks the tree. ok stays false on each early
 * return, so a caller tests it before it uses the tables.
 */
#include "api_ast.h"

#include "probe.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace
{

// typedef struct _X { ... } X; is an elaborated record type.
bool namesRecord(const nlohmann::json& typedefDecl)
{
    if (!typedefDecl.contains("inner")) return false;
    // inner[0] is the aliased type. The loop peels nested ElaboratedType wrappers, so a typedef of
    // a pointer to a struct ends at another kind and is no record.
    const nlohmann::json* t = &typedefDecl["inner"][0];
    while (t->value("kind", "") == "ElaboratedType" && t->contains("inner"))
        t = &(*t)["inner"][0];
    return t->value("kind", "") == "RecordType";
}

void collect(const nlohmann::json& decls, ApiDeclarations& api)
{
    for (const nlohmann::json& d : decls)
    {
        std::string kind = d.value("kind", "");
        if (kind == "LinkageSpecDecl" && d.contains("inner"))
        {
            // Declarations inside an extern "C" block sit one level down, so they need the
            // recursion.
            collect(d["inner"], api);
        }
        else if (kind == "FunctionDecl" && !d.value("isImplicit", false) && d.contains("name"))
        {
            // emplace keeps the type of the first declaration when a name is declared again.
            api.functions.emplace(d["name"].get<std::string>(), d["type"].value("qualType", ""));
        }
        else if (kind == "TypedefDecl" && !d.value("isImplicit", false) && d.contains("name"))
        {
            std::string name = d["name"].get<std::string>();
            api.typedefs.emplace(name, d["type"].value("qualType", ""));
            if (namesRecord(d)) api.records.insert(name);
        }
    }
}

} // namespace

ApiDeclarations readDeclarations(const Settings& s, Headers h, const std::string& prologue)
{
    ApiDeclarations api;
    Compiler c = compiler32(s, h);
    std::string name = std::string(prologue.empty() ? "api-" : "clib-") + headersName(h);
    ProbeRun run = runProbe(s, c, name, prologue.empty() ? wholeApiPrologue(s) : prologue, {},
                            ProbeOutput::WholeAst);
    if (!run.started) return api;
    // The C library alone is no header set of ours: its errors are not ours.
    if (prologue.empty()) api.headerErrors = reportHeaderErrors(s, h, run);
    // The false turns parse exceptions off: broken JSON comes back discarded and leaves ok false.
    nlohmann::json tu = nlohmann::json::parse(run.output, nullptr, false);
    if (tu.is_discarded() || !tu.contains("inner")) return api;
    collect(tu["inner"], api);
    api.ok = true;
    return api;
}

bool readBoth(const Settings& s, ApiDeclarations& toolkit, ApiDeclarations& ours)
{
    toolkit = readDeclarations(s, Headers::Toolkit);
    ours = readDeclarations(s, Headers::Ours);
    if (toolkit.ok && ours.ok) return true;
    std::printf("FAIL: cannot read the declarations (%s)\n", s.clang.c_str());
    return false;
}
