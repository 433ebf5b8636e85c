// Unnamed pipes: DosCreatePipe puts both ends of a host pipe into the
// process's handle table, where DosRead, DosWrite and DosClose take them. A
// read waits for data and gives 0 bytes once every write handle, in every
// process that holds one, is closed; a write with no reader left fails
// with ERROR_BROKEN_PIPE (the host's signal for it never reaches the
// program).
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "dos_internal.h"

namespace dos
{
APIRET readPipe(int fd, void* buffer, ULONG size, ULONG* got)
{
    *got = 0;
    if (fd < 0)
        return ERROR_TOO_MANY_OPEN_FILES;
    ssize_t n;
    while ((n = read(fd, buffer, size)) < 0 && errno == EINTR) {
    }
    close(fd);
    if (n < 0)
        return ERROR_READ_FAULT;
    *got = (ULONG)n;
    return NO_ERROR;
}

APIRET writePipe(int fd, const void* data, ULONG size, ULONG* written)
{
    *written = 0;
    if (fd < 0)
        return ERROR_TOO_MANY_OPEN_FILES;
    sigset_t brokenPipe, was;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &was);
    APIRET rc = NO_ERROR;
    while (*written < size) {
        ssize_t n = write(fd, (const char*)data + *written, size - *written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            rc = errno == EPIPE ? ERROR_BROKEN_PIPE : ERROR_WRITE_FAULT;
            break;
        }
        *written += (ULONG)n;
    }
    // The signal of a broken pipe is taken here, before the mask opens again.
    if (rc == ERROR_BROKEN_PIPE && !sigismember(&was, SIGPIPE)) {
        timespec now{};
        while (sigtimedwait(&brokenPipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    close(fd);
    return rc;
}
} // namespace dos

APIRET DosCreatePipe(PHFILE phfRead, PHFILE phfWrite, ULONG cb)
{
    if (!phfRead || !phfWrite)
        return ERROR_INVALID_PARAMETER;
    APIRET rc;
    if (dos::faulted("DosCreatePipe", "", &rc))
        return rc;
    // The host's pipe keeps its own size (64 KB, what the largest OS/2 pipe
    // holds); a write that does not fit waits for the reader, as on OS/2.
    (void)cb;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_NOT_ENOUGH_MEMORY;
    dos::OpenFile in, out;
    in.fd = ends[0];
    in.canRead = true;
    in.mode = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;
    in.pipe = true;
    out.fd = ends[1];
    out.canWrite = true;
    out.mode = OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE;
    out.pipe = true;
    *phfRead = dos::addHandle(in);
    *phfWrite = dos::addHandle(out);
    return NO_ERROR;
}
