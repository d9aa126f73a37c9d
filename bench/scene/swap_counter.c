/* Counts a GL program's frames from outside: preloaded into it, it wraps glXSwapBuffers (and eglSwapBuffers, which
 * XScreenSaver's hacks call under their own GLX shim) and keeps, in the file named
 * by SWAP_COUNTER_FILE (made and sized by whoever reads it), the number of swaps and the monotonic times of the first
 * and the latest. The reader maps the same file, so a count is read while the program runs, without the program's
 * help. */
#define _GNU_SOURCE
#include "swap_counter.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

typedef void (*swap_function)(void*, unsigned long);
typedef unsigned (*egl_swap_function)(void*, void*);
typedef void* (*lookup_function)(const unsigned char*);

static struct swap_record* record;
static int record_opened;

static struct swap_record* shared_record(void)
{
    if (!record_opened)
    {
        record_opened = 1;
        const char* path = getenv("SWAP_COUNTER_FILE");
        int fd = path ? open(path, O_RDWR) : -1;
        if (fd >= 0)
        {
            void* mapped = mmap(NULL, sizeof(struct swap_record), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            close(fd);
            if (mapped != MAP_FAILED)
                record = (struct swap_record*)mapped;
        }
    }
    return record;
}

static unsigned long long now_ns(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (unsigned long long)t.tv_sec * 1000000000ull + (unsigned long long)t.tv_nsec;
}

static void count_swap(void)
{
    struct swap_record* r = shared_record();
    if (!r)
        return;
    unsigned long long t = now_ns();
    if (__atomic_load_n(&r->swaps, __ATOMIC_RELAXED) == 0)
        __atomic_store_n(&r->first_ns, t, __ATOMIC_RELAXED);
    __atomic_store_n(&r->last_ns, t, __ATOMIC_RELAXED);
    __atomic_add_fetch(&r->swaps, 1, __ATOMIC_RELEASE);
}

static swap_function real_swap(void)
{
    static swap_function real;
    if (!real)
        real = (swap_function)dlsym(RTLD_NEXT, "glXSwapBuffers");
    return real;
}

void glXSwapBuffers(void* display, unsigned long drawable)
{
    swap_function real = real_swap();
    if (real)
        real(display, drawable);
    count_swap();
}

unsigned eglSwapBuffers(void* display, void* surface)
{
    static egl_swap_function real;
    if (!real)
        real = (egl_swap_function)dlsym(RTLD_NEXT, "eglSwapBuffers");
    unsigned done = real ? real(display, surface) : 0;
    count_swap();
    return done;
}

/* A program that looks the swap up through GLX instead of linking it gets the counting one too. */
static void* counted_lookup(const char* symbol_name, const unsigned char* name)
{
    lookup_function real = (lookup_function)dlsym(RTLD_NEXT, symbol_name);
    const char* text = (const char*)name;
    const char* swap = "glXSwapBuffers";
    size_t i = 0;
    while (text && text[i] && text[i] == swap[i])
        ++i;
    if (text && text[i] == 0 && swap[i] == 0)
        return (void*)&glXSwapBuffers;
    return real ? real(name) : NULL;
}

void* glXGetProcAddress(const unsigned char* name)
{
    return counted_lookup("glXGetProcAddress", name);
}

void* glXGetProcAddressARB(const unsigned char* name)
{
    return counted_lookup("glXGetProcAddressARB", name);
}
