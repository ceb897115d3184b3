#pragma once

// Counts the heap allocations of the calling thread: malloc, calloc, realloc
// and the aligned forms are interposed for the whole process (Qt's containers
// and operator new both end in them) and forwarded to glibc. Include it in one
// translation unit of a benchmark; not for sanitizer builds.

#include <cstddef>
#include <cstdint>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

namespace velmora::bench {

inline thread_local bool t_countAllocations = false;
inline thread_local std::int64_t t_allocations = 0;

// Counting on this thread while it lives.
struct CountAllocations {
    CountAllocations() { t_countAllocations = true; }
    ~CountAllocations() { t_countAllocations = false; }
    static std::int64_t count() { return t_allocations; }
};

inline void noteAllocation()
{
    if (t_countAllocations)
        ++t_allocations;
}

} // namespace velmora::bench

extern "C" {
void *malloc(size_t size)
{
    velmora::bench::noteAllocation();
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size)
{
    velmora::bench::noteAllocation();
    return __libc_calloc(count, size);
}
void *realloc(void *p, size_t size)
{
    velmora::bench::noteAllocation();
    return __libc_realloc(p, size);
}
void *memalign(size_t alignment, size_t size)
{
    velmora::bench::noteAllocation();
    return __libc_memalign(alignment, size);
}
void *aligned_alloc(size_t alignment, size_t size)
{
    velmora::bench::noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void **out, size_t alignment, size_t size)
{
    velmora::bench::noteAllocation();
    void *p = __libc_memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
void free(void *p)
{
    __libc_free(p);
}
}
