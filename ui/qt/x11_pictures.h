// Pictures kept on the X server and copied from there into one window's X11
// window. A step of a scrolling line then costs the X server a copy within
// its own memory, and the program neither painting nor uploading pixels.
// Pictures with an alpha channel (a line of text over a background picture)
// are laid over the opaque ones by the X server's RENDER extension.
#pragma once

#include <cstdint>
#include <memory>

class QImage;
class QPoint;
class QRect;
class QRegion;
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

    // Keeps a QImage::Format_ARGB32_Premultiplied image, to be laid over
    // opaque pictures; the name for copy_with_overlay() and drop_overlay(),
    // or 0 where the X server cannot keep it or has no RENDER extension.
    std::uint32_t keep_overlay(const QImage& image);
    void drop_overlay(std::uint32_t overlay);

    // Copies `source`, in the picture's pixels, to `target` in the window.
    // Sent to the X server with the next flush().
    void copy(std::uint32_t picture, const QRect& source, const QPoint& target);
    // Draws `target` (in the window) from the opaque `picture`, whose pixel
    // `source` goes to the top-left corner of the target's bounding
    // rectangle, with `overlay` laid over it at `overlay_at` in the window.
    // Composed off the screen first: the window never shows the picture
    // without its overlay. Sent with the next flush().
    void copy_with_overlay(std::uint32_t picture, const QPoint& source, std::uint32_t overlay, const QPoint& overlay_at,
                           const QRegion& target);
    void flush();

private:
    X11Pictures(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth);

    // Sends `image` into `pixmap`, of the image's size and depth.
    void upload(std::uint32_t pixmap, std::uint32_t gc, std::uint8_t depth, const QImage& image);
    // Whether RENDER can lay overlays over this window's pictures; looked up once.
    bool render_ready();
    // The off-screen picture of the window's depth where overlays are laid, at least `width` x `height`.
    void scratch_for(int width, int height);

    xcb_connection_t* connection_;
    std::uint32_t window_;
    std::uint8_t depth_;
    std::uint32_t gc_;

    enum class Render { Unknown, Ready, Missing } render_ = Render::Unknown;
    std::uint32_t window_format_ = 0;  // RENDER's picture formats
    std::uint32_t overlay_format_ = 0;
    std::uint32_t overlay_gc_ = 0;  // for 32-bit pixmaps
    std::uint32_t scratch_ = 0;     // pixmap
    std::uint32_t scratch_picture_ = 0;
    int scratch_width_ = 0;
    int scratch_height_ = 0;
};

}  // namespace kelvaro::ui
