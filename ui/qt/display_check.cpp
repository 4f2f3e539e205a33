#include "ui/qt/display_check.h"

#include <cstdlib>

#include <xcb/xcb.h>

namespace kelvaro::ui {

std::optional<std::string> x11_display_problem()
{
    const char* display = std::getenv("DISPLAY");
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    const std::string advice =
        wayland ? "; on a Wayland desktop, install and enable XWayland (Debian: package xwayland)" : "";
    if (!display || !*display) return "needs an X11 display, and DISPLAY is not set" + advice;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) return "needs an X11 display, and " + std::string(display) + " cannot be opened" + advice;
    return std::nullopt;
}

}  // namespace kelvaro::ui
