/*
 * Keeps images as pixmaps on the X server and copies them into one X11 window over Qt's xcb
 * connection. for_window accepts only a window whose visual lays pixels out as a 32-bit QImage
 * does, so scan lines go up unchanged. keep_overlay wraps ARGB images as RENDER pictures once
 * render_ready has found matching formats. copy draws a pixmap straight into the window;
 * copy_with_overlay composes in a growing scratch pixmap first. Nothing is sent before flush.
 */
#include "ui/qt/x11_pictures.h"

#include <algorithm>

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <QtEndian>
#include <xcb/render.h>
#include <xcb/xcb.h>

#include "ui/qt/xcb_reply.h"

namespace kelvaro::ui {

namespace {

// Walks every visual of every depth of every screen; null when no screen lists the id.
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
    // The host and the server must both put the lowest byte first, so a pixel's 32-bit value has
    // the same bytes on both sides.
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    const xcb_visualtype_t* visual = find_visual(setup, visual_id);
    // Depth 24 counts too: at 32 bits per pixel its spare top byte lines up with the byte
    // QImage::Format_RGB32 leaves unused.
    return (depth == 24 || depth == 32) && bits_per_pixel(setup, depth) == 32 && visual &&
           visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xff0000 &&
           visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
}

// RENDER's format for pixels of `depth` bits laid out as a QImage's are: 8
// bits each of red, green and blue, and of alpha where `alpha` is asked for.
// 0 where the X server has none.
std::uint32_t find_format(const xcb_render_query_pict_formats_reply_t* formats, std::uint8_t depth, bool alpha)
{
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats); it.rem; xcb_render_pictforminfo_next(&it)) {
        const xcb_render_pictforminfo_t& f = *it.data;
        const xcb_render_directformat_t& d = f.direct;
        // RENDER gives each channel as a shift and an 8-bit mask: red at 16, green at 8, blue at
        // 0, and alpha at 24 when asked for, matching a 32-bit QImage's pixel value.
        if (f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == depth && d.red_shift == 16 && d.red_mask == 0xff &&
            d.green_shift == 8 && d.green_mask == 0xff && d.blue_shift == 0 && d.blue_mask == 0xff &&
            d.alpha_mask == (alpha ? 0xff : 0) && (!alpha || d.alpha_shift == 24))
            return f.id;
    }
    return 0;
}

// The protocol's sizes and places have 16 bits.
constexpr int kLargestSide = 32767;

bool fits_protocol(const QImage& image)
{
    // Keeps every side within kLargestSide, so the 16-bit sizes and positions in the requests
    // below hold their values.
    return !image.isNull() && image.width() <= kLargestSide && image.height() <= kLargestSide;
}

}  // namespace

std::unique_ptr<X11Pictures> X11Pictures::for_window(QWidget* window)
{
    // Null on any platform other than X11, and for a child widget, so winId below names a
    // top-level X11 window.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window->isWindow()) return nullptr;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    // The depth comes from the geometry and the visual from the attributes; a failed request gives
    // a null reply.
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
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
    // Made for the window, so this context serves the window and every pixmap of depth_.
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
}

X11Pictures::~X11Pictures()
{
    // gc_ exists from the constructor on; the other resources exist only once keep_overlay or
    // copy_with_overlay has made them, and 0 means none.
    if (scratch_picture_) xcb_render_free_picture(connection_, scratch_picture_);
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
    // xcb gives the largest request in 4-byte units.
    const std::uint32_t largest = xcb_get_maximum_request_length(connection_) * 4;
    // Example: with 262140 bytes allowed and a 1920-pixel image whose rows take 7680 bytes,
    // (262140 − 24) / 7680 gives 34 rows per request. Each request carries at least one row.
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
        // Marked Missing first, so each early return below leaves that answer for every later call
        // and nothing is queried twice.
        render_ = Render::Missing;
        const xcb_query_extension_reply_t* render = xcb_get_extension_data(connection_, &xcb_render_id);
        if (!render || !render->present) return false;
        const XcbReply<xcb_render_query_pict_formats_reply_t> formats(xcb_render_query_pict_formats_reply(
            connection_, xcb_render_query_pict_formats(connection_), nullptr));
        if (!formats) return false;
        // The window's pixels are those of a QImage (for_window).
        window_format_ = find_format(formats.get(), depth_, depth_ == 32);
        overlay_format_ = find_format(formats.get(), 32, true);
        if (!window_format_ || !overlay_format_) return false;
        render_ = Render::Ready;
    }
    return render_ == Render::Ready;
}

std::uint32_t X11Pictures::keep_overlay(const QImage& image)
{
    // Also 0 when RENDER has no matching formats; fits_protocol refuses a null image.
    if (image.format() != QImage::Format_ARGB32_Premultiplied || !fits_protocol(image) || !render_ready()) return 0;
    constexpr std::uint8_t kOverlayDepth = 32;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, kOverlayDepth, pixmap, window_, static_cast<std::uint16_t>(image.width()),
                      static_cast<std::uint16_t>(image.height()));
    // A graphics context serves drawables of its own depth only.
    if (!overlay_gc_) {
        overlay_gc_ = xcb_generate_id(connection_);
        // Made against the first overlay pixmap, so it serves every later 32-bit pixmap of this
        // window.
        xcb_create_gc(connection_, overlay_gc_, pixmap, 0, nullptr);
    }
    upload(pixmap, overlay_gc_, kOverlayDepth, image);
    const xcb_render_picture_t overlay = xcb_generate_id(connection_);
    xcb_render_create_picture(connection_, overlay, pixmap, overlay_format_, 0, nullptr);
    // The picture holds on to the pixmap's pixels.
    xcb_free_pixmap(connection_, pixmap);
    return overlay;
}

void X11Pictures::drop_overlay(std::uint32_t overlay) { xcb_render_free_picture(connection_, overlay); }

void X11Pictures::scratch_for(int width, int height)
{
    // Never shrinks: a request within the current size keeps the scratch pixmap and its picture.
    if (width <= scratch_width_ && height <= scratch_height_) return;
    if (scratch_picture_) xcb_render_free_picture(connection_, scratch_picture_);
    if (scratch_) xcb_free_pixmap(connection_, scratch_);
    // Grown by halves at least: a line coming into view asks for one pixel more on every step.
    scratch_width_ = std::min(std::max(width, scratch_width_ + scratch_width_ / 2), kLargestSide);
    scratch_height_ = std::min(std::max(height, scratch_height_ + scratch_height_ / 2), kLargestSide);
    scratch_ = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, depth_, scratch_, window_, static_cast<std::uint16_t>(scratch_width_),
                      static_cast<std::uint16_t>(scratch_height_));
    scratch_picture_ = xcb_generate_id(connection_);
    xcb_render_create_picture(connection_, scratch_picture_, scratch_, window_format_, 0, nullptr);
}

void X11Pictures::copy_with_overlay(std::uint32_t picture, const QPoint& source, std::uint32_t overlay,
                                    const QPoint& overlay_at, const QRegion& target)
{
    // The whole bounding rectangle is composed once, gaps in target included; only target's own
    // rectangles reach the window.
    const QRect area = target.boundingRect();
    if (area.isEmpty()) return;
    scratch_for(area.width(), area.height());
    const auto width = static_cast<std::uint16_t>(area.width());
    const auto height = static_cast<std::uint16_t>(area.height());
    // The picture's pixel at source lands at the scratch's corner (0, 0), which stands for area's
    // top-left corner.
    xcb_copy_area(connection_, picture, scratch_, gc_, static_cast<std::int16_t>(source.x()),
                  static_cast<std::int16_t>(source.y()), 0, 0, width, height);
    // The overlay's pixel (area.x − overlay_at.x, area.y − overlay_at.y) lies under area's corner:
    // with area at (40, 10) and the overlay at (30, 0), it starts at (10, 10). OVER lets the
    // opaque picture show through where the overlay is transparent.
    xcb_render_composite(connection_, XCB_RENDER_PICT_OP_OVER, overlay, XCB_RENDER_PICTURE_NONE, scratch_picture_,
                         static_cast<std::int16_t>(area.x() - overlay_at.x()),
                         static_cast<std::int16_t>(area.y() - overlay_at.y()), 0, 0, 0, 0, width, height);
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

// The copies and uploads above stay queued in the connection until this call.
void X11Pictures::flush() { xcb_flush(connection_); }

}  // namespace kelvaro::ui
