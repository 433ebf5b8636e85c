// Resources linked into the program (module 0) or a module, served from the
// tables that the resource compiler built. A resource handed out stays
// readable until DosFreeResource gives it back.
#include <map>
#include <mutex>

#include "dos_internal.h"
#include "resources.h"

namespace
{
std::mutex lentLock;
std::map<const void*, int> lent; // resource data -> DosGetResource count

bool lookUp(HMODULE hmod, ULONG type, ULONG id, os2host::Resource* res)
{
    return os2host::findResource(hmod, type, id, res) && res->data;
}
} // namespace

APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb)
{
    if (!ppb)
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (dos::faulted("DosGetResource", std::to_string(idType) + " " + std::to_string(idName), &rc))
        return rc;
    os2host::Resource res;
    if (!lookUp(hmod, idType, idName, &res))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> g(lentLock);
    ++lent[res.data];
    *ppb = const_cast<void*>(res.data);
    return NO_ERROR;
}

APIRET DosQueryResourceSize(HMODULE hmod, ULONG idt, ULONG idn, PULONG pulsize)
{
    if (!pulsize)
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (dos::faulted("DosQueryResourceSize", std::to_string(idt) + " " + std::to_string(idn), &rc))
        return rc;
    os2host::Resource res;
    if (!lookUp(hmod, idt, idn, &res))
        return ERROR_INVALID_PARAMETER;
    *pulsize = res.size;
    return NO_ERROR;
}

APIRET DosFreeResource(PVOID pb)
{
    APIRET rc;
    if (dos::faulted("DosFreeResource", "", &rc))
        return rc;
    std::lock_guard<std::mutex> g(lentLock);
    auto it = lent.find(pb);
    if (it == lent.end())
        return ERROR_INVALID_PARAMETER;
    if (--it->second == 0)
        lent.erase(it);
    return NO_ERROR;
}
