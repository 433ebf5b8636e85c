// Page memory: committed blocks read as zeros; blocks only reserved cannot be
// touched. What a process holds, reserved or committed, is bounded by the
// machine's `privatemem`, as OS/2's private arena bounds it.
//
// Programs that allocate and free the same small blocks over and over (a
// buffer per chunk of a payload) would pay for a fresh mapping, its page
// faults and its unmapping every time (making a kept block inaccessible
// costs as much), so a few freed writable blocks are kept as they are and
// zeroed when handed out again. Sanitizer builds keep none: there a stale
// pointer must still trap.
#include <cstring>
#include <map>
#include <mutex>
#include <sys/mman.h>

#include "dos_internal.h"

namespace
{
constexpr uint64_t kPage = 4096;
constexpr size_t kKeptMax = 8;                 // blocks kept after DosFreeMem
constexpr size_t kKeptBlockMax = 256 * 1024;   // larger ones go back at once
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeeping = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeeping = false;
#else
constexpr bool kKeeping = true;
#endif
#else
constexpr bool kKeeping = true;
#endif

std::mutex blocksLock;
struct Block
{
    size_t size;
    int prot; // PROT_NONE while only reserved
};
std::map<void*, Block> blocks; // by address
uint64_t held = 0;             // bytes of every block in `blocks`
struct Kept
{
    void* at;
    size_t size;
};
Kept kept[kKeptMax];
size_t keptCount = 0;

int protectionOf(ULONG flag)
{
    int prot = PROT_NONE;
    if (flag & PAG_READ)
        prot |= PROT_READ;
    if (flag & PAG_WRITE)
        prot |= PROT_READ | PROT_WRITE;
    if (flag & PAG_EXECUTE)
        prot |= PROT_READ | PROT_EXEC;
    return prot;
}

// A kept block of `size`, zeroed and made accessible as `prot`, or null.
void* reuseKept(size_t size, int prot)
{
    for (size_t i = 0; i < keptCount; i++)
    {
        if (kept[i].size != size)
            continue;
        void* p = kept[i].at;
        kept[i] = kept[--keptCount];
        memset(p, 0, size);
        if (prot != (PROT_READ | PROT_WRITE) && mprotect(p, size, prot) != 0)
        {
            munmap(p, size);
            return nullptr;
        }
        return p;
    }
    return nullptr;
}

// Keeps a freed block that is committed and writable for reuse, or
// unmaps it.
void release(void* p, const Block& block)
{
    if (kKeeping && block.prot == (PROT_READ | PROT_WRITE) && block.size <= kKeptBlockMax)
    {
        if (keptCount == kKeptMax)
        {
            munmap(kept[0].at, kept[0].size);
            kept[0] = kept[--keptCount];
        }
        kept[keptCount++] = {p, block.size};
        return;
    }
    munmap(p, block.size);
}
} // namespace

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag)
{
    if (!ppb || cb == 0)
        return ERROR_INVALID_PARAMETER;
    const ULONG known = PAG_READ | PAG_WRITE | PAG_EXECUTE | PAG_GUARD | PAG_COMMIT | OBJ_TILE;
    if ((flag & ~known) || (flag & (PAG_READ | PAG_WRITE | PAG_EXECUTE)) == 0)
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (dos::faulted("DosAllocMem", "", &rc))
        return rc;
    uint64_t size = ((uint64_t)cb + kPage - 1) / kPage * kPage;
    std::lock_guard<std::mutex> g(blocksLock);
    if (held + size > os2host::machine().privateMem)
        return ERROR_NOT_ENOUGH_MEMORY;
    bool commit = (flag & PAG_COMMIT) != 0;
    int prot = commit ? protectionOf(flag) : PROT_NONE;
    void* p = commit ? reuseKept((size_t)size, prot) : nullptr;
    if (!p)
    {
        p = mmap(nullptr, (size_t)size, prot,
                 MAP_PRIVATE | MAP_ANONYMOUS | (commit ? 0 : MAP_NORESERVE), -1, 0);
        if (p == MAP_FAILED)
            return ERROR_NOT_ENOUGH_MEMORY;
    }
    blocks[p] = {(size_t)size, prot};
    held += size;
    *ppb = p;
    return NO_ERROR;
}

APIRET DosFreeMem(PVOID pb)
{
    APIRET rc;
    if (dos::faulted("DosFreeMem", "", &rc))
        return rc;
    std::lock_guard<std::mutex> g(blocksLock);
    auto it = blocks.find(pb);
    if (it == blocks.end())
        return ERROR_INVALID_ADDRESS;
    release(it->first, it->second);
    held -= it->second.size;
    blocks.erase(it);
    return NO_ERROR;
}
