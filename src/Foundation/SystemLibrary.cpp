/*
 * Opens a system library at run time and looks up its symbols, ending the program with the
 * loader's message when either step fails, so callers need no null checks.
 */
#include "Foundation/SystemLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace velmora::systemlibrary {

Library::Library(const char *soname, const char *neededFor)
    : m_soname(soname)
    , m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) // never closed
{
    if (!m_handle)
        qFatal("Velmora needs %s for %s: %s", soname, neededFor, dlerror());
}

void *Library::symbol(const char *name) const
{
    void *address = dlsym(m_handle, name);
    if (!address)
        qFatal("%s has no %s: %s", m_soname, name, dlerror());
    return address;
}

} // namespace velmora::systemlibrary
