// Page memory: committed blocks are fresh pages from the system, reading as
// zeros; blocks only reserved cannot be touched.
#include <map>
#include <mutex>
#include <sys/mman.h>

#include "dos_internal.h"

namespace
{
// A 32-bit process cannot have more than this in one block anyway.
constexpr uint64_t kLargestBlock = 512ull << 20;
constexpr uint64_t kPage = 4096;

std::mutex blocksLock;
std::map<void*, size_t> blocks;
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
    if (cb > kLargestBlock)
        return ERROR_NOT_ENOUGH_MEMORY;
    size_t size = (size_t)((cb + kPage - 1) / kPage * kPage);
    int prot = PROT_NONE;
    if (flag & PAG_COMMIT) {
        if (flag & PAG_READ)
            prot |= PROT_READ;
        if (flag & PAG_WRITE)
            prot |= PROT_READ | PROT_WRITE;
        if (flag & PAG_EXECUTE)
            prot |= PROT_READ | PROT_EXEC;
    }
    void* p = mmap(nullptr, size, prot, MAP_PRIVATE | MAP_ANONYMOUS | (prot == PROT_NONE ? MAP_NORESERVE : 0), -1,
                   0);
    if (p == MAP_FAILED)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::lock_guard<std::mutex> g(blocksLock);
    blocks[p] = size;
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
    blocks.erase(it);
    return NO_ERROR;
}
