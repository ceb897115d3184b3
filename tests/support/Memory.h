#pragma once

// Memory figures for tests and benchmarks that bound what a transfer holds.

#include <malloc.h>
#include <unistd.h>

#include <fstream>

#include <QtGlobal>

// ASan's quarantine keeps freed memory resident, so RSS bounds do not hold
// under it (underAsan).
#include "Sanitizer.h"

namespace velmora::test {

// The resident set of this process now, in bytes.
inline qint64 residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    qint64 pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// What the heap of this process holds allocated now (all threads), in bytes:
// what the code allocated, unlike the resident set, which freed pages and the
// allocator's caches also make up.
inline qint64 heapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

} // namespace velmora::test
