#pragma once

// Memory a launch needs once and never again.

#include <cstddef>

namespace velmora::startupmemory {

// The program's own relocation tables: the dynamic loader reads them once,
// before main, to fix up the program's pointers; nothing reads them again
// (the lazily bound calls have a table of their own, which stays). Their
// pages stay resident all the same, about 230 KB of a desktop launch. Lets go
// of the whole pages they fill (a later read would map them again from the
// file) and answers how many bytes. Call early in main.
std::size_t releaseRelocationTables();

} // namespace velmora::startupmemory
