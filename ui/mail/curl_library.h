// libcurl, loaded when the first mail connection is made rather than with the
// program: the library and the two dozen libraries it needs (TLS, Kerberos,
// LDAP, SSH) took milliseconds that the first window waited for, and most runs
// send no mail. Only libcurl's headers are used at build time.
#pragma once

// The functions are called through pointers, not by name: curl's type-checking
// macros would name them.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

namespace kelvaro::ui {

// The libcurl functions the program calls.
#define KELVARO_CURL_FUNCTIONS(X) \
    X(curl_global_init)           \
    X(curl_easy_init)             \
    X(curl_easy_cleanup)          \
    X(curl_easy_setopt)           \
    X(curl_easy_strerror)         \
    X(curl_multi_init)            \
    X(curl_multi_cleanup)         \
    X(curl_multi_add_handle)      \
    X(curl_multi_remove_handle)   \
    X(curl_multi_perform)         \
    X(curl_multi_poll)            \
    X(curl_multi_wakeup)          \
    X(curl_multi_info_read)       \
    X(curl_slist_append)          \
    X(curl_slist_free_all)

struct CurlLibrary {
#define KELVARO_CURL_POINTER(name) decltype(&::name) name = nullptr;
    KELVARO_CURL_FUNCTIONS(KELVARO_CURL_POINTER)
#undef KELVARO_CURL_POINTER
};

// The library, loaded and initialised on the first call (from any thread) and
// kept for the rest of the run; nullptr when it cannot be loaded, and then
// `why` says why.
const CurlLibrary* curl_library(const char** why = nullptr);

}  // namespace kelvaro::ui
