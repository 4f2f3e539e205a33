// Start-up time as the X server sees it: from just before a program's process
// is spawned to the moment the server maps its first top-level window of a
// given size. The same interval for every program it starts, whatever its
// toolkit; nothing is polled.
//
//   bench_map_watch WIDTHxHEIGHT PROGRAM [ARGS...]
//
// Listens to the root window's substructure notifications (MapNotify of every
// top-level window), spawns PROGRAM, and takes the first map of a window of that
// size whose _NET_WM_PID is the new process. Prints "mapped_ms=…", then ends the
// program (SIGTERM). Exits 1 when the program ends first or maps no such window
// within 30 s. Needs $DISPLAY, and no window manager that reparents windows.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <xcb/xcb.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(30);

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_map_watch: %s\n", what.c_str());
    std::exit(1);
}

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> owned(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

xcb_atom_t intern(xcb_connection_t* x, const char* name)
{
    auto reply = owned(xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::strlen(name), name), nullptr));
    if (!reply) fail(std::string("the X server has no atom ") + name);
    return reply->atom;
}

// The process id a window declares in _NET_WM_PID; -1 when it declares none.
long window_pid(xcb_connection_t* x, xcb_window_t window, xcb_atom_t net_wm_pid)
{
    auto reply = owned(xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, net_wm_pid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) return -1;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

bool has_size(xcb_connection_t* x, xcb_window_t window, int width, int height)
{
    auto reply = owned(xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr));
    return reply && reply->width == width && reply->height == height;
}

void stop(pid_t child)
{
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char* argv[])
{
    int width = 0;
    int height = 0;
    if (argc < 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2)
        fail("usage: bench_map_watch WIDTHxHEIGHT PROGRAM [ARGS...]");

    int screen_number = 0;
    xcb_connection_t* x = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(x)) fail("cannot connect to the X server of $DISPLAY");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t net_wm_pid = intern(x, "_NET_WM_PID");

    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (auto error = owned(xcb_request_check(x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask))))
        fail("cannot listen to the root window");

    const Clock::time_point spawned = Clock::now();
    pid_t child = 0;
    if (const int error = posix_spawnp(&child, argv[2], nullptr, nullptr, argv + 2, environ))
        fail(std::string("cannot start ") + argv[2] + ": " + std::strerror(error));

    pollfd server{xcb_get_file_descriptor(x), POLLIN, 0};
    while (true) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(x)) {
            const auto event = owned(raw);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
            const Clock::time_point mapped = Clock::now();
            const auto& map = *reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (map.override_redirect || window_pid(x, map.window, net_wm_pid) != child ||
                !has_size(x, map.window, width, height))
                continue;
            std::printf("mapped_ms=%.1f\n", std::chrono::duration<double, std::milli>(mapped - spawned).count());
            std::fflush(stdout);
            stop(child);
            return 0;
        }
        if (xcb_connection_has_error(x)) fail("lost the X server");
        if (waitpid(child, nullptr, WNOHANG) == child) fail(std::string(argv[2]) + " ended before mapping a window");
        if (Clock::now() - spawned > kTimeout) {
            stop(child);
            fail(std::string(argv[2]) + " mapped no " + argv[1] + " window within 30 s");
        }
        poll(&server, 1, 50);
    }
}
