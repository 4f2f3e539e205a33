#include "ui/qt/frame_extents.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include "ui/qt/xcb_reply.h"

namespace kelvaro::ui {

namespace {

// The window manager answers within one round trip of its own; the bound only
// keeps a window manager that never answers from holding the window back.
constexpr auto kAnswerWait = std::chrono::milliseconds(250);

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a property; empty when it is not set.
std::vector<std::uint32_t> values_of(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

// A window manager runs that offers to tell frames in advance. Its check
// window names itself, which a window manager that has gone no longer does.
bool window_manager_tells_frames(xcb_connection_t* c, xcb_window_t root, xcb_atom_t request)
{
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const auto from_root = values_of(c, root, check, XCB_ATOM_WINDOW);
    if (from_root.empty() || values_of(c, from_root[0], check, XCB_ATOM_WINDOW) != from_root) return false;
    for (const std::uint32_t supported : values_of(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM))
        if (supported == request) return true;
    return false;
}

}  // namespace

FrameExtents frame_extents_before_mapping(QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return {};
    xcb_connection_t* const c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (!window_manager_tells_frames(c, root, request)) return {};

    // Creating the native window sets the hints the frame depends on (the
    // title bar, its buttons), which the window manager reads when asked.
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = id;
    ask.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(c);

    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    const auto give_up = std::chrono::steady_clock::now() + kAnswerWait;
    do {
        const auto v = values_of(c, id, extents, XCB_ATOM_CARDINAL);
        if (v.size() == 4)
            return {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < give_up);
    return {};
}

}  // namespace kelvaro::ui
