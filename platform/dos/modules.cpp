// Modules: libraries loaded at run time (host shared objects found by
// module name along the machine's libpath or among the layer's own system
// libraries, or by path), and the running programs of the machine, known by
// their declared module names. Handles name entries of one table per
// process; a handle of a running program stays valid while it runs.
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <strings.h>
#include <vector>

#include "dos_host.h"
#include "dos_internal.h"

namespace
{
// Keeps the process's table of modules, both loaded host libraries and running programs, and hands
// out handles that are positions in it. DosLoadModule finds the file, then shares an existing
// entry or opens the library with dlopen; DosFreeModule counts back down and closes it.
// DosQueryModuleHandle looks among loaded libraries first, then among running programs, and loads
// nothing. A lock guards the table, and retired entries are marked dead rather than removed, so
// the other handles keep their meaning.
struct Module
{
    std::string name;    // module name as looked up (upper case), e.g. "MDM"
    std::string os2Path; // the module's file, as DosQueryModuleName gives it
    std::string host;    // loaded libraries: the host file
    void* dl = nullptr;  // loaded libraries: the dlopen handle
    int refs = 0;        // loaded libraries: DosLoadModule count
    int pid = 0;         // running programs: the process
    bool live = true;
};

// Recursive because dlopen runs a library's constructors while the lock is held, and these may
// call module functions on the same thread.
std::recursive_mutex modulesLock;
// Only ever appended to. Appending may move the entries, so a Module pointer is good only until
// the next push_back.
std::vector<Module> modules;
// Index 2 gives handle 0x1002. No handle is 0, which leaves NULLHANDLE to mean the calling program
// in DosQueryModuleName.
constexpr HMODULE kFirstHandle = 0x1000;

HMODULE handleOf(size_t index) { return kFirstHandle + (HMODULE)index; }

// Null for a handle out of range or a dead entry. The caller must hold modulesLock for as long as
// it uses the pointer.
Module* moduleOf(HMODULE h)
{
    if (h < kFirstHandle || h - kFirstHandle >= modules.size())
        return nullptr;
    Module* m = &modules[h - kFirstHandle];
    return m->live ? m : nullptr;
}

// Changes ASCII letters only, whatever the locale.
std::string upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 32);
    return u;
}

// "C:\X\MDM.DLL" -> "MDM"
std::string stemOf(std::string_view path)
{
    std::string_view base = dos::lastName(path);
    // Cuts at the first dot, so "A.B.DLL" gives "A".
    size_t dot = base.find('.');
    return upper(dot == std::string_view::npos ? base : base.substr(0, dot));
}

bool isPath(std::string_view name) { return os2host::nameStart(name) > 0; }

// The file a module name stands for, along libpath, then the layer's own
// libraries. False when there is none.
bool findModuleFile(std::string_view name, std::string* host, std::string* os2)
{
    std::string file(name);
    // "MDM" becomes "MDM.DLL"; a name that already has a dot, such as "MDM.DRV", is kept.
    if (file.find('.') == std::string::npos)
        file += ".DLL";
    for (const std::string& dir : os2host::machine().libpath) {
        std::string candidate = dir;
        if (!candidate.empty() && candidate.back() != '\\')
            candidate += '\\';
        candidate += file;
        os2host::ResolvedPath r;
        // A folder that cannot be resolved is passed over, and the first one holding the file
        // wins.
        if (os2host::resolvePath(candidate, &r) == NO_ERROR && r.exists && !r.isDir) {
            *host = r.host;
            *os2 = r.os2;
            return true;
        }
    }
    const std::string& lib = os2host::layerLibDir();
    DIR* d = lib.empty() ? nullptr : opendir(lib.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* de = readdir(d)) {
        // Host file names may differ in case from the name asked for, so the folder is scanned
        // instead of opening the name directly.
        if (strcasecmp(de->d_name, file.c_str()) == 0) {
            *host = lib + "/" + de->d_name;
            *os2 = os2host::os2PathOfHost(*host);
            // Without an OS/2 path for the host file, the bare upper-case file name stands in for
            // it.
            if (os2->empty())
                *os2 = upper(file);
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

// Turns a loader message into the OS/2 result and the failing object.
APIRET loadFailure(const char* message, const std::string& host, std::string_view given, std::string* failing)
{
    std::string text = message ? message : "";
    std::string object = text.substr(0, text.find(':'));
    *failing = std::string(given);
    // The loader names the object it could not open before the first colon. "libx.so.1: cannot
    // open shared object file: ..." while loading another file means a missing dependency, so
    // "libx.so.1" is reported as failing instead of the module asked for.
    if (text.find("cannot open shared object file") != std::string::npos && object != host) {
        size_t slash = object.find_last_of('/');
        *failing = object.substr(slash == std::string::npos ? 0 : slash + 1);
        return ERROR_MOD_NOT_FOUND;
    }
    if (text.find("undefined symbol") != std::string::npos)
        return ERROR_PROC_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
}

APIRET loadModule(std::string_view name, std::string* failing, HMODULE* out)
{
    std::string host, os2;
    if (isPath(name)) {
        os2host::ResolvedPath r;
        APIRET rc = os2host::resolvePath(name, &r);
        if (rc != NO_ERROR) {
            *failing = std::string(name);
            return dos::driveFailure(dos::driveOfPath(name), rc);
        }
        if (!r.exists || r.isDir) {
            *failing = std::string(name);
            return ERROR_FILE_NOT_FOUND;
        }
        host = r.host;
        os2 = r.os2;
    } else if (name.empty() || !findModuleFile(name, &host, &os2)) {
        *failing = std::string(name);
        return ERROR_FILE_NOT_FOUND;
    }
    std::lock_guard<std::recursive_mutex> g(modulesLock);
    // Compared by host file, so loading a library once by name and once by path yields one handle
    // with a count of 2.
    for (size_t i = 0; i < modules.size(); ++i) {
        Module& m = modules[i];
        if (m.live && m.dl && m.host == host) {
            ++m.refs;
            *out = handleOf(i);
            return NO_ERROR;
        }
    }
    // Clears an older error, so that the message read after dlopen belongs to this load.
    dlerror();
    // RTLD_NOW resolves functions at once, so a missing symbol fails the load here and not at the
    // first call.
    void* dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl)
        return loadFailure(dlerror(), host, name, failing);
    Module m;
    // Taken from the file, not from the name given, so a library loaded by path is also found by
    // its plain name.
    m.name = stemOf(os2);
    m.os2Path = os2;
    m.host = host;
    m.dl = dl;
    m.refs = 1;
    modules.push_back(m);
    *out = handleOf(modules.size() - 1);
    return NO_ERROR;
}

// Adds no reference: the handle of a library found here lasts only until its loads are all freed.
APIRET queryModule(std::string_view name, HMODULE* out)
{
    std::lock_guard<std::recursive_mutex> g(modulesLock);
    std::string wanted = upper(name);
    for (size_t i = 0; i < modules.size(); ++i) {
        const Module& m = modules[i];
        if (m.live && m.dl && (m.name == wanted || upper(m.os2Path) == wanted)) {
            *out = handleOf(i);
            return NO_ERROR;
        }
    }
    // Running programs are known by name only, so a path can match nothing but a loaded library.
    if (isPath(name) || name.empty())
        return ERROR_MOD_NOT_FOUND;
    os2host::RunningModule running;
    if (!os2host::findRunningModule(name, &running))
        return ERROR_MOD_NOT_FOUND;
    for (size_t i = 0; i < modules.size(); ++i) {
        Module& m = modules[i];
        // The same process gets its old handle back, even if the entry was marked dead. Freed
        // libraries have no dl either, but their pid is 0. A program started anew has another pid
        // and gets a new entry.
        if (!m.dl && m.name == wanted && m.pid == running.pid) {
            m.live = true;
            m.os2Path = running.os2Path;
            *out = handleOf(i);
            return NO_ERROR;
        }
    }
    Module m;
    m.name = wanted;
    m.os2Path = running.os2Path;
    m.pid = running.pid;
    modules.push_back(m);
    *out = handleOf(modules.size() - 1);
    return NO_ERROR;
}

void journalModule(const char* action, const char* name, APIRET rc)
{
    os2host::journal("module", os2host::JsonFields().add("action", action).add("name", name).add("rc", rc));
}
} // namespace

APIRET DosLoadModule(PSZ pszName, ULONG cbName, PCSZ pszModname, PHMODULE phmod)
{
    APIRET rc;
    if (!pszModname || !phmod)
        rc = ERROR_INVALID_PARAMETER;
    else if (!dos::faulted("DosLoadModule", pszModname, &rc)) {
        std::string failing;
        HMODULE h = 0;
        rc = loadModule(pszModname, &failing, &h);
        if (rc == NO_ERROR)
            *phmod = h;
        else if (pszName && cbName > 0) {
            // Cut to fit with its ending zero: with cbName 5, "LIBFOO" is stored as "LIBF". The
            // check for cbName > 0 keeps the subtraction from wrapping.
            size_t n = failing.size() < cbName - 1 ? failing.size() : cbName - 1;
            std::memcpy(pszName, failing.data(), n);
            pszName[n] = 0;
        }
    }
    journalModule("load", pszModname, rc);
    return rc;
}

APIRET DosFreeModule(HMODULE hmod)
{
    APIRET rc;
    if (dos::faulted("DosFreeModule", "", &rc))
        return rc;
    std::lock_guard<std::recursive_mutex> g(modulesLock);
    Module* m = moduleOf(hmod);
    // Handles of running programs have no dl and cannot be freed.
    if (!m || !m->dl)
        return ERROR_INVALID_HANDLE;
    // Two loads need two frees. After the last one the handle stays invalid, and loading the
    // library again gives a new one.
    if (--m->refs == 0) {
        dlclose(m->dl);
        m->dl = nullptr;
        m->live = false;
    }
    return NO_ERROR;
}

// A program loader linked into the process (the LX loader) gives its
// program an entry of its own for each function, as for its imports.
extern "C" __attribute__((weak)) PFN Os2LoaderEntry(PFN fn);

APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn)
{
    if (!ppfn)
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (dos::faulted("DosQueryProcAddr", pszName ? pszName : "", &rc))
        return rc;
    std::lock_guard<std::recursive_mutex> g(modulesLock);
    Module* m = moduleOf(hmod);
    if (!m || !m->dl)
        return ERROR_INVALID_HANDLE;
    // Host libraries export by name only.
    if (!pszName || !*pszName || ordinal != 0)
        return ERROR_PROC_NOT_FOUND;
    // dlsym compares names exactly, including case.
    void* sym = dlsym(m->dl, pszName);
    if (!sym)
        return ERROR_PROC_NOT_FOUND;
    *ppfn = reinterpret_cast<PFN>(sym);
    // A weak function that nothing defines has a null address, so it must be tested before the
    // call.
    if (Os2LoaderEntry)
        *ppfn = Os2LoaderEntry(*ppfn);
    return NO_ERROR;
}

APIRET DosQueryModuleHandle(PCSZ pszModname, PHMODULE phmod)
{
    APIRET rc;
    if (!pszModname || !phmod)
        rc = ERROR_INVALID_PARAMETER;
    else if (!dos::faulted("DosQueryModuleHandle", pszModname, &rc))
        rc = queryModule(pszModname, phmod);
    // Reached on every path, so failed queries are journaled with their result too.
    journalModule("query", pszModname, rc);
    return rc;
}

APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch)
{
    if (!pch)
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (dos::faulted("DosQueryModuleName", "", &rc))
        return rc;
    std::string path;
    if (hmod == NULLHANDLE) {
        path = os2host::programPathOs2();
    } else {
        std::lock_guard<std::recursive_mutex> g(modulesLock);
        Module* m = moduleOf(hmod);
        if (!m)
            return ERROR_INVALID_HANDLE;
        if (!m->dl) {
            // A program's handle lasts as long as the program.
            os2host::RunningModule running;
            // The pid is compared as well, so a handle does not pass to a later process running
            // under the same name.
            if (!os2host::findRunningModule(m->name, &running) || running.pid != m->pid) {
                m->live = false;
                return ERROR_INVALID_HANDLE;
            }
        }
        path = m->os2Path;
    }
    // Works on the local copy, after the lock has been released.
    return dos::copyOut(path, pch, cbName) ? NO_ERROR : ERROR_BAD_LENGTH;
}

// Finds the file by the same rules as loadModule but opens nothing and leaves the table alone, so
// it takes no lock. The outputs are written only on success.
bool os2host::findModule(std::string_view name, std::string* host, std::string* os2)
{
    if (name.empty())
        return false;
    if (!isPath(name))
        return findModuleFile(name, host, os2);
    os2host::ResolvedPath r;
    if (os2host::resolvePath(name, &r) != NO_ERROR || !r.exists || r.isDir)
        return false;
    *host = r.host;
    *os2 = r.os2;
    return true;
}
