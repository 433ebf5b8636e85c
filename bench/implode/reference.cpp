// StormLib exports the library's own entry point beside its SComp calls:
// implode(read, write, work, user, type, dictSize), which pulls the input
// and pushes the stream through the two callbacks.  Its header is not
// installed, so the entry point is declared here as the library defines it.
#include "reference.h"

#include <dlfcn.h>
#include <string.h>

#include <memory>

namespace
{

typedef unsigned (*ReadFn)(char* buffer, unsigned* size, void* user);
typedef void (*WriteFn)(char* buffer, unsigned* size, void* user);
typedef unsigned (*ImplodeFn)(ReadFn read, WriteFn write, char* work, void* user, unsigned* type,
                              unsigned* dictSize);

// The library's work record is some 36 KB; this leaves room for any build.
constexpr size_t kWorkSize = 1 << 16;

struct Library
{
    ImplodeFn implode = nullptr;
    const char* why = nullptr;
};

const Library& Load()
{
    static Library lib = []
    {
        Library l;
        void* handle = dlopen("libstorm.so.9", RTLD_NOW | RTLD_LOCAL);
        if (!handle) handle = dlopen("libstorm.so", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            l.why = "StormLib is not installed (Debian's libstorm-dev)";
        else if (!(l.implode = reinterpret_cast<ImplodeFn>(dlsym(handle, "implode"))))
            l.why = "this StormLib does not export implode";
        return l;
    }();
    return lib;
}

struct Streams
{
    const uint8_t* in;
    size_t size;
    size_t taken;
    uint8_t* out;
    size_t capacity;
    size_t length;
    bool overflow;
};

unsigned Read(char* buffer, unsigned* size, void* user)
{
    Streams* s = static_cast<Streams*>(user);
    size_t n = s->size - s->taken < *size ? s->size - s->taken : *size;
    memcpy(buffer, s->in + s->taken, n);
    s->taken += n;
    return static_cast<unsigned>(n);
}

void Write(char* buffer, unsigned* size, void* user)
{
    Streams* s = static_cast<Streams*>(user);
    if (*size > s->capacity - s->length)
    {
        s->overflow = true;
        return;
    }
    memcpy(s->out + s->length, buffer, *size);
    s->length += *size;
}

} // namespace

bool ReferenceAvailable(const char** why)
{
    *why = Load().why;
    return Load().implode != nullptr;
}

bool ReferencePack(const uint8_t* input, size_t size, int literalMode, int dictSize,
                   uint8_t* output, size_t capacity, size_t* length)
{
    *length = 0;
    ImplodeFn implode = Load().implode;
    if (!implode) return false;
    std::unique_ptr<char[]> work(new char[kWorkSize]());
    Streams s{input, size, 0, output, capacity, 0, false};
    unsigned type = static_cast<unsigned>(literalMode);
    unsigned dict = static_cast<unsigned>(dictSize);
    if (implode(Read, Write, work.get(), &s, &type, &dict) != 0 || s.overflow) return false;
    *length = s.length;
    return true;
}
