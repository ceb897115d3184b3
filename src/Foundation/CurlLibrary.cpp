#include "Foundation/CurlLibrary.h"

#include "Foundation/SystemLibrary.h"

namespace velmora::curl {

namespace {

// The library's soname since libcurl 7.16: its ABI has kept it since.
constexpr const char *libraryName = "libcurl.so.4";

Api load()
{
    void *library = systemlibrary::open(libraryName, "HTTP");
    const auto bind = [library](auto &slot, const char *name) {
        systemlibrary::bind(library, libraryName, slot, name);
    };
    Api api;
    bind(api.version_info, "curl_version_info");
    bind(api.easy_init, "curl_easy_init");
    bind(api.easy_cleanup, "curl_easy_cleanup");
    bind(api.easy_setopt, "curl_easy_setopt");
    bind(api.easy_getinfo, "curl_easy_getinfo");
    bind(api.easy_pause, "curl_easy_pause");
    bind(api.easy_strerror, "curl_easy_strerror");
    bind(api.multi_init, "curl_multi_init");
    bind(api.multi_cleanup, "curl_multi_cleanup");
    bind(api.multi_setopt, "curl_multi_setopt");
    bind(api.multi_add_handle, "curl_multi_add_handle");
    bind(api.multi_remove_handle, "curl_multi_remove_handle");
    bind(api.multi_assign, "curl_multi_assign");
    bind(api.multi_socket_action, "curl_multi_socket_action");
    bind(api.multi_info_read, "curl_multi_info_read");
    bind(api.multi_strerror, "curl_multi_strerror");
    bind(api.slist_append, "curl_slist_append");
    bind(api.slist_free_all, "curl_slist_free_all");
    decltype(&::curl_global_init) globalInit = nullptr;
    bind(globalInit, "curl_global_init");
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
