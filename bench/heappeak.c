/* Preloaded into a benchmark run: counts the bytes the heap holds for the
   program (what malloc_usable_size says of each block) and writes the
   highest count to the file named by HEAPPEAK_OUT when the program ends. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <malloc.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void* (*real_malloc)(size_t);
static void* (*real_calloc)(size_t, size_t);
static void* (*real_realloc)(void*, size_t);
static void (*real_free)(void*);
static atomic_long live;
static atomic_long peak;
/* dlsym itself may ask calloc for memory before real_calloc is known. */
static char early[4096];
static size_t earlyused;

static void count(long delta)
{
    long now = atomic_fetch_add(&live, delta) + delta;
    long high = atomic_load(&peak);
    while (now > high && !atomic_compare_exchange_weak(&peak, &high, now)) {
    }
}

static void hook(void)
{
    real_malloc = dlsym(RTLD_NEXT, "malloc");
    real_calloc = dlsym(RTLD_NEXT, "calloc");
    real_realloc = dlsym(RTLD_NEXT, "realloc");
    real_free = dlsym(RTLD_NEXT, "free");
}

static int isearly(void* p)
{
    return (char*)p >= early && (char*)p < early + sizeof early;
}

void* malloc(size_t n)
{
    if (!real_malloc)
        hook();
    void* p = real_malloc(n);
    if (p)
        count((long)malloc_usable_size(p));
    return p;
}

void* calloc(size_t n, size_t size)
{
    if (!real_calloc) {
        size_t want = (n * size + 15) & ~(size_t)15;
        if (earlyused + want > sizeof early)
            return NULL;
        void* p = early + earlyused;
        earlyused += want;
        return p;
    }
    void* p = real_calloc(n, size);
    if (p)
        count((long)malloc_usable_size(p));
    return p;
}

void* realloc(void* old, size_t n)
{
    if (!real_realloc)
        hook();
    if (old && isearly(old)) {
        void* p = malloc(n);
        if (p)
            memcpy(p, old, n);
        return p;
    }
    long before = old ? (long)malloc_usable_size(old) : 0;
    void* p = real_realloc(old, n);
    if (p)
        count((long)malloc_usable_size(p) - before);
    else if (n == 0)
        count(-before);
    return p;
}

void free(void* p)
{
    if (!p || isearly(p))
        return;
    if (!real_free)
        hook();
    count(-(long)malloc_usable_size(p));
    real_free(p);
}

__attribute__((destructor)) static void report(void)
{
    const char* out = getenv("HEAPPEAK_OUT");
    FILE* f = out ? fopen(out, "w") : NULL;
    if (f) {
        fprintf(f, "%ld\n", atomic_load(&peak));
        fclose(f);
    }
}
