/* Preloaded into a test process: writes to files (not to the standard
 * streams) run short once ENOSPC_SHIM_LIMIT bytes have been written in all,
 * and then fail with ENOSPC, as on a disk that has just run full. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

static size_t written_total;

ssize_t write(int fd, const void *buf, size_t count)
{
    static ssize_t (*real_write)(int, const void *, size_t);
    if (!real_write) real_write = (ssize_t (*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
    if (fd <= 2) return real_write(fd, buf, count);
    const char *limit_text = getenv("ENOSPC_SHIM_LIMIT");
    size_t limit = limit_text ? (size_t)strtoul(limit_text, NULL, 10) : 0;
    if (written_total >= limit) {
        errno = ENOSPC;
        return -1;
    }
    if (count > limit - written_total) count = limit - written_total;
    ssize_t n = real_write(fd, buf, count);
    if (n > 0) written_total += (size_t)n;
    return n;
}
