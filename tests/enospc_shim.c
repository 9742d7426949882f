/* Preloaded into a test process to make the disk misbehave. With
 * ENOSPC_SHIM_LIMIT set, writes to files (not to the standard streams) run
 * short once that many bytes have been written in all, and then fail with
 * ENOSPC, as on a disk that has just run full. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static size_t written_total;

ssize_t write(int fd, const void *buf, size_t count)
{
    static ssize_t (*real_write)(int, const void *, size_t);
    if (!real_write) real_write = (ssize_t (*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
    const char *limit_text = getenv("ENOSPC_SHIM_LIMIT");
    if (fd <= 2 || !limit_text) return real_write(fd, buf, count);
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

/* FSYNC_SHIM=eio makes fsync of files fail with EIO, as a disk that cannot
 * keep the data does; FSYNC_SHIM=hang makes it wait for ever, so a test can
 * kill the process in the middle of a save; FSYNC_SHIM=log writes
 * "fsync file" or "fsync dir" on standard error for every call, so a test
 * can see what reaches the disk, in which order. */
int fsync(int fd)
{
    static int (*real_fsync)(int);
    if (!real_fsync) real_fsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    const char *mode = getenv("FSYNC_SHIM");
    if (mode && strcmp(mode, "eio") == 0) {
        errno = EIO;
        return -1;
    }
    if (mode && strcmp(mode, "log") == 0) {
        struct stat st;
        const int dir = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        write(2, dir ? "fsync dir\n" : "fsync file\n", dir ? 10 : 11);
    }
    if (mode && strcmp(mode, "hang") == 0) {
        write(2, "in fsync\n", 9);
        for (;;) pause();
    }
    return real_fsync(fd);
}

/* Stops a write at a chosen step, as a kill or a signal would. With
 * SHIM_KILL_AT_RENAME=N the process kills itself (SIGKILL: nothing runs
 * after) just before its Nth rename; with SHIM_TERM_AT_RENAME=N it sends
 * itself SIGTERM just before its Nth rename and goes on; with
 * SHIM_KILL_AT_UNLINK=NAME it kills itself just before it removes a file
 * of that name. The first rename of a write names its journal, each later
 * one replaces a kit's config.txt. */
#include <signal.h>

static int renames;

static void before_rename(void)
{
    ++renames;
    const char *kill_at = getenv("SHIM_KILL_AT_RENAME");
    if (kill_at && atoi(kill_at) == renames) raise(SIGKILL);
    const char *term_at = getenv("SHIM_TERM_AT_RENAME");
    if (term_at && atoi(term_at) == renames) raise(SIGTERM);
}

/* SHIM_FAIL_RENAME_TO=NAME makes a rename to a file of that name fail with
 * EIO; SHIM_FAIL_UNLINK=NAME makes removing a file of that name fail with
 * EIO, as a disk error or an immutable folder would; SHIM_TERM_AT_UNLINK=NAME
 * sends SIGTERM just before that file is removed, and goes on. */
int renameat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath)
{
    static int (*real_renameat)(int, const char *, int, const char *);
    if (!real_renameat) real_renameat = (int (*)(int, const char *, int, const char *))dlsym(RTLD_NEXT, "renameat");
    before_rename();
    const char *fail_to = getenv("SHIM_FAIL_RENAME_TO");
    if (fail_to && strcmp(fail_to, newpath) == 0) {
        errno = EIO;
        return -1;
    }
    return real_renameat(olddirfd, oldpath, newdirfd, newpath);
}

int unlinkat(int dirfd, const char *path, int flags)
{
    static int (*real_unlinkat)(int, const char *, int);
    if (!real_unlinkat) real_unlinkat = (int (*)(int, const char *, int))dlsym(RTLD_NEXT, "unlinkat");
    const char *kill_at = getenv("SHIM_KILL_AT_UNLINK");
    if (kill_at && strcmp(kill_at, path) == 0) raise(SIGKILL);
    const char *term_at = getenv("SHIM_TERM_AT_UNLINK");
    if (term_at && strcmp(term_at, path) == 0) raise(SIGTERM);
    const char *fail = getenv("SHIM_FAIL_UNLINK");
    if (fail && strcmp(fail, path) == 0) {
        errno = EIO;
        return -1;
    }
    return real_unlinkat(dirfd, path, flags);
}

/* SYNCFS_SHIM=eio makes syncfs fail with EIO: a batch of files that the
 * disk could not keep. */
int syncfs(int fd)
{
    static int (*real_syncfs)(int);
    if (!real_syncfs) real_syncfs = (int (*)(int))dlsym(RTLD_NEXT, "syncfs");
    const char *mode = getenv("SYNCFS_SHIM");
    if (mode && strcmp(mode, "eio") == 0) {
        errno = EIO;
        return -1;
    }
    return real_syncfs(fd);
}
