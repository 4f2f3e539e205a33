#include "ui/qt/x11_pictures.h"

#include <algorithm>
#include <cstdlib>

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <QtEndian>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
// Xlib last: its macros (None, Bool, Status) would clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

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

// RENDER's Composite request, as its protocol lays it out.
constexpr std::uint8_t kComposite = 8;
constexpr std::uint8_t kOver = 3;
struct CompositeRequest {
    std::uint8_t major = 0;  // the extension's opcode and the length: filled in by xcb
    std::uint8_t minor = kComposite;
    std::uint16_t length = 0;
    std::uint8_t op = kOver;
    std::uint8_t pad[3] = {};
    std::uint32_t source = 0;
    std::uint32_t mask = 0;
    std::uint32_t destination = 0;
    std::int16_t source_x = 0;
    std::int16_t source_y = 0;
    std::int16_t mask_x = 0;
    std::int16_t mask_y = 0;
    std::int16_t destination_x = 0;
    std::int16_t destination_y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};
static_assert(sizeof(CompositeRequest) == 36);

xcb_extension_t render_extension = {"RENDER", 0};

// Lays `source` over `destination` through xcb, so that it goes out with the
// copies of the same step, in one write, where Xlib would write on its own.
void composite_over(xcb_connection_t* connection, std::uint32_t source, std::int16_t source_x, std::int16_t source_y,
                    std::uint32_t destination, std::uint16_t width, std::uint16_t height)
{
    static const xcb_protocol_request_t kind = {1, &render_extension, kComposite, 1};
    CompositeRequest request;
    request.source = source;
    request.destination = destination;
    request.source_x = source_x;
    request.source_y = source_y;
    request.width = width;
    request.height = height;
    // xcb uses the two entries before the request's own.
    iovec parts[3] = {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    xcb_send_request(connection, 0, parts + 2, &kind);
}

// The protocol's sizes and places have 16 bits.
constexpr int kLargestSide = 32767;

bool fits_protocol(const QImage& image)
{
    return !image.isNull() && image.width() <= kLargestSide && image.height() <= kLargestSide;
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
    return std::unique_ptr<X11Pictures>(new X11Pictures(connection, x11->display(), id, geometry->depth));
}

X11Pictures::X11Pictures(xcb_connection_t* connection, _XDisplay* display, std::uint32_t window, std::uint8_t depth)
    : connection_(connection), display_(display), window_(window), depth_(depth), gc_(xcb_generate_id(connection))
{
    // Copies between pixmaps and the window never leave anything undrawn:
    // no GraphicsExpose or NoExpose event is to come back for them.
    const std::uint32_t no_exposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
}

X11Pictures::~X11Pictures()
{
    if (scratch_picture_) XRenderFreePicture(display_, scratch_picture_);
    if (scratch_) xcb_free_pixmap(connection_, scratch_);
    if (overlay_gc_) xcb_free_gc(connection_, overlay_gc_);
    xcb_free_gc(connection_, gc_);
}

std::uint32_t X11Pictures::keep(const QImage& image)
{
    if (!fits_protocol(image)) return 0;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, depth_, pixmap, window_, static_cast<std::uint16_t>(image.width()),
                      static_cast<std::uint16_t>(image.height()));
    upload(pixmap, gc_, depth_, image);
    return pixmap;
}

void X11Pictures::upload(std::uint32_t pixmap, std::uint32_t gc, std::uint8_t depth, const QImage& image)
{
    // In pieces of whole rows, each within the X server's largest request.
    constexpr std::uint32_t kRequestHeader = 24;
    const std::uint32_t stride = static_cast<std::uint32_t>(image.bytesPerLine());
    const std::uint32_t largest = xcb_get_maximum_request_length(connection_) * 4;
    const int rows_per_request = std::max(1, static_cast<int>((largest - kRequestHeader) / stride));
    for (int top = 0; top < image.height(); top += rows_per_request) {
        const int rows = std::min(rows_per_request, image.height() - top);
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(image.width()),
                      static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, depth,
                      stride * static_cast<std::uint32_t>(rows), image.constScanLine(top));
    }
}

void X11Pictures::drop(std::uint32_t picture) { xcb_free_pixmap(connection_, picture); }

bool X11Pictures::render_ready()
{
    if (render_ == Render::Unknown) {
        render_ = Render::Missing;
        int event_base = 0;
        int error_base = 0;
        if (!display_ || !XRenderQueryExtension(display_, &event_base, &error_base)) return false;
        // The window's pixels are those of a QImage (for_window): 8 bits each of red, green and blue.
        const XRenderPictFormat* window = XRenderFindStandardFormat(display_, depth_ == 32 ? PictStandardARGB32
                                                                                           : PictStandardRGB24);
        const XRenderPictFormat* overlay = XRenderFindStandardFormat(display_, PictStandardARGB32);
        if (!window || !overlay || window->depth != depth_) return false;
        window_format_ = static_cast<std::uint32_t>(window->id);
        overlay_format_ = static_cast<std::uint32_t>(overlay->id);
        render_ = Render::Ready;
    }
    return render_ == Render::Ready;
}

std::uint32_t X11Pictures::keep_overlay(const QImage& image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied || !fits_protocol(image) || !render_ready()) return 0;
    constexpr std::uint8_t kOverlayDepth = 32;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, kOverlayDepth, pixmap, window_, static_cast<std::uint16_t>(image.width()),
                      static_cast<std::uint16_t>(image.height()));
    // A graphics context serves drawables of its own depth only.
    if (!overlay_gc_) {
        overlay_gc_ = xcb_generate_id(connection_);
        xcb_create_gc(connection_, overlay_gc_, pixmap, 0, nullptr);
    }
    upload(pixmap, overlay_gc_, kOverlayDepth, image);
    // Through Xlib, on the same connection: the two libraries hand it over to
    // each other, so that requests go out in the order they are made.
    XRenderPictFormat format{};
    format.id = overlay_format_;
    const Picture overlay = XRenderCreatePicture(
        display_, pixmap, XRenderFindFormat(display_, PictFormatID, &format, 0), 0, nullptr);
    // The picture holds on to the pixmap's pixels.
    xcb_free_pixmap(connection_, pixmap);
    return static_cast<std::uint32_t>(overlay);
}

void X11Pictures::drop_overlay(std::uint32_t overlay) { XRenderFreePicture(display_, overlay); }

void X11Pictures::scratch_for(int width, int height)
{
    if (width <= scratch_width_ && height <= scratch_height_) return;
    if (scratch_picture_) XRenderFreePicture(display_, scratch_picture_);
    if (scratch_) xcb_free_pixmap(connection_, scratch_);
    // Grown by halves at least: a line coming into view asks for one pixel more on every step.
    scratch_width_ = std::min(std::max(width, scratch_width_ + scratch_width_ / 2), kLargestSide);
    scratch_height_ = std::min(std::max(height, scratch_height_ + scratch_height_ / 2), kLargestSide);
    scratch_ = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, depth_, scratch_, window_, static_cast<std::uint16_t>(scratch_width_),
                      static_cast<std::uint16_t>(scratch_height_));
    XRenderPictFormat format{};
    format.id = window_format_;
    scratch_picture_ = static_cast<std::uint32_t>(
        XRenderCreatePicture(display_, scratch_, XRenderFindFormat(display_, PictFormatID, &format, 0), 0, nullptr));
}

void X11Pictures::copy_with_overlay(std::uint32_t picture, const QPoint& source, std::uint32_t overlay,
                                    const QPoint& overlay_at, const QRegion& target)
{
    const QRect area = target.boundingRect();
    if (area.isEmpty()) return;
    scratch_for(area.width(), area.height());
    const auto width = static_cast<std::uint16_t>(area.width());
    const auto height = static_cast<std::uint16_t>(area.height());
    xcb_copy_area(connection_, picture, scratch_, gc_, static_cast<std::int16_t>(source.x()),
                  static_cast<std::int16_t>(source.y()), 0, 0, width, height);
    composite_over(connection_, overlay, static_cast<std::int16_t>(area.x() - overlay_at.x()),
                   static_cast<std::int16_t>(area.y() - overlay_at.y()), scratch_picture_, width, height);
    for (const QRect& part : target)
        xcb_copy_area(connection_, scratch_, window_, gc_, static_cast<std::int16_t>(part.x() - area.x()),
                      static_cast<std::int16_t>(part.y() - area.y()), static_cast<std::int16_t>(part.x()),
                      static_cast<std::int16_t>(part.y()), static_cast<std::uint16_t>(part.width()),
                      static_cast<std::uint16_t>(part.height()));
}

void X11Pictures::copy(std::uint32_t picture, const QRect& source, const QPoint& target)
{
    xcb_copy_area(connection_, picture, window_, gc_, static_cast<std::int16_t>(source.x()),
                  static_cast<std::int16_t>(source.y()), static_cast<std::int16_t>(target.x()),
                  static_cast<std::int16_t>(target.y()), static_cast<std::uint16_t>(source.width()),
                  static_cast<std::uint16_t>(source.height()));
}

void X11Pictures::flush() { xcb_flush(connection_); }

}  // namespace kelvaro::ui
