// The Workplace Shell stand-in: registered classes and created objects,
// kept in C:\OS2\WPS\DESKTOP.INI on the machine so that they outlive the
// process, as the desktop's do. Every change rewrites the whole file
// (new file, then rename).
#include <cstdlib>
#include <string>

#include "dos_host.h"
#include "host.h"
#include "initext.h"

namespace
{
// Both halves of the state use this path as the machine spells it: loadState and saveState hand it
// to initext unchanged.
const char kStateFile[] = "C:\\OS2\\WPS\\DESKTOP.INI";
const char kClasses[] = "Classes";
const char kDesktop[] = "Desktop";
// The trailing space belongs to the prefix. A section name is this text plus the handle in
// decimal, so the first object is kept under "Object 131073".
const char kObjectPrefix[] = "Object ";
// Counters below this are raised to it, so 0 stays free to mean failure.
const HOBJECT kFirstHandle = 0x20001;
// Stopping short of the 32-bit limit keeps the stored counter, h + 1, within 32 bits as well.
const unsigned long kLastHandle = 0xFFFFFFF0UL;

// Classes the shell itself provides.
const char* const kBuiltinClasses[] = {"WPObject", "WPFolder", "WPProgram", "WPShadow", "WPDataFile", "WPDesktop"};
// Folders every desktop has, by object id.
const char* const kStandardFolders[] = {"<WP_DESKTOP>", "<WP_OS2SYS>",  "<WP_PROGRAMSFOLDER>", "<WP_CONFIG>",
                                        "<WP_PROMPTS>", "<WP_START>",   "<WP_TOOLS>",          "<WP_GAMES>",
                                        "<WP_INFO>",    "<WP_DRIVES>",  "<WP_TEMPS>",          "<WP_NOWHERE>"};

// Null becomes an empty string, because building a std::string from null is undefined. The checks
// further on therefore treat null and "" alike.
std::string str(PCSZ p) { return p ? std::string(p) : std::string(); }

bool loadState(initext::File* ini) { return initext::load(kStateFile, ini); }

bool saveState(const initext::File& ini) { return initext::save(kStateFile, ini); }

// The class library is only found, as DosLoadModule finds modules; it is
// never loaded or run.
bool findClassLibrary(const std::string& name)
{
    // Both paths are thrown away; the answer is just whether the module was found.
    std::string host, os2;
    return os2host::findModule(name, &host, &os2);
}

bool classRegistered(const initext::File& ini, const std::string& cls)
{
    // Built-in classes have no entry in the file, so they are tried before the Classes section,
    // which may not exist yet.
    for (const char* b : kBuiltinClasses)
        if (initext::sameName(b, cls))
            return true;
    const initext::Section* s = initext::findSection(ini, kClasses);
    return s && initext::findEntry(*s, cls);
}

bool isObjectSection(const initext::Section& s)
{
    // sizeof counts the closing NUL, hence the - 1: the prefix is 7 characters. The > asks for at
    // least one character after it, so a section named by the bare prefix is no object.
    return s.name.size() > sizeof kObjectPrefix - 1 && initext::sameName(s.name.substr(0, sizeof kObjectPrefix - 1), kObjectPrefix);
}

// The value of KEY=value in a setup string ("KEY=v;KEY2=w;"), or empty.
std::string setupValue(const std::string& setup, std::string_view key)
{
    // The first matching item wins, and items without '=' are passed over. A value may itself hold
    // '=', since the split is at the first one: "A=x=y;" gives "x=y" for A.
    size_t pos = 0;
    while (pos < setup.size()) {
        size_t end = setup.find(';', pos);
        // The last item needs no closing semicolon.
        if (end == std::string::npos)
            end = setup.size();
        std::string item = setup.substr(pos, end - pos);
        size_t eq = item.find('=');
        if (eq != std::string::npos && initext::sameName(item.substr(0, eq), key))
            return item.substr(eq + 1);
        pos = end + 1;
    }
    return {};
}

// The setup string `base` with the keys of `update` applied over it.
std::string mergeSetup(const std::string& base, const std::string& update)
{
    // Base items whose key is not in the update keep their order, then the update's items follow.
    // "A=1;B=2;" updated with "B=3;C=4" becomes "A=1;B=3;C=4;".
    std::string out;
    auto each = [](const std::string& s, auto fn) {
        size_t pos = 0;
        while (pos < s.size()) {
            size_t end = s.find(';', pos);
            if (end == std::string::npos)
                end = s.size();
            // Empty items, as in "A=1;;B=2", are dropped.
            if (end > pos)
                fn(s.substr(pos, end - pos));
            pos = end + 1;
        }
    };
    each(base, [&](const std::string& item) {
        // Without '=' find gives npos and substr takes the whole item, so a bare word counts as
        // its own key.
        std::string key = item.substr(0, item.find('='));
        bool replaced = false;
        each(update, [&](const std::string& u) { replaced = replaced || initext::sameName(u.substr(0, u.find('=')), key); });
        if (!replaced)
            out += item + ";";
    });
    each(update, [&](const std::string& item) { out += item + ";"; });
    return out;
}

initext::Section* objectWithId(initext::File& ini, const std::string& id)
{
    // Objects made without an OBJECTID are stored with an empty ObjectId. Without this check an
    // empty id would match the first of them, and a plain create could replace or update it.
    if (id.empty())
        return nullptr;
    for (initext::Section& s : ini.sections)
        if (isObjectSection(s) && initext::sameName(initext::value(s, "ObjectId"), id))
            return &s;
    return nullptr;
}

bool folderExists(initext::File& ini, const std::string& location)
{
    for (const char* f : kStandardFolders)
        if (initext::sameName(f, location))
            return true;
    // A null pszLocation arrives here as an empty string and is refused.
    if (location.empty())
        return false;
    // An object id has to belong to an object whose stored class is WPFolder; an object of another
    // class cannot hold things.
    if (location[0] == '<') {
        initext::Section* s = objectWithId(ini, location);
        return s && initext::sameName(initext::value(*s, "Class"), "WPFolder");
    }
    // resolvePath also succeeds for a name that could be created, so exists and isDir are checked
    // as well.
    os2host::ResolvedPath r;
    return os2host::resolvePath(location, &r) == NO_ERROR && r.exists && r.isDir;
}

// The handle an object section is kept under, or 0.
unsigned long handleOf(const initext::Section& s)
{
    // strtoul gives 0 when no number follows the prefix, which nextHandle then ignores as below
    // its first handle.
    return isObjectSection(s) ? std::strtoul(s.name.substr(sizeof kObjectPrefix - 1).c_str(), nullptr, 0) : 0;
}

// A handle above every one in use, whatever the counter says (it may be
// missing, unreadable, behind, or past the last handle there is, which is
// taken as missing); 0 when none is left.
HOBJECT nextHandle(initext::File& ini)
{
    initext::Section& d = initext::section(ini, kDesktop);
    std::string counter = initext::value(d, "NextHandle");
    char* end = nullptr;
    unsigned long h = std::strtoul(counter.c_str(), &end, 0);
    // *end rejects a counter with text after the number.
    if (counter.empty() || *end != 0 || h < kFirstHandle || h > kLastHandle)
        h = kFirstHandle;
    // h just grows, so the order of the sections does not matter. With the counter at 131073 and
    // objects 131073 and 131080 in the file, h goes to 131074 and then 131081.
    for (const initext::Section& s : ini.sections)
        if (unsigned long used = handleOf(s); used >= h && used < 0xFFFFFFFFUL)
            h = used + 1;
    if (h > kLastHandle)
        return 0;
    // Storing the next number keeps the handle of a removed object from being given out again. The
    // change is in memory until createObject saves.
    initext::set(d, "NextHandle", std::to_string(h + 1));
    return (HOBJECT)h;
}

HOBJECT createObject(const std::string& cls, const std::string& title, const std::string& setup,
                     const std::string& location, ULONG flags)
{
    // Title, setup and location become values in the file, so text it cannot hold is refused
    // before anything is loaded.
    if (cls.empty() || flags > CO_UPDATEIFEXISTS || !initext::validValue(title) || !initext::validValue(setup) ||
        !initext::validValue(location))
        return 0;
    initext::File ini;
    if (!loadState(&ini) || !classRegistered(ini, cls) || !folderExists(ini, location))
        return 0;
    // Without an OBJECTID there is no old object, and the flags make no difference: a new object
    // is created.
    std::string id = setupValue(setup, "OBJECTID");
    initext::Section* old = objectWithId(ini, id);
    if (old && flags == CO_FAILIFEXISTS)
        return 0;
    HOBJECT h;
    if (old && flags == CO_UPDATEIFEXISTS) {
        // The object stays; the new setup applies over its own.
        h = (HOBJECT)handleOf(*old);
        // Class, Location and ObjectId stay as they were; an empty title below keeps the old one
        // too.
        initext::set(*old, "Setup", mergeSetup(initext::value(*old, "Setup"), setup));
        if (!title.empty())
            initext::set(*old, "Title", title);
    } else {
        // A replaced object loses its section, and its successor gets a new handle.
        if (old)
            initext::removeSection(ini, old->name);
        // Giving up here leaves the file as it was, since the removal above happened in memory.
        if ((h = nextHandle(ini)) == 0)
            return 0;
        initext::Section& s = initext::section(ini, kObjectPrefix + std::to_string(h));
        initext::set(s, "Class", cls);
        initext::set(s, "Title", title);
        initext::set(s, "Setup", setup);
        initext::set(s, "Location", location);
        // Kept apart from Setup so that objectWithId can compare it directly.
        initext::set(s, "ObjectId", id);
    }
    // The handle is returned once the file is written; a failed save reports 0.
    return saveState(ini) ? h : 0;
}

BOOL registerClass(const std::string& cls, const std::string& module)
{
    // The class name becomes a key and the module its value, hence the two different checks.
    if (!initext::validKey(cls) || !initext::validValue(module) || !findClassLibrary(module))
        return FALSE;
    initext::File ini;
    if (!loadState(&ini))
        return FALSE;
    initext::set(initext::section(ini, kClasses), cls, module);
    return saveState(ini) ? TRUE : FALSE;
}
} // namespace

BOOL WinRegisterObjectClass(PCSZ pszClassName, PCSZ pszModName)
{
    std::string cls = str(pszClassName), module = str(pszModName);
    long v = 0;
    // A configured fault supplies the result and registerClass is skipped, so the state file is
    // not touched. The class name is the fault's target.
    BOOL ok = os2host::fault("WinRegisterObjectClass", cls, &v) ? (BOOL)v : registerClass(cls, module);
    os2host::journal("wp", os2host::JsonFields()
                               .add("call", "WinRegisterObjectClass")
                               .add("class", cls)
                               .add("library", module)
                               .add("result", (uint32_t)ok));
    return ok;
}

HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation, ULONG ulFlags)
{
    std::string cls = str(pszClassName), title = str(pszTitle), setup = str(pszSetupString),
                location = str(pszLocation);
    long v = 0;
    // fault's return value says whether a fault applies and v carries its result. They must stay
    // apart because a configured result of 0 is a valid one: the call then fails without trying.
    HOBJECT h = os2host::fault("WinCreateObject", cls, &v) ? (HOBJECT)v
                                                            : createObject(cls, title, setup, location, ulFlags);
    // Written after the call, so refused and faulted calls are recorded too, with 0 or the fault's
    // value as result.
    os2host::journal("wp", os2host::JsonFields()
                               .add("call", "WinCreateObject")
                               .add("class", cls)
                               .add("title", title)
                               .add("setup", setup)
                               .add("location", location)
                               .add("flags", (uint32_t)ulFlags)
                               .add("result", (uint32_t)h));
    return h;
}
