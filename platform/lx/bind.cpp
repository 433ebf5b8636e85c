// Binding imports to the host layer. The layer's OS/2 functions are the
// exported C names of its libraries, which this process links; the
// toolkit's table says which name each module's ordinal carries.
#include "bind.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <sys/mman.h>
#include <vector>

#include "ldt.h"

// Turns an import, given as a function's name, its address or a module and ordinal, into an
// address that program code can call. A 32-bit import goes from bindFunction through dlsym to a
// thunk, which loads the function's address into eax and jumps to lx_switch_call. A 16-bit import
// gets a ud2 stub, and stubImport turns the place of the trap back into module and ordinal. The
// pages of both are never unmapped here, so an address once handed out keeps its meaning.
extern "C" void lx_switch_call();

namespace lx
{
namespace
{
struct OrdinalEntry
{
    const char* module;
    uint32_t ordinal;
    const char* name;
};

const OrdinalEntry kOrdinals[] = {
#include "lx_ordinals.inc"
};

// Thunks: mov eax, function; jmp lx_switch_call. Made in pages of their
// own, written once and then made executable only.
constexpr size_t kThunkSize = 10;
constexpr size_t kThunkPage = 4096;

struct ThunkPages
{
    uint8_t* page = nullptr;
    // Starts out full, so the first makeThunk call maps a page without a case of its own.
    size_t used = kThunkPage;
    std::map<uint32_t, uint32_t> byTarget; // one thunk per function
};

ThunkPages& thunks()
{
    static ThunkPages t;
    return t;
}

uint32_t makeThunk(uint32_t target)
{
    ThunkPages& t = thunks();
    auto found = t.byTarget.find(target);
    if (found != t.byTarget.end()) return found->second;
    if (t.used + kThunkSize > kThunkPage)
    {
        void* p = mmap(nullptr, kThunkPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return 0;
        t.page = (uint8_t*)p;
        t.used = 0;
    }
    uint8_t* code = t.page + t.used;
    // The page may hold earlier thunks and be read-execute by now, so it has to be opened for
    // writing before the next one goes in.
    mprotect(t.page, kThunkPage, PROT_READ | PROT_WRITE);
    uint32_t at = (uint32_t)(uintptr_t)code;
    // The displacement counts from the end of the thunk: with the thunk at 0x1000 and
    // lx_switch_call at 0x5000 it is 0x5000 - 0x100A = 0x3FF6.
    int32_t rel = (int32_t)((uint32_t)(uintptr_t)&lx_switch_call - (at + kThunkSize));
    code[0] = 0xB8;
    std::memcpy(code + 1, &target, 4);
    code[5] = 0xE9;
    std::memcpy(code + 6, &rel, 4);
    mprotect(t.page, kThunkPage, PROT_READ | PROT_EXEC);
    t.used += kThunkSize;
    t.byTarget[target] = at;
    return at;
}

// The 16-bit stubs: one ud2 per import, four bytes apart, in one page that a
// 16-bit code segment covers.
constexpr uint32_t kStubSize = 4;
constexpr uint32_t kStubPage = 4096;

struct Stubs
{
    uint8_t* page = nullptr;
    uint16_t selector = 0;
    std::vector<std::pair<std::string, uint32_t>> imports;
};

Stubs& stubs()
{
    static Stubs s;
    return s;
}
} // namespace

const char* ordinalName(const std::string& module, uint32_t ordinal)
{
    // Kept for the case that dlsym finds none of the names: the loader can then still name the
    // function in its message.
    const char* first = nullptr;
    for (const OrdinalEntry& e : kOrdinals)
        if (e.ordinal == ordinal && module == e.module)
        {
            if (dlsym(RTLD_DEFAULT, e.name)) return e.name;
            if (!first) first = e.name;
        }
    return first;
}

bool hostModule(const std::string& module)
{
    return std::any_of(std::begin(kOrdinals), std::end(kOrdinals),
                       [&](const OrdinalEntry& e) { return module == e.module; });
}

uint32_t bindFunction(const char* name)
{
    void* fn = dlsym(RTLD_DEFAULT, name);
    return fn ? bindAddress(fn) : 0;
}

uint32_t bindAddress(const void* fn)
{
    return makeThunk((uint32_t)(uintptr_t)fn);
}

uint32_t bindStub16(const std::string& module, uint32_t ordinal)
{
    Stubs& s = stubs();
    for (size_t i = 0; i < s.imports.size(); ++i)
        if (s.imports[i].first == module && s.imports[i].second == ordinal) return (uint32_t)s.selector << 16 | (uint32_t)(i * kStubSize);
    if (!s.page)
    {
        void* p = mmap(nullptr, kStubPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return 0;
        s.page = (uint8_t*)p;
        for (uint32_t i = 0; i + kStubSize <= kStubPage; i += kStubSize)
        {
            s.page[i] = 0x0F; // ud2
            s.page[i + 1] = 0x0B;
            s.page[i + 2] = 0x90;
            s.page[i + 3] = 0x90;
        }
        mprotect(s.page, kStubPage, PROT_READ | PROT_EXEC);
        s.selector = ldtCode16Segment(kLdtEntryStubs, (uint32_t)(uintptr_t)s.page, kStubPage - 1);
        if (!s.selector) return 0;
    }
    // 1024 stubs fill the page; one import more gets 0.
    if ((s.imports.size() + 1) * kStubSize > kStubPage) return 0;
    s.imports.emplace_back(module, ordinal);
    return (uint32_t)s.selector << 16 | (uint32_t)((s.imports.size() - 1) * kStubSize);
}

bool stubImport(uint32_t cs, uint32_t ip, std::string* module, uint32_t* ordinal)
{
    const Stubs& s = stubs();
    if (!s.selector || (cs & 0xFFFF) != s.selector) return false;
    // ud2 traps with IP at the instruction itself, so the division undoes bindStub16: the sixth
    // import has offset 20, and 20 / 4 = 5 is its index.
    size_t i = (ip & 0xFFFF) / kStubSize;
    if (i >= s.imports.size()) return false;
    *module = s.imports[i].first;
    *ordinal = s.imports[i].second;
    return true;
}

} // namespace lx
