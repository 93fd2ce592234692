// A file system that fails on request. The libc calls that change files are
// taken over here and passed on to the real ones, except one: the Nth call,
// counted from the moment the program under test arms us and only among calls
// on files under one folder, fails with ENOSPC or EIO or kills the process
// before it runs. Qt makes most of these calls itself, so a file layer of our
// own could not reach them; taking over the libc symbols does.
//
// Set in the environment, read when armed:
//   FAULTFS_ROOT  the folder whose files count
//   FAULTFS_AT    the call to hit, from 1; 0 or unset counts calls only
//   FAULTFS_DO    "enospc", "eio" or "kill"
//   FAULTFS_LOG   a file (outside the folder) that gets one line per call
//
// Reads are left alone: a disk that fills or fails is what the writers must
// survive, and a failed read leaves nothing behind to check.

#define _GNU_SOURCE
#include "faultfs.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// Guards the settings, the counter and the log. Calls from several threads therefore get distinct
// numbers, and their log lines appear in counting order.
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
// Read without the lock through counts(), so it is set last when arming and cleared first when
// disarming.
static int armed;
static long calls;
// Counting starts at 1, so 0 matches no call and the run only counts.
static long hitAt;
static int action; // 0 fail with ENOSPC, 1 fail with EIO, 2 kill
static int logFd = -1;
// Kept as a resolved path without a trailing slash, the form under() compares against.
static char root[PATH_MAX];
static size_t rootLength;

// Finds the next definition of the symbol after ours and caches it in a static pointer local to
// the enclosing block. Calling the plain name instead would re-enter the wrapper. It expands to
// several statements, so it cannot be the body of an if without braces.
#define REAL(name) static __typeof__(name)* real_##name; if (!real_##name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

// hit() logs through this while it holds the lock, so the log line goes straight to libc and is
// not examined as a call of the program.
static ssize_t plainWrite(int fd, const void* data, size_t size)
{
    REAL(write);
    return real_write(fd, data, size);
}

void faultfs_arm(void)
{
    pthread_mutex_lock(&lock);
    const char* r = getenv("FAULTFS_ROOT");
    const char* at = getenv("FAULTFS_AT");
    const char* todo = getenv("FAULTFS_DO");
    const char* logName = getenv("FAULTFS_LOG");
    root[0] = 0;
    // Descriptor names read from /proc are already resolved, so the root must be too, or a symlink
    // in its path would keep them from matching. If it cannot be resolved, the name is taken as
    // given. Without FAULTFS_ROOT the root stays empty and nothing is armed.
    if (r && !realpath(r, root)) snprintf(root, sizeof root, "%s", r);
    // With "/tmp/a/" the length would be 7, and under() would look for a slash at the "f" of
    // "/tmp/a/f". The loop cuts such slashes but leaves a lone "/".
    rootLength = strlen(root);
    while (rootLength > 1 && root[rootLength - 1] == '/') root[--rootLength] = 0;
    // Text that is not a number gives 0, which counts without failing anything.
    hitAt = at ? atol(at) : 0;
    // An unset or unknown word falls back to ENOSPC.
    action = todo && !strcmp(todo, "kill") ? 2 : todo && !strcmp(todo, "eio") ? 1 : 0;
    if (logName && *logName) {
        REAL(open);
        // Appending keeps lines already in the file, and close-on-exec keeps the descriptor out of
        // programs started by the one under test.
        logFd = real_open(logName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    calls = 0;
    armed = rootLength > 0;
    pthread_mutex_unlock(&lock);
}

// The count includes the call that was made to fail, so a result below FAULTFS_AT means that call
// was never reached.
long faultfs_disarm(void)
{
    pthread_mutex_lock(&lock);
    armed = 0;
    if (logFd >= 0) {
        REAL(close);
        real_close(logFd);
        logFd = -1;
    }
    const long seen = calls;
    pthread_mutex_unlock(&lock);
    return seen;
}

static int under(const char* path)
{
    // The character after the prefix must end the name or be a slash: for root "/tmp/a",
    // "/tmp/a/f" and "/tmp/a" match but "/tmp/ab" does not. A matching prefix guarantees that the
    // index lies within the string.
    return path && strncmp(path, root, rootLength) == 0 && (path[rootLength] == '/' || path[rootLength] == 0);
}

// The absolute name of a path given to a call, relative to dirFd.
static int pathUnder(int dirFd, const char* path)
{
    // A null path is not counted; the real call gets it and reports its own error.
    if (!path) return 0;
    if (path[0] == '/') return under(path);
    char base[PATH_MAX];
    if (dirFd == AT_FDCWD) {
        if (!getcwd(base, sizeof base)) return 0;
    } else {
        // The /proc link of a folder descriptor gives the absolute name its relative paths start
        // from.
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
        // readlink does not terminate its result, so one byte is held back for the zero.
        const ssize_t n = readlink(link, base, sizeof base - 1);
        if (n <= 0) return 0;
        base[n] = 0;
    }
    const size_t length = strlen(base);
    // Leaves room for the slash and the final zero. A longer name counts as outside the folder.
    if (length + 1 + strlen(path) >= sizeof base) return 0;
    base[length] = '/';
    strcpy(base + length + 1, path);
    return under(base);
}

// Asks the kernel for the descriptor's current name, so a file renamed since it was opened is
// judged by where it is now. Pipes and sockets have names like "pipe:[123]" and never match. A
// deleted file keeps its old path with a suffix and still counts.
static int fdUnder(int fd)
{
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return 0;
    target[n] = 0;
    return under(target);
}

// Lets closes and flushes of files opened only for reading go uncounted. A bad descriptor gives 0
// as well, leaving the error to the real call.
static int writable(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// Counts a call that touches the folder; nonzero when it is to fail, with
// errno set. A kill never returns.
static int hit(const char* call, const char* path, int fd)
{
    pthread_mutex_lock(&lock);
    // Each call that gets here takes a number, so the wrappers must put hit() last in their
    // conditions, after every filter. Only one number equals hitAt, so at most one call fails per
    // arming.
    const long n = ++calls;
    const int now = hitAt > 0 && n == hitAt;
    if (logFd >= 0) {
        char line[PATH_MAX + 128];
        char target[PATH_MAX] = "";
        // Calls on a descriptor bring no path, so the name for the log is looked up here, and only
        // when there is a log.
        if (!path && fd >= 0) {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            const ssize_t k = readlink(link, target, sizeof target - 1);
            if (k > 0) target[k] = 0;
            path = target;
        }
        const int k = snprintf(line, sizeof line, "%ld %s %s%s\n", n, call, path ? path : "",
                               now ? (action == 2 ? " <kill" : action == 1 ? " <EIO" : " <ENOSPC") : "");
        // snprintf returns the length it wanted, which may exceed the buffer, so the size is
        // capped. The line is written before the fault takes effect, so after a kill the log ends
        // with the fatal call or one that raced it.
        plainWrite(logFd, line, (size_t)k < sizeof line ? (size_t)k : sizeof line - 1);
    }
    pthread_mutex_unlock(&lock);
    if (!now) return 0;
    if (action == 2) {
        kill(getpid(), SIGKILL);
        // Should kill return before the signal takes effect, this thread must still not go on to
        // the real call.
        for (;;) pause();
    }
    // Set last, because the readlink and write above may change errno.
    errno = action == 1 ? EIO : ENOSPC;
    return 1;
}

// The first test in each wrapper: while disarmed, a call costs one atomic load and goes straight
// through.
static int counts(void) { return __atomic_load_n(&armed, __ATOMIC_SEQ_CST); }

// A read-only open can still create or empty a file, so those flags count too. O_TMPFILE shares a
// bit with O_DIRECTORY and needs the full comparison, or merely opening a folder would count as a
// write.
static int writesByFlags(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) || (flags & O_TMPFILE) == O_TMPFILE;
}

// The mode may be read only when the caller passed one, which these flags tell; otherwise it stays
// 0. The macro works only inside a variadic function whose last named parameter is flags.
#define MODE_ARG(flags)                                                                                        \
    mode_t mode = 0;                                                                                          \
    if ((flags) & O_CREAT || ((flags) & O_TMPFILE) == O_TMPFILE) {                                            \
        va_list ap;                                                                                           \
        va_start(ap, flags);                                                                                  \
        mode = va_arg(ap, mode_t);                                                                            \
        va_end(ap);                                                                                           \
    }

// The pattern for all the wrappers: cheap filters first, then hit(). When it reports a fault, the
// real call is skipped, so nothing on disk has changed, and the caller sees an ordinary failure
// with errno set.
int open(const char* path, int flags, ...)
{
    MODE_ARG(flags);
    REAL(open);
    if (counts() && writesByFlags(flags) && pathUnder(AT_FDCWD, path) && hit("open", path, -1)) return -1;
    return real_open(path, flags, mode);
}

// Code built for large files links to the 64-bit names, which are separate symbols and need
// wrappers of their own. They log the same word as their twins.
int open64(const char* path, int flags, ...)
{
    MODE_ARG(flags);
    REAL(open64);
    if (counts() && writesByFlags(flags) && pathUnder(AT_FDCWD, path) && hit("open", path, -1)) return -1;
    return real_open64(path, flags, mode);
}

// Relative names are resolved against dirFd, while absolute ones ignore it.
int openat(int dirFd, const char* path, int flags, ...)
{
    MODE_ARG(flags);
    REAL(openat);
    if (counts() && writesByFlags(flags) && pathUnder(dirFd, path) && hit("open", path, -1)) return -1;
    return real_openat(dirFd, path, flags, mode);
}

int openat64(int dirFd, const char* path, int flags, ...)
{
    MODE_ARG(flags);
    REAL(openat64);
    if (counts() && writesByFlags(flags) && pathUnder(dirFd, path) && hit("open", path, -1)) return -1;
    return real_openat64(dirFd, path, flags, mode);
}

// creat has no flags to test, since it always opens for writing.
int creat(const char* path, mode_t mode)
{
    REAL(creat);
    if (counts() && pathUnder(AT_FDCWD, path) && hit("open", path, -1)) return -1;
    return real_creat(path, mode);
}

int creat64(const char* path, mode_t mode)
{
    REAL(creat64);
    if (counts() && pathUnder(AT_FDCWD, path) && hit("open", path, -1)) return -1;
    return real_creat64(path, mode);
}

// The plus sign catches "r+", which can write although it starts with "r"; "r" and "rb" do not
// count.
static int fopenWrites(const char* mode) { return mode && strpbrk(mode, "wa+") != NULL; }

FILE* fopen(const char* path, const char* mode)
{
    REAL(fopen);
    if (counts() && fopenWrites(mode) && pathUnder(AT_FDCWD, path) && hit("open", path, -1)) return NULL;
    return real_fopen(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    REAL(fopen64);
    if (counts() && fopenWrites(mode) && pathUnder(AT_FDCWD, path) && hit("open", path, -1)) return NULL;
    return real_fopen64(path, mode);
}

ssize_t write(int fd, const void* data, size_t size)
{
    REAL(write);
    // The log's own descriptor is left out before anything else is looked up.
    if (counts() && fd != logFd && fdUnder(fd) && hit("write", NULL, fd)) return -1;
    return real_write(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at)
{
    REAL(pwrite);
    if (counts() && fdUnder(fd) && hit("write", NULL, fd)) return -1;
    return real_pwrite(fd, data, size, at);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at)
{
    REAL(pwrite64);
    if (counts() && fdUnder(fd) && hit("write", NULL, fd)) return -1;
    return real_pwrite64(fd, data, size, at);
}

// One call counts once, however many parts it carries, and a fault writes none of them.
ssize_t writev(int fd, const struct iovec* parts, int count)
{
    REAL(writev);
    if (counts() && fdUnder(fd) && hit("write", NULL, fd)) return -1;
    return real_writev(fd, parts, count);
}

// glibc empties its stream buffers through internal calls that bypass our write, so stream output
// is counted here, as it enters the buffer. A fault returns 0 items and buffers nothing.
size_t fwrite(const void* data, size_t size, size_t count, FILE* file)
{
    REAL(fwrite);
    if (counts() && fdUnder(fileno(file)) && hit("write", NULL, fileno(file))) return 0;
    return real_fwrite(data, size, count, file);
}

int fflush(FILE* file)
{
    REAL(fflush);
    // A null stream means every open stream, which has no single file to judge, so it passes
    // uncounted.
    if (counts() && file && fdUnder(fileno(file)) && writable(fileno(file)) && hit("flush", NULL, fileno(file)))
        return EOF;
    return real_fflush(file);
}

int fclose(FILE* file)
{
    REAL(fclose);
    if (counts() && file && fdUnder(fileno(file)) && writable(fileno(file)) && hit("close", NULL, fileno(file))) {
        // The stream is gone either way, as after a real failed close.
        const int error = errno;
        // Closing still flushes buffered data, so earlier output may reach the file although the
        // caller is told of a failure. The injected errno is put back because this call may change
        // it.
        real_fclose(file);
        errno = error;
        return EOF;
    }
    return real_fclose(file);
}

// Only the output side is judged, as the input is merely read. On a fault no bytes move and both
// offsets stay as they were.
ssize_t copy_file_range(int in, off64_t* inAt, int out, off64_t* outAt, size_t size, unsigned flags)
{
    REAL(copy_file_range);
    if (counts() && fdUnder(out) && hit("write", NULL, out)) return -1;
    return real_copy_file_range(in, inAt, out, outAt, size, flags);
}

ssize_t sendfile(int out, int in, off_t* at, size_t size)
{
    REAL(sendfile);
    if (counts() && fdUnder(out) && hit("write", NULL, out)) return -1;
    return real_sendfile(out, in, at, size);
}

ssize_t sendfile64(int out, int in, off64_t* at, size_t size)
{
    REAL(sendfile64);
    if (counts() && fdUnder(out) && hit("write", NULL, out)) return -1;
    return real_sendfile64(out, in, at, size);
}

int ftruncate(int fd, off_t size)
{
    REAL(ftruncate);
    if (counts() && fdUnder(fd) && hit("truncate", NULL, fd)) return -1;
    return real_ftruncate(fd, size);
}

int ftruncate64(int fd, off64_t size)
{
    REAL(ftruncate64);
    if (counts() && fdUnder(fd) && hit("truncate", NULL, fd)) return -1;
    return real_ftruncate64(fd, size);
}

// The three sync calls share one word in the log.
int fsync(int fd)
{
    REAL(fsync);
    if (counts() && fdUnder(fd) && hit("fsync", NULL, fd)) return -1;
    return real_fsync(fd);
}

int fdatasync(int fd)
{
    REAL(fdatasync);
    if (counts() && fdUnder(fd) && hit("fsync", NULL, fd)) return -1;
    return real_fdatasync(fd);
}

// The descriptor only picks the file system to sync, so this counts only when that descriptor
// itself lies under the folder.
int syncfs(int fd)
{
    REAL(syncfs);
    if (counts() && fdUnder(fd) && hit("fsync", NULL, fd)) return -1;
    return real_syncfs(fd);
}

int close(int fd)
{
    REAL(close);
    // writable() keeps closes of read-only files out of the count, so reading more files does not
    // shift the numbers of later calls.
    if (counts() && fd != logFd && fdUnder(fd) && writable(fd) && hit("close", NULL, fd)) {
        // Linux frees the descriptor even when close reports an error.
        const int error = errno;
        real_close(fd);
        errno = error;
        return -1;
    }
    return real_close(fd);
}

// Either end under the folder is enough, so moves in and out count as well as moves within. A move
// inside still counts once, and the log shows the new name.
int rename(const char* from, const char* to)
{
    REAL(rename);
    if (counts() && (pathUnder(AT_FDCWD, from) || pathUnder(AT_FDCWD, to)) && hit("rename", to, -1)) return -1;
    return real_rename(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    REAL(renameat);
    if (counts() && (pathUnder(fromDir, from) || pathUnder(toDir, to)) && hit("rename", to, -1)) return -1;
    return real_renameat(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    REAL(renameat2);
    if (counts() && (pathUnder(fromDir, from) || pathUnder(toDir, to)) && hit("rename", to, -1)) return -1;
    return real_renameat2(fromDir, from, toDir, to, flags);
}

// Only the new name is judged, since the link is made there.
int link(const char* from, const char* to)
{
    REAL(link);
    if (counts() && pathUnder(AT_FDCWD, to) && hit("link", to, -1)) return -1;
    return real_link(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    REAL(linkat);
    if (counts() && pathUnder(toDir, to) && hit("link", to, -1)) return -1;
    return real_linkat(fromDir, from, toDir, to, flags);
}

// The target is just text stored in the link, so only the link's own place matters.
int symlink(const char* target, const char* path)
{
    REAL(symlink);
    if (counts() && pathUnder(AT_FDCWD, path) && hit("symlink", path, -1)) return -1;
    return real_symlink(target, path);
}

int unlink(const char* path)
{
    REAL(unlink);
    if (counts() && pathUnder(AT_FDCWD, path) && hit("unlink", path, -1)) return -1;
    return real_unlink(path);
}

int unlinkat(int dirFd, const char* path, int flags)
{
    REAL(unlinkat);
    // unlinkat removes folders too when given AT_REMOVEDIR, and the log word follows that flag.
    if (counts() && pathUnder(dirFd, path) && hit(flags & AT_REMOVEDIR ? "rmdir" : "unlink", path, -1)) return -1;
    return real_unlinkat(dirFd, path, flags);
}

// Logged as "unlink" even when the path is an empty folder.
int remove(const char* path)
{
    REAL(remove);
    if (counts() && pathUnder(AT_FDCWD, path) && hit("unlink", path, -1)) return -1;
    return real_remove(path);
}

int rmdir(const char* path)
{
    REAL(rmdir);
    if (counts() && pathUnder(AT_FDCWD, path) && hit("rmdir", path, -1)) return -1;
    return real_rmdir(path);
}

// A folder that is there already makes mkdir fail with EEXIST whatever the
// disk does (making a path makes every folder along it), so only the making
// of a new folder counts.
static int missing(int dirFd, const char* path)
{
    struct stat st;
    // Links are not followed: a dangling link already occupies the name, and mkdir would fail on
    // it with EEXIST.
    return fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) != 0;
}

int mkdir(const char* path, mode_t mode)
{
    REAL(mkdir);
    if (counts() && pathUnder(AT_FDCWD, path) && missing(AT_FDCWD, path) && hit("mkdir", path, -1)) return -1;
    return real_mkdir(path, mode);
}

int mkdirat(int dirFd, const char* path, mode_t mode)
{
    REAL(mkdirat);
    if (counts() && pathUnder(dirFd, path) && missing(dirFd, path) && hit("mkdir", path, -1)) return -1;
    return real_mkdirat(dirFd, path, mode);
}

int chmod(const char* path, mode_t mode)
{
    REAL(chmod);
    if (counts() && pathUnder(AT_FDCWD, path) && hit("chmod", path, -1)) return -1;
    return real_chmod(path, mode);
}

int fchmod(int fd, mode_t mode)
{
    REAL(fchmod);
    if (counts() && fdUnder(fd) && hit("chmod", NULL, fd)) return -1;
    return real_fchmod(fd, mode);
}

// The check sees the template before its final letters are filled in, so the log shows the X's. On
// a fault the template is left unchanged and no file is made.
int mkstemp(char* name)
{
    REAL(mkstemp);
    if (counts() && pathUnder(AT_FDCWD, name) && hit("open", name, -1)) return -1;
    return real_mkstemp(name);
}

int mkstemp64(char* name)
{
    REAL(mkstemp64);
    if (counts() && pathUnder(AT_FDCWD, name) && hit("open", name, -1)) return -1;
    return real_mkstemp64(name);
}

int mkostemp(char* name, int flags)
{
    REAL(mkostemp);
    if (counts() && pathUnder(AT_FDCWD, name) && hit("open", name, -1)) return -1;
    return real_mkostemp(name, flags);
}
