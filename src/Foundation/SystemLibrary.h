#pragma once

// System libraries opened the first time a feature needs them instead of with
// the application (libcurl, cmark-gfm): a start that never uses them pays
// neither their loading nor their set-up. They are never closed, and a process
// that cannot have one stops with the reason, as it would have at start had
// the library been linked.

namespace velmora::systemlibrary {

class Library {
public:
    // The library, loaded with its symbols kept to itself; a fatal error naming
    // what it is needed for when it cannot be loaded.
    Library(const char *soname, const char *neededFor);

    // The address of `name` in the library; a fatal error if it has none.
    void *symbol(const char *name) const;

    template<typename T>
    void bind(T &slot, const char *name) const
    {
        slot = reinterpret_cast<T>(symbol(name));
    }

private:
    const char *m_soname;
    void *m_handle;
};

} // namespace velmora::systemlibrary
