#include "Foundation/SystemLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace velmora::systemlibrary {

void *open(const char *soname, const char *neededFor)
{
    void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL); // never closed
    if (!library)
        qFatal("Velmora needs %s for %s: %s", soname, neededFor, dlerror());
    return library;
}

void *symbol(void *library, const char *soname, const char *name)
{
    void *address = dlsym(library, name);
    if (!address)
        qFatal("%s has no %s: %s", soname, name, dlerror());
    return address;
}

} // namespace velmora::systemlibrary
