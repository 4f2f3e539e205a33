/*
 * Loads libcurl at run time with dlopen, fills a CurlLibrary with each function named in
 * KELVARO_CURL_FUNCTIONS, then starts it with curl_global_init. load() returns either the table or
 * why it failed.
 */
#include "ui/mail/curl_library.h"

#include <dlfcn.h>

#include <string>
#include <variant>

namespace kelvaro::ui {

namespace {

// libcurl's ABI 4, whose headers these are; curl_multi_poll and
// curl_multi_wakeup came with 7.66 and 7.68.
static_assert(LIBCURL_VERSION_NUM >= 0x074400);
constexpr const char* kLibrary = "libcurl.so.4";

std::variant<CurlLibrary, std::string> load()
{
    void* const handle = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) return std::string(dlerror());
    CurlLibrary library;
    bool complete = true;
#define KELVARO_CURL_RESOLVE(name)                                                   \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
    complete = complete && library.name != nullptr;
    // One missing symbol fails the whole load, and the handle is closed before returning.
    KELVARO_CURL_FUNCTIONS(KELVARO_CURL_RESOLVE)
#undef KELVARO_CURL_RESOLVE
    if (!complete) {
        dlclose(handle);
        return std::string(kLibrary) + " lacks functions the program needs";
    }
    if (library.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::string(kLibrary) + " did not start";
    // Never unloaded: curl_global_cleanup is not safe while other threads run.
    return library;
}

}  // namespace

const CurlLibrary* curl_library(const char** why)
{
    // A function-local static is initialised once even under concurrent first calls. A failure is
    // kept too, so loading is never retried.
    static const std::variant<CurlLibrary, std::string> library = load();
    if (const auto* loaded = std::get_if<CurlLibrary>(&library)) return loaded;
    // The text lives in the static, so the pointer stays valid for the rest of the run.
    if (why) *why = std::get<std::string>(library).c_str();
    return nullptr;
}

}  // namespace kelvaro::ui
