#include "Foundation/CurlLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace velmora::curl {

namespace {

// The library's soname since libcurl 7.16: its ABI has kept it since.
constexpr const char *libraryName = "libcurl.so.4";

template<typename Function>
void bind(void *library, Function &slot, const char *name)
{
    slot = reinterpret_cast<Function>(dlsym(library, name));
    if (!slot)
        qFatal("%s has no %s: %s", libraryName, name, dlerror());
}

Api load()
{
    void *library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL); // never closed
    if (!library)
        qFatal("Velmora needs %s for HTTP: %s", libraryName, dlerror());
    Api api;
    bind(library, api.version_info, "curl_version_info");
    bind(library, api.easy_init, "curl_easy_init");
    bind(library, api.easy_cleanup, "curl_easy_cleanup");
    bind(library, api.easy_setopt, "curl_easy_setopt");
    bind(library, api.easy_getinfo, "curl_easy_getinfo");
    bind(library, api.easy_pause, "curl_easy_pause");
    bind(library, api.easy_strerror, "curl_easy_strerror");
    bind(library, api.multi_init, "curl_multi_init");
    bind(library, api.multi_cleanup, "curl_multi_cleanup");
    bind(library, api.multi_setopt, "curl_multi_setopt");
    bind(library, api.multi_add_handle, "curl_multi_add_handle");
    bind(library, api.multi_remove_handle, "curl_multi_remove_handle");
    bind(library, api.multi_assign, "curl_multi_assign");
    bind(library, api.multi_socket_action, "curl_multi_socket_action");
    bind(library, api.multi_info_read, "curl_multi_info_read");
    bind(library, api.multi_strerror, "curl_multi_strerror");
    bind(library, api.slist_append, "curl_slist_append");
    bind(library, api.slist_free_all, "curl_slist_free_all");
    decltype(&::curl_global_init) globalInit = nullptr;
    bind(library, globalInit, "curl_global_init");
    globalInit(CURL_GLOBAL_DEFAULT);
    return api;
}

} // namespace

const Api &api()
{
    static const Api loaded = load();
    return loaded;
}

} // namespace velmora::curl
