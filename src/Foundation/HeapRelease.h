#pragma once

// The heap gives back to the system what the process no longer holds. The C
// library keeps memory it was given back for later allocations: freed pages
// in the middle of a heap stay resident until the heap is trimmed, and each
// thread that allocates may get a heap of its own that keeps its freed
// memory apart. After a long reply, or a chat closed, the resident memory of
// a desktop process would stay where it peaked.

#include <functional>

class QObject;

namespace velmora::heaprelease {

// Few heaps for the threads, and large blocks (a long reply's text and its
// copies) given back as soon as they are freed. Call once, early in main.
void tuneAllocator();

// Trims the heaps a moment from now (a worker does it, not the caller's
// thread); calls within that moment are one trim. After what lets go of much
// memory: a reply that ended, a chat closed. Main thread.
void soon();

// Before each trim, release() runs on owner's thread while owner lives: a
// cache of owner's lets go of what it holds for later reads (a store's pages
// of a long reply just saved, spread over the heap, would keep the pages
// around them from going back).
void beforeTrim(QObject *owner, std::function<void()> release);

} // namespace velmora::heaprelease
