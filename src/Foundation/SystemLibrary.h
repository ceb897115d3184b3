#pragma once

// System libraries opened the first time a feature needs them instead of with
// the application (libcurl, cmark-gfm): a start that never uses them pays
// neither their loading nor their set-up. They are never closed, and a process
// that cannot have one stops with the reason, as it would have at start had
// the library been linked.

namespace velmora::systemlibrary {

// The library, loaded with its symbols kept to itself; a fatal error naming
// what it is needed for when it cannot be loaded.
void *open(const char *soname, const char *neededFor);

// The address of `name` in a library from open(); a fatal error if it has none.
void *symbol(void *library, const char *soname, const char *name);

template<typename T>
void bind(void *library, const char *soname, T &slot, const char *name)
{
    slot = reinterpret_cast<T>(symbol(library, soname, name));
}

} // namespace velmora::systemlibrary
