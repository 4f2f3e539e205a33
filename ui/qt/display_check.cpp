#include "ui/qt/display_check.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include <xcb/xcb.h>

namespace kelvaro::ui {

namespace {

// A display that accepts the connection and never sends its greeting (a
// server that hangs, a socket left by one that died) would hold xcb_connect
// for ever; past this wait the display counts as not there.
constexpr auto kGreetingWait = std::chrono::seconds(5);

enum class Outcome { Opened, Failed, NoAnswer };

Outcome try_to_open()
{
    // The attempt has a thread of its own, which is left behind where it hangs.
    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> opened = result->get_future();
    std::thread([result] {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const bool ok = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        result->set_value(ok);
    }).detach();
    if (opened.wait_for(kGreetingWait) != std::future_status::ready) return Outcome::NoAnswer;
    return opened.get() ? Outcome::Opened : Outcome::Failed;
}

}  // namespace

std::optional<std::string> x11_display_problem()
{
    const char* display = std::getenv("DISPLAY");
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    const std::string advice =
        wayland ? "; on a Wayland desktop, install and enable XWayland (Debian: package xwayland)" : "";
    if (!display || !*display) return "needs an X11 display, and DISPLAY is not set" + advice;
    switch (try_to_open()) {
    case Outcome::Opened: return std::nullopt;
    case Outcome::Failed: return "needs an X11 display, and " + std::string(display) + " cannot be opened" + advice;
    case Outcome::NoAnswer: break;
    }
    return "needs an X11 display, and " + std::string(display) + " does not answer" + advice;
}

}  // namespace kelvaro::ui
