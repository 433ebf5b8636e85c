// The resources linked into a program, and their look-up at run time.
//
// tools/rc (os2rc) compiles a resource script into one blob; the build links
// the blob into the program (cmake/QmResources.cmake) and a constructor in the
// program registers it here before main runs. Module handle 0 names the
// running program.
//
// Blob layout, all numbers 32-bit little-endian:
//   header    "QMRS", version (1), entry count, 0
//   entries   count x { type, id, offset, size }, ascending by (type, id),
//             no two alike; offset counts from the start of the blob
//   data      each entry's bytes at its offset (8-byte aligned), followed by
//             at least one zero byte that its size does not count
//
// What an entry holds, by type:
//   RT_STRING   one string per id: its bytes as written in the script (code
//               page 437, no conversion); the zero byte after it ends it.
//   RT_DIALOG   a dialog template, decoded by loadDialogTemplate:
//                 version (1), code page, then the frame item;
//               an item is
//                 class number (0 when the class is given by name), id,
//                 style, frame flags, x, y, cx, cy (signed),
//                 class name, text                  (each: length, bytes)
//                 presentation parameter count, then per parameter:
//                   id, value (length, bytes)
//                 child count, then the children's items in template order.
//   others      (RT_POINTER, RT_BITMAP, user types such as 3000) the bytes of
//               the file that the script names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host.h"

namespace os2host
{

struct Resource
{
    const void* data = nullptr; // read-only; stays valid while the program runs
    ULONG size = 0;
};

// A presentation parameter as WinSetPresParam takes it: a string value keeps
// its terminating zero byte (PP_FONTNAMESIZE "8.Helv" is 7 bytes), a number is
// 4 bytes little-endian.
struct PresParam
{
    ULONG id = 0;
    std::string value;
};

// One window of a dialog template. Coordinates are dialog units relative to
// the parent, origin at its bottom left.
struct DialogItem
{
    ULONG classNumber = 0;  // a predefined class (WC_FRAME 1, WC_BUTTON 3, ...), or 0
    std::string className;  // a registered class by name when classNumber is 0
    ULONG id = 0;
    ULONG style = 0;        // WS_* and the class's own style bits
    ULONG frameFlags = 0;   // FCF_* of a DIALOG or FRAME; 0 for controls
    LONG x = 0, y = 0, cx = 0, cy = 0;
    // Bytes as in the script: "~" marks a mnemonic, "\n" in a combo box's
    // text is a newline byte. An ICON control's text is "#<pointer id>",
    // e.g. "#1000".
    std::string text;
    std::vector<PresParam> presParams;
    std::vector<DialogItem> children; // in template order (= tab order)
};

struct DialogTemplate
{
    ULONG id = 0;
    ULONG codePage = 437;
    DialogItem frame; // the DIALOG (class WC_FRAME); its children are the controls
};

// The resource (type, id) of a module. Module 0 is the running program; other
// modules have no resources yet (false).
OS2HOST_API bool findResource(HMODULE module, ULONG type, ULONG id, Resource* out);
// String `id` of the module's string table (RT_STRING), without a zero byte.
OS2HOST_API bool findString(HMODULE module, ULONG id, std::string* text);
// Dialog template `id` (RT_DIALOG), decoded. False when missing or malformed.
OS2HOST_API bool loadDialogTemplate(HMODULE module, ULONG id, DialogTemplate* out);

// Decodes the bytes of an RT_DIALOG resource; false (out untouched) when they
// are malformed. Used by loadDialogTemplate; exposed for tests and fuzzing.
OS2HOST_API bool decodeDialogTemplate(const void* data, size_t size, DialogTemplate* out);
// True when `blob` is a well-formed resource blob of `size` bytes.
OS2HOST_API bool validResourceBlob(const void* blob, size_t size);

// Adds a compiled blob to a module's resources (the program's generated
// registration calls this with module 0 before main). A malformed blob is
// refused (false). Where blobs of one module hold the same (type, id), the
// first registered wins. The blob must outlive the process.
OS2HOST_API bool registerResources(HMODULE module, const void* blob, size_t size);

// Resources in OS/2's own binary formats, from an LX executable's resource
// object: DosGetResource gives their bytes; a string comes from its bundle
// of 16 (RT_STRING id / 16 + 1) and a dialog from the binary template.
// `data` must outlive the process. The LX loader registers them.
OS2HOST_API void registerOs2Resource(HMODULE module, ULONG type, ULONG id, const void* data, ULONG size);
OS2HOST_API bool findOs2Resource(HMODULE module, ULONG type, ULONG id, Resource* out);
// String `index` (0 to 15) of a string bundle; false when the bundle is malformed.
OS2HOST_API bool os2BundleString(const void* bundle, size_t size, ULONG index, std::string* text);
// A binary dialog template (DLGTEMPLATE); false (out untouched) when malformed.
OS2HOST_API bool decodeOs2DialogTemplate(const void* data, size_t size, DialogTemplate* out);

} // namespace os2host

// The registration entry as plain C, for the generated code of each program.
OS2HOST_C_API int Os2RegisterResources(const void* blob, size_t size);
