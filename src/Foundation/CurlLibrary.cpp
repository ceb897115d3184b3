/*
 * Opens libcurl at run time and fills a table of function pointers from it, which api() builds
 * once and then hands to every caller by reference.
 */
#include "Foundation/CurlLibrary.h"

#include "Foundation/SystemLibrary.h"

namespace velmora::curl {

namespace {

// The library's soname since libcurl 7.16: its ABI has kept it since.
constexpr const char *libraryName = "libcurl.so.4";

Api load()
{
    const systemlibrary::Library library(libraryName, "HTTP");
    Api api;
    // The field's type comes from curl's header but the symbol is named by a string, so the
    // compiler cannot notice a mismatched pair. A field added to Api stays null until it gets a
    // line here.
    library.bind(api.version_info, "curl_version_info");
    library.bind(api.easy_init, "curl_easy_init");
    library.bind(api.easy_cleanup, "curl_easy_cleanup");
    library.bind(api.easy_setopt, "curl_easy_setopt");
    library.bind(api.easy_getinfo, "curl_easy_getinfo");
    library.bind(api.easy_pause, "curl_easy_pause");
    library.bind(api.easy_strerror, "curl_easy_strerror");
    library.bind(api.easy_perform, "curl_easy_perform");
    library.bind(api.easy_send, "curl_easy_send");
    library.bind(api.easy_recv, "curl_easy_recv");
    library.bind(api.multi_init, "curl_multi_init");
    library.bind(api.multi_cleanup, "curl_multi_cleanup");
    library.bind(api.multi_setopt, "curl_multi_setopt");
    library.bind(api.multi_add_handle, "curl_multi_add_handle");
    library.bind(api.multi_remove_handle, "curl_multi_remove_handle");
    library.bind(api.multi_assign, "curl_multi_assign");
    library.bind(api.multi_socket_action, "curl_multi_socket_action");
    library.bind(api.multi_info_read, "curl_multi_info_read");
    library.bind(api.multi_strerror, "curl_multi_strerror");
    library.bind(api.slist_append, "curl_slist_append");
    library.bind(api.slist_free_all, "curl_slist_free_all");
    // Kept out of Api because it is needed only here, once.
    decltype(&::curl_global_init) globalInit = nullptr;
    library.bind(globalInit, "curl_global_init");
    // Runs before the table is returned, so no caller can create a handle ahead of the global
    // set-up.
    globalInit(CURL_GLOBAL_DEFAULT);
    return api;
}

} // namespace

const Api &api()
{
    // Threads that arrive during the first call wait here until load() has finished.
    static const Api loaded = load();
    return loaded;
}

} // namespace velmora::curl
