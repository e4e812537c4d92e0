/* Preloaded into the compiler by cmake/compiler-launcher.sh (Linux, GCC).
 *
 * GCC maps a precompiled header copy-on-write (a private mapping of the .gch file at a
 * fixed address) and then writes into much of it while it compiles: every first write
 * to a page is a copy-on-write fault that also flushes the TLB. On virtual machines
 * such faults are expensive: with a 150 MB header they were two thirds of the CPU time
 * of a light unit, whatever the unit compiled. This library gives the compiler the same
 * bytes at the same address in anonymous memory instead, read in one pass and backed
 * by huge pages where the kernel allows them (transparent huge pages on "madvise"),
 * and asks for huge pages for the compiler's other large anonymous allocations (its
 * garbage-collected heap). A heavy unit then takes a quarter of the page faults, and a
 * clean sanitizer build about a third less CPU time.
 *
 * The memory seen by the compiler is the same as with the mapping (private, readable and
 * writable, the file's contents); when anything fails the real mapping is made. Only
 * the compiler proper (cc1plus, cc1) is affected: every other process that inherits the
 * preload (ccache, the driver, the assembler, the linker) goes straight to mmap. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

typedef void* (*mmap_function)(void*, size_t, int, int, int, off_t);

static mmap_function real_mmap(void) {
    static mmap_function function;
    if (!function)
        function = (mmap_function)dlsym(RTLD_NEXT, "mmap");
    return function;
}

static int in_compiler(void) {
    static int state = -1;
    if (state < 0) {
        extern char* program_invocation_short_name;
        const char* name = program_invocation_short_name;
        state = name && (strcmp(name, "cc1plus") == 0 || strcmp(name, "cc1") == 0);
    }
    return state;
}

static int is_precompiled_header(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, size - 1);
    if (length < 5)
        return 0;
    path[length] = 0;
    return strcmp(path + length - 4, ".gch") == 0;
}

/* With QV_COMPILER_PRELOAD_LOG set, each header read into memory is named in that file
   (the build's check of this library reads it). */
static void note_copy(const char* path, size_t length) {
    const char* log = getenv("QV_COMPILER_PRELOAD_LOG");
    if (!log || !*log)
        return;
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    dprintf(fd, "read %zu bytes of %s\n", length, path);
    close(fd);
}

enum { kLargeFile = 4 << 20, kLargeAnonymous = 2 << 20 };

/* The file's bytes in anonymous memory at the requested address, or MAP_FAILED. */
static void* read_private_copy(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    void* memory = real_mmap()(address, length, protection, (flags & ~MAP_TYPE) | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return MAP_FAILED;
    if ((flags & MAP_FIXED) == 0 && address && memory != address) {
        /* The caller asked for this address; a copy elsewhere would not be what a
           mapping of the file would have given it. Let the real mapping decide. */
        munmap(memory, length);
        return MAP_FAILED;
    }
    madvise(memory, length, MADV_HUGEPAGE);
    size_t done = 0;
    while (done < length) {
        ssize_t got = pread(fd, (char*)memory + done, length - done, offset + (off_t)done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += (size_t)got;
    }
    if (done != length) {
        /* A short file: a mapping would give zeros past its end only up to the page,
           and faults beyond; do not imitate that. */
        munmap(memory, length);
        return MAP_FAILED;
    }
    return memory;
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    if (in_compiler()) {
        int saved = errno;
        char path[4096];
        if (fd >= 0 && (flags & MAP_TYPE) == MAP_PRIVATE && (protection & PROT_WRITE) && length >= kLargeFile
            && is_precompiled_header(fd, path, sizeof path)) {
            void* copy = read_private_copy(address, length, protection, flags, fd, offset);
            if (copy != MAP_FAILED)
                note_copy(path, length);
            errno = saved;
            if (copy != MAP_FAILED)
                return copy;
        }
        void* memory = real_mmap()(address, length, protection, flags, fd, offset);
        if (memory != MAP_FAILED && fd < 0 && (flags & MAP_ANONYMOUS) && (flags & MAP_TYPE) == MAP_PRIVATE
            && length >= kLargeAnonymous) {
            int kept = errno;
            madvise(memory, length, MADV_HUGEPAGE);
            errno = kept;
        }
        return memory;
    }
    return real_mmap()(address, length, protection, flags, fd, offset);
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset)
    __attribute__((alias("mmap")));
