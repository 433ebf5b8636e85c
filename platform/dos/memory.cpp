// Page memory: committed blocks are fresh pages from the system, reading as
// zeros; blocks only reserved cannot be touched. What a process holds, reserved
// or committed, is bounded by the machine's `privatemem`, as OS/2's private
// arena bounds it.
#include <map>
#include <mutex>
#include <sys/mman.h>

#include "dos_internal.h"

namespace
{
constexpr uint64_t kPage = 4096;

std::mutex blocksLock;
std::map<void*, size_t> blocks;
uint64_t held = 0; // bytes of every block in `blocks`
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
    int prot = PROT_NONE;
    if (flag & PAG_COMMIT) {
        if (flag & PAG_READ)
            prot |= PROT_READ;
        if (flag & PAG_WRITE)
            prot |= PROT_READ | PROT_WRITE;
        if (flag & PAG_EXECUTE)
            prot |= PROT_READ | PROT_EXEC;
    }
    void* p = mmap(nullptr, (size_t)size, prot,
                   MAP_PRIVATE | MAP_ANONYMOUS | (prot == PROT_NONE ? MAP_NORESERVE : 0), -1, 0);
    if (p == MAP_FAILED)
        return ERROR_NOT_ENOUGH_MEMORY;
    blocks[p] = (size_t)size;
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
    munmap(it->first, it->second);
    held -= it->second;
    blocks.erase(it);
    return NO_ERROR;
}
