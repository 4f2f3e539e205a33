// Pictures kept on the X server and copied from there into one window's X11
// window. A step of a scrolling line then costs the X server a copy within
// its own memory, and the program neither painting nor uploading pixels.
#pragma once

#include <cstdint>
#include <memory>

class QImage;
class QPoint;
class QRect;
class QWidget;
struct xcb_connection_t;

namespace kelvaro::ui {

class X11Pictures {
public:
    // For the X11 window of the top-level widget `window`; null unless Qt runs
    // on X11 and that window takes its pixels as QImage::Format_RGB32 lays
    // them out (32 bits each, 8 of red, green and blue, in the host's order).
    static std::unique_ptr<X11Pictures> for_window(QWidget* window);
    ~X11Pictures();
    X11Pictures(const X11Pictures&) = delete;
    X11Pictures& operator=(const X11Pictures&) = delete;

    // The X11 window drawn into.
    std::uint32_t window() const { return window_; }

    // Keeps an opaque 32-bit image (Format_RGB32 or its premultiplied ARGB
    // twin) on the X server; the name for copy() and drop(), or 0 for an
    // image the X server cannot keep.
    std::uint32_t keep(const QImage& image);
    void drop(std::uint32_t picture);

    // Copies `source`, in the picture's pixels, to `target` in the window.
    // Sent to the X server with the next flush().
    void copy(std::uint32_t picture, const QRect& source, const QPoint& target);
    void flush();

private:
    X11Pictures(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth);

    xcb_connection_t* connection_;
    std::uint32_t window_;
    std::uint8_t depth_;
    std::uint32_t gc_;
};

}  // namespace kelvaro::ui
