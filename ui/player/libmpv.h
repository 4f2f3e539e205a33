// libmpv, loaded on a background thread once the first window has been drawn
// rather than with the program: with the nearly two hundred libraries it needs,
// loading it took most of the time before the first window showed. Only
// libmpv's headers are used at build time; every call goes through the table.
#pragma once

#include <functional>

#include <mpv/client.h>

class QObject;

namespace kelvaro::ui {

// The libmpv functions the program calls.
#define KELVARO_LIBMPV_FUNCTIONS(X) \
    X(mpv_create)                   \
    X(mpv_initialize)               \
    X(mpv_terminate_destroy)        \
    X(mpv_set_option)               \
    X(mpv_set_option_string)        \
    X(mpv_command)                  \
    X(mpv_command_async)            \
    X(mpv_get_property)             \
    X(mpv_observe_property)         \
    X(mpv_request_log_messages)     \
    X(mpv_set_wakeup_callback)      \
    X(mpv_wait_event)               \
    X(mpv_error_string)

struct LibMpv {
#define KELVARO_LIBMPV_POINTER(name) decltype(&::name) name = nullptr;
    KELVARO_LIBMPV_FUNCTIONS(KELVARO_LIBMPV_POINTER)
#undef KELVARO_LIBMPV_POINTER
};

// Starts loading libmpv on a background thread; later calls do nothing. Call
// on the GUI thread, with a QApplication.
void load_libmpv_in_background();

// Calls `loaded` on the GUI thread with the library once it has been loaded,
// or with nullptr (after one line on standard error) when it could not be: at
// once when that is already known, else when the load ends, unless `context`
// is gone by then. Starts the load if nothing has. Call on the GUI thread.
void when_libmpv_loaded(QObject* context, std::function<void(const LibMpv*)> loaded);

// The same, but starts no load: `loaded` waits for one that something else starts.
void once_libmpv_loaded(QObject* context, std::function<void(const LibMpv*)> loaded);

}  // namespace kelvaro::ui
