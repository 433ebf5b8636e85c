// The multimedia library stand-in (MDM.DLL): MCI_SYSINFO's registration
// items, kept in C:\MMOS2\MMPM2.INI on the machine, and the texts of the
// result codes. Each command reads the whole file, changes it and writes it
// back whole (new file, then rename), so a failure never leaves half a file.
#include <cstring>
#include <string>

#include "host.h"
#include "initext.h"

namespace
{
const char kIniFile[] = "C:\\MMOS2\\MMPM2.INI";
// Each device has a section of its own, named with this prefix: "Wave01" lives in "Device Wave01".
// The prefix also keeps a device that is itself called "Extensions" or "Aliases" apart from the
// two index sections.
const char kDevicePrefix[] = "Device ";
// The two index sections map back to devices: the key is an extension or an alias, the value the
// install name of the device that owns it. The same facts stand in the device's own section, so a
// command that changes one place must change the other before it saves.
const char kExtensions[] = "Extensions";
const char kAliases[] = "Aliases";

struct ErrorText
{
    ULONG code;
    const char* text;
};
// mciGetErrorString searches this table by code; a code without an entry gets the "Unknown error
// number" text.
const ErrorText kErrors[] = {
    {MCIERR_SUCCESS, "The command completed successfully."},
    {MCIERR_INVALID_DEVICE_ID, "The device ID is not valid for this command."},
    {MCIERR_UNRECOGNIZED_KEYWORD, "The command holds an unrecognized keyword."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The command is not recognized."},
    {MCIERR_INVALID_DEVICE_NAME, "The device name is not installed."},
    {MCIERR_MISSING_PARAMETER, "A required parameter is missing."},
    {MCIERR_UNSUPPORTED_FUNCTION, "The function is not supported."},
    {MCIERR_INVALID_FLAG, "A flag is not valid for this command."},
    {MCIERR_INVALID_BUFFER, "The parameter record is not valid."},
    {MCIERR_DUPLICATE_ALIAS, "The alias is already in use by another device."},
    {MCIERR_INI_FILE, "The file MMPM2.INI could not be read or written."},
    {MCIERR_OUT_OF_MEMORY, "There is not enough memory for the command."},
};

// Doubles as the test for a known item: deviceOf reads no record when this gives nullptr, and the
// journal then shows the item's number. A new item needs its case here as well as in sysInfo.
const char* itemName(ULONG item)
{
    switch (item) {
    case MCI_SYSINFO_INSTALL_DRIVER:
        return "MCI_SYSINFO_INSTALL_DRIVER";
    case MCI_SYSINFO_SET_EXTENSIONS:
        return "MCI_SYSINFO_SET_EXTENSIONS";
    case MCI_SYSINFO_SET_ALIAS:
        return "MCI_SYSINFO_SET_ALIAS";
    default:
        return nullptr;
    }
}

// A text field of a record: its bytes up to the NUL, or false when the
// field holds no NUL within its width.
bool field(const char* p, size_t width, std::string* out)
{
    // The search stops at the field's width, so an unterminated field is never read past its end.
    // In a 4-byte field "WAV" plus its NUL passes, while four letters fail and leave *out as it
    // was.
    const void* nul = std::memchr(p, 0, width);
    if (!nul)
        return false;
    out->assign(p, (const char*)nul - p);
    return true;
}

// The record is byte-packed, so its number arrays may lie at odd addresses:
// read them byte-wise.
std::string numbers(const void* v, size_t n)
{
    // The values 1, 0 and 3 become "1,0,3"; zeros are kept, so position still tells which element
    // a number came from.
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        USHORT u;
        std::memcpy(&u, (const char*)v + i * sizeof u, sizeof u);
        if (i)
            s += ',';
        s += std::to_string(u);
    }
    return s;
}

bool loadIni(initext::File* ini) { return initext::load(kIniFile, ini); }

ULONG saveIni(const initext::File& ini) { return initext::save(kIniFile, ini) ? MCIERR_SUCCESS : MCIERR_INI_FILE; }

std::string deviceSection(std::string_view name) { return kDevicePrefix + std::string(name); }

// Drops every index entry that points at `device`.
void dropIndex(initext::File& ini, const char* index, std::string_view device)
{
    initext::Section* s = initext::findSection(ini, index);
    if (!s)
        return;
    // After an erase the next entry slides into place i, so i moves on only when nothing was
    // removed. Entries with an empty key are kept whatever their value.
    for (size_t i = 0; i < s->entries.size();)
        if (!s->entries[i].key.empty() && initext::sameName(s->entries[i].value, device))
            s->entries.erase(s->entries.begin() + (long)i);
        else
            ++i;
}

// Checks the whole record before it loads the file, so a bad record changes nothing. The device's
// section is then built from scratch rather than updated.
ULONG installDriver(const MCI_SYSINFO_LOGDEVICE& d, std::string* device)
{
    std::string name, version, product, mcd, vsd, pdd, mcdTable, vsdTable, resource;
    if (!field(d.szInstallName, sizeof d.szInstallName, &name))
        return MCIERR_INVALID_BUFFER;
    *device = name;
    // An empty text passes here; only a missing NUL fails. The class count may be 0 to
    // MAX_CLASSES, though the arrays are stored in full whatever the count.
    if (!field(d.szVersionNumber, sizeof d.szVersionNumber, &version) ||
        !field(d.szProductInfo, sizeof d.szProductInfo, &product) ||
        !field(d.szMCDDriver, sizeof d.szMCDDriver, &mcd) || !field(d.szVSDDriver, sizeof d.szVSDDriver, &vsd) ||
        !field(d.szPDDName, sizeof d.szPDDName, &pdd) || !field(d.szMCDTable, sizeof d.szMCDTable, &mcdTable) ||
        !field(d.szVSDTable, sizeof d.szVSDTable, &vsdTable) ||
        !field(d.szResourceName, sizeof d.szResourceName, &resource) || d.usResourceClasses > MAX_CLASSES)
        return MCIERR_INVALID_BUFFER;
    // The name becomes part of a section title, so it has to meet the rule for keys; failing that
    // has its own result code, unlike the other fields.
    if (!initext::validKey(name))
        return MCIERR_INVALID_DEVICE_NAME;
    for (const std::string* t : {&version, &product, &mcd, &vsd, &pdd, &mcdTable, &vsdTable, &resource})
        if (!initext::validValue(*t))
            return MCIERR_INVALID_BUFFER;

    initext::File ini;
    if (!loadIni(&ini))
        return MCIERR_INI_FILE;
    // Installing again defines the device anew: its old extensions and
    // alias go with its old record.
    initext::removeSection(ini, deviceSection(name));
    // The index entries lie outside the device's section, so removing that section does not remove
    // them. Left in place, they would still lead to a device whose new record lists no extensions
    // and no alias.
    dropIndex(ini, kExtensions, name);
    dropIndex(ini, kAliases, name);
    initext::Section& s = initext::section(ini, deviceSection(name));
    initext::set(s, "InstallName", name);
    initext::set(s, "DeviceType", std::to_string(d.usDeviceType));
    initext::set(s, "DeviceFlag", std::to_string(d.ulDeviceFlag));
    initext::set(s, "VersionNumber", version);
    initext::set(s, "ProductInfo", product);
    initext::set(s, "MCDDriver", mcd);
    initext::set(s, "VSDDriver", vsd);
    initext::set(s, "PDDName", pdd);
    initext::set(s, "MCDTable", mcdTable);
    initext::set(s, "VSDTable", vsdTable);
    initext::set(s, "ShareType", std::to_string(d.usShareType));
    initext::set(s, "ResourceName", resource);
    initext::set(s, "ResourceUnits", std::to_string(d.usResourceUnits));
    initext::set(s, "ResourceClasses", std::to_string(d.usResourceClasses));
    initext::set(s, "ClassArray", numbers(&d.ausClassArray, MAX_CLASSES));
    // Rows are joined with ";" and the numbers within a row with ",", which gives ten groups of
    // ten.
    std::string valid;
    for (int row = 0; row < MAX_CLASSES; ++row)
        valid += (row ? ";" : "") + numbers(&d.ausValidClassArray[row], MAX_CLASSES);
    initext::set(s, "ValidClassArray", valid);
    // Both start out empty; setExtensions and setAlias fill them in later commands.
    initext::set(s, "Extensions", "");
    initext::set(s, "Alias", "");
    return saveIni(ini);
}

// The configuration and the section of an installed device in it.
ULONG openDevice(const std::string& name, initext::File* ini, initext::Section** dev)
{
    if (!loadIni(ini))
        return MCIERR_INI_FILE;
    *dev = initext::findSection(*ini, deviceSection(name));
    // On success *dev points into *ini, so the caller must keep that File alive while using it. A
    // device that was never installed is refused here, which is why installing comes before
    // extensions and alias.
    return *dev ? MCIERR_SUCCESS : MCIERR_INVALID_DEVICE_NAME;
}

// Replaces the device's whole extension list rather than adding to it; a count of 0 clears it.
ULONG setExtensions(const MCI_SYSINFO_EXTENSION& e, std::string* device)
{
    std::string name;
    if (!field(e.szInstallName, sizeof e.szInstallName, &name))
        return MCIERR_INVALID_BUFFER;
    *device = name;
    // This must come before the loops: the count indexes both list and szExtension, which hold
    // MAX_EXTENSIONS entries each.
    if (e.usNumExtensions > MAX_EXTENSIONS)
        return MCIERR_INVALID_BUFFER;
    std::string list[MAX_EXTENSIONS];
    // The 4-byte width leaves at most three characters. A comma is refused because the extensions
    // are stored as one comma-separated value.
    for (int i = 0; i < e.usNumExtensions; ++i)
        if (!field(e.szExtension[i], MAX_EXTENSION_NAME, &list[i]) || !initext::validKey(list[i]) ||
            list[i].find(',') != std::string::npos)
            return MCIERR_INVALID_BUFFER;

    initext::File ini;
    initext::Section* dev = nullptr;
    // Success is 0, so the branch is taken only on an error.
    if (ULONG rc = openDevice(name, &ini, &dev))
        return rc;
    std::string joined;
    for (int i = 0; i < e.usNumExtensions; ++i)
        joined += (i ? "," : "") + list[i];
    initext::set(*dev, "Extensions", joined);
    // Old claims go first: when a list shrinks from "WAV,AU" to "WAV", the entry for AU would
    // otherwise still name this device.
    dropIndex(ini, kExtensions, name);
    // An extension opens with one device: the last one that claims it.
    initext::Section& index = initext::section(ini, kExtensions);
    for (int i = 0; i < e.usNumExtensions; ++i)
        initext::set(index, list[i], name);
    return saveIni(ini);
}

// A device has one alias at a time, and setting a new one frees the old.
ULONG setAlias(const MCI_SYSINFO_ALIAS& a, std::string* device)
{
    std::string name, alias;
    if (!field(a.szInstallName, sizeof a.szInstallName, &name))
        return MCIERR_INVALID_BUFFER;
    *device = name;
    if (!field(a.szAliasName, sizeof a.szAliasName, &alias) || !initext::validKey(alias))
        return MCIERR_INVALID_BUFFER;

    initext::File ini;
    initext::Section* dev = nullptr;
    if (ULONG rc = openDevice(name, &ini, &dev))
        return rc;
    // Only an alias held by another device is a duplicate, so giving a device the alias it already
    // has succeeds. The test runs before anything in ini is changed.
    if (const initext::Section* index = initext::findSection(ini, kAliases))
        if (const initext::Entry* owner = initext::findEntry(*index, alias))
            if (!initext::sameName(owner->value, name))
                return MCIERR_DUPLICATE_ALIAS;
    initext::set(*dev, "Alias", alias);
    dropIndex(ini, kAliases, name);
    initext::set(initext::section(ini, kAliases), alias, name);
    return saveIni(ini);
}

// The device a record names, for the journal and for device-specific faults.
std::string deviceOf(ULONG item, const void* rec)
{
    std::string name;
    // For an unknown item the record's layout is unknown too, so nothing is read from it.
    if (!rec || !itemName(item))
        return name;
    // Every item's record starts with the install name.
    field((const char*)rec, MAX_DEVICE_NAME, &name);
    return name;
}

ULONG sysInfo(USHORT deviceId, ULONG flags, MCI_SYSINFO_PARMS* p, std::string* device)
{
    // The item flag is required and only MCI_WAIT and MCI_NOTIFY may join it: 0x1002 passes,
    // 0x1004 does not. This check comes first, so a bad flag is reported even when the device ID
    // is wrong too.
    if (!(flags & MCI_SYSINFO_ITEM) || (flags & ~(MCI_SYSINFO_ITEM | MCI_WAIT | MCI_NOTIFY)))
        return MCIERR_INVALID_FLAG;
    if (deviceId != 0)
        return MCIERR_INVALID_DEVICE_ID;
    if (!p || !p->pSysInfoParm)
        return MCIERR_MISSING_PARAMETER;
    // The item alone decides which record type the pointer is cast to, so the caller must pass the
    // record that belongs to it.
    switch (p->ulItem) {
    case MCI_SYSINFO_INSTALL_DRIVER:
        return installDriver(*(const MCI_SYSINFO_LOGDEVICE*)p->pSysInfoParm, device);
    case MCI_SYSINFO_SET_EXTENSIONS:
        return setExtensions(*(const MCI_SYSINFO_EXTENSION*)p->pSysInfoParm, device);
    case MCI_SYSINFO_SET_ALIAS:
        return setAlias(*(const MCI_SYSINFO_ALIAS*)p->pSysInfoParm, device);
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

// A `[faults]` entry "mciSendCommand <ITEM> <device>" fails only that
// device's item; "mciSendCommand <ITEM>" every device's; "mciSendCommand"
// every command.
bool faulted(const char* item, const std::string& device, ULONG* rc)
{
    long v = 0;
    std::string target = item ? item : "";
    // The narrower target is asked first, so a device's own entry wins over one for the item:
    // "MCI_SYSINFO_SET_ALIAS Wave01", then "MCI_SYSINFO_SET_ALIAS". Without a hit *rc stays unset
    // and the caller has to fill it.
    bool hit = (!device.empty() && os2host::fault("mciSendCommand", target + " " + device, &v)) ||
               os2host::fault("mciSendCommand", target, &v);
    if (hit)
        *rc = (ULONG)v;
    return hit;
}
} // namespace

// Finds the item and device, asks for a fault, runs the command only if there is none, and
// journals the outcome either way. A faulted command therefore never touches the INI file.
ULONG mciSendCommand(USHORT wDeviceID, USHORT wMessage, ULONG dwParam1, PVOID dwParam2, USHORT wUserParm)
{
    MCI_SYSINFO_PARMS* p = (MCI_SYSINFO_PARMS*)dwParam2;
    // The parameter is read as MCI_SYSINFO_PARMS only for that message; for others the item stays
    // 0, which has no name.
    ULONG item = wMessage == MCI_SYSINFO && p ? p->ulItem : 0;
    std::string device = wMessage == MCI_SYSINFO && p ? deviceOf(item, p->pSysInfoParm) : std::string();
    ULONG rc;
    if (!faulted(itemName(item), device, &rc)) {
        if (wMessage != MCI_SYSINFO)
            rc = MCIERR_UNRECOGNIZED_COMMAND;
        else
            rc = sysInfo(wDeviceID, dwParam1, p, &device);
    }
    const char* name = itemName(item);
    os2host::JsonFields f;
    f.add("message", (int)wMessage)
        .add("flags", (uint32_t)dwParam1)
        .add("item", name ? std::string(name) : std::to_string(item))
        .add("device", device)
        .add("rc", (uint32_t)rc);
    // A logical device also tells what it is, for whoever reads the journal.
    if (item == MCI_SYSINFO_INSTALL_DRIVER && p && p->pSysInfoParm)
    {
        std::string product;
        field(((const MCI_SYSINFO_LOGDEVICE*)p->pSysInfoParm)->szProductInfo, MAX_PRODINFO, &product);
        f.add("product", product);
    }
    os2host::journal("mci", f);
    return rc;
}

ULONG mciGetErrorString(ULONG dwError, PSZ lpstrBuffer, USHORT wLength)
{
    if (!lpstrBuffer || wLength == 0)
        return MCIERR_INVALID_BUFFER;
    std::string text = "Unknown error number " + std::to_string(dwError) + ".";
    for (const ErrorText& e : kErrors)
        if (e.code == dwError)
            text = e.text;
    // wLength is at least 1 here, so the subtraction cannot wrap. A longer text is cut to leave
    // room for the NUL and still counts as success: with wLength 10, "The device name is not
    // installed." becomes "The devic".
    size_t n = text.size() < (size_t)wLength - 1 ? text.size() : (size_t)wLength - 1;
    std::memcpy(lpstrBuffer, text.data(), n);
    lpstrBuffer[n] = 0;
    return MCIERR_SUCCESS;
}
