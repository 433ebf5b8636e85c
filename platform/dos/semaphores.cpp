// Event semaphores of a process. The layer has private ones only (no name,
// no DC_SEM_SHARED): what a program needs to wait for a time on its own, or
// until it posts itself. A wait's timeout is in machine milliseconds, sped
// up by the clock scale as DosSleep is.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "dos_internal.h"

namespace
{
constexpr HEV kFirstHandle = 0x5000;
constexpr size_t kMostSemaphores = 65535; // private semaphores a process may hold

std::mutex lock;
std::condition_variable posted; // notified whenever a semaphore is posted or closed
std::map<HEV, bool> semaphores; // handle -> posted
HEV nextHandle = kFirstHandle;
} // namespace

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState)
{
    APIRET rc;
    if (dos::faulted("DosCreateEventSem", "", &rc))
        return rc;
    if (!phev || (flAttr & ~(ULONG)DC_SEM_SHARED))
        return ERROR_INVALID_PARAMETER;
    if (pszName || (flAttr & DC_SEM_SHARED))
        return ERROR_NOT_SUPPORTED;
    std::lock_guard<std::mutex> hold(lock);
    if (semaphores.size() >= kMostSemaphores)
        return ERROR_TOO_MANY_HANDLES;
    HEV hev;
    do {
        hev = nextHandle++;
        if (nextHandle == 0)
            nextHandle = kFirstHandle;
    } while (semaphores.count(hev));
    semaphores[hev] = fState != 0;
    *phev = hev;
    return NO_ERROR;
}

APIRET DosCloseEventSem(HEV hev)
{
    APIRET rc;
    if (dos::faulted("DosCloseEventSem", "", &rc))
        return rc;
    std::lock_guard<std::mutex> hold(lock);
    if (!semaphores.erase(hev))
        return ERROR_INVALID_HANDLE;
    posted.notify_all();
    return NO_ERROR;
}

APIRET DosPostEventSem(HEV hev)
{
    APIRET rc;
    if (dos::faulted("DosPostEventSem", "", &rc))
        return rc;
    std::lock_guard<std::mutex> hold(lock);
    auto it = semaphores.find(hev);
    if (it == semaphores.end())
        return ERROR_INVALID_HANDLE;
    if (it->second)
        return ERROR_ALREADY_POSTED;
    it->second = true;
    posted.notify_all();
    return NO_ERROR;
}

APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout)
{
    APIRET rc;
    if (dos::faulted("DosWaitEventSem", "", &rc))
        return rc;
    std::unique_lock<std::mutex> hold(lock);
    if (!semaphores.count(hev))
        return ERROR_INVALID_HANDLE;
    auto done = [hev] {
        auto it = semaphores.find(hev);
        return it == semaphores.end() || it->second;
    };
    if (ulTimeout == (ULONG)SEM_INDEFINITE_WAIT)
        posted.wait(hold, done);
    else
        posted.wait_for(hold, std::chrono::duration<double, std::milli>(os2host::realMsOf(ulTimeout)), done);
    auto it = semaphores.find(hev);
    if (it == semaphores.end())
        return ERROR_INVALID_HANDLE;
    return it->second ? NO_ERROR : ERROR_TIMEOUT;
}
