#include "ui/qt/x11_pictures.h"

#include <algorithm>
#include <cstdlib>

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <QtEndian>
#include <xcb/xcb.h>

namespace kelvaro::ui {

namespace {

// The X server's free() for replies.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

const xcb_visualtype_t* find_visual(const xcb_setup_t* setup, xcb_visualid_t id)
{
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth))
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual))
                if (visual.data->visual_id == id) return visual.data;
    return nullptr;
}

int bits_per_pixel(const xcb_setup_t* setup, std::uint8_t depth)
{
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == depth) return format.data->bits_per_pixel;
    return 0;
}

// Whether the window's pixels are laid out as those of a 32-bit QImage.
bool takes_qimage_pixels(const xcb_setup_t* setup, std::uint8_t depth, xcb_visualid_t visual_id)
{
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    const xcb_visualtype_t* visual = find_visual(setup, visual_id);
    return (depth == 24 || depth == 32) && bits_per_pixel(setup, depth) == 32 && visual &&
           visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xff0000 &&
           visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
}

}  // namespace

std::unique_ptr<X11Pictures> X11Pictures::for_window(QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window->isWindow()) return nullptr;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!geometry || !attributes || !takes_qimage_pixels(xcb_get_setup(connection), geometry->depth, attributes->visual))
        return nullptr;
    return std::unique_ptr<X11Pictures>(new X11Pictures(connection, id, geometry->depth));
}

X11Pictures::X11Pictures(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth)
    : connection_(connection), window_(window), depth_(depth), gc_(xcb_generate_id(connection))
{
    // Copies between pixmaps and the window never leave anything undrawn:
    // no GraphicsExpose or NoExpose event is to come back for them.
    const std::uint32_t no_exposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
}

X11Pictures::~X11Pictures() { xcb_free_gc(connection_, gc_); }

std::uint32_t X11Pictures::keep(const QImage& image)
{
    // The protocol's sizes and places have 16 bits.
    constexpr int kLargestSide = 32767;
    if (image.isNull() || image.width() > kLargestSide || image.height() > kLargestSide) return 0;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, depth_, pixmap, window_, static_cast<std::uint16_t>(image.width()),
                      static_cast<std::uint16_t>(image.height()));
    // In pieces of whole rows, each within the X server's largest request.
    constexpr std::uint32_t kRequestHeader = 24;
    const std::uint32_t stride = static_cast<std::uint32_t>(image.bytesPerLine());
    const std::uint32_t largest = xcb_get_maximum_request_length(connection_) * 4;
    const int rows_per_request = std::max(1, static_cast<int>((largest - kRequestHeader) / stride));
    for (int top = 0; top < image.height(); top += rows_per_request) {
        const int rows = std::min(rows_per_request, image.height() - top);
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc_, static_cast<std::uint16_t>(image.width()),
                      static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, depth_,
                      stride * static_cast<std::uint32_t>(rows), image.constScanLine(top));
    }
    return pixmap;
}

void X11Pictures::drop(std::uint32_t picture) { xcb_free_pixmap(connection_, picture); }

void X11Pictures::copy(std::uint32_t picture, const QRect& source, const QPoint& target)
{
    xcb_copy_area(connection_, picture, window_, gc_, static_cast<std::int16_t>(source.x()),
                  static_cast<std::int16_t>(source.y()), static_cast<std::int16_t>(target.x()),
                  static_cast<std::int16_t>(target.y()), static_cast<std::uint16_t>(source.width()),
                  static_cast<std::uint16_t>(source.height()));
}

void X11Pictures::flush() { xcb_flush(connection_); }

}  // namespace kelvaro::ui
