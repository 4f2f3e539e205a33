/*
 * Picks where a window opens by trying the stored rectangle and four rectangles beside each open
 * window, each moved onto the screen, and keeping the one that shares the least area with the open
 * windows. place_client_area runs this on the window's outer edges and maps the result back to the
 * client area.
 */
#include "ui/qt/window_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kelvaro::ui {

namespace {

std::int64_t overlap(const Rect& a, const Rect& b)
{
    const std::int64_t w = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const std::int64_t h = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    // Rectangles that only touch or miss each other share no area: w or h is then 0 or negative.
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

Rect clamp_to_screen(const Rect& r, const Rect& screen)
{
    Rect out = r;
    // When the rectangle is wider than the screen, max puts its left edge at the screen's left
    // edge, so the top-left corner stays on the screen.
    out.left = std::max(screen.left, std::min(r.left, screen.left + screen.width - r.width));
    out.top = std::max(screen.top, std::min(r.top, screen.top + screen.height - r.height));
    return out;
}

Rect place_window(const Rect& wanted, const Rect& screen, const std::vector<Rect>& open)
{
    // The stored position first, so that it wins every tie.
    std::vector<Rect> candidates = {clamp_to_screen(wanted, screen)};
    for (const Rect& o : open) {
        const auto at = [&](int left, int top) {
            candidates.push_back(clamp_to_screen({left, top, wanted.width, wanted.height}, screen));
        };
        at(o.left + o.width, o.top);    // right of it
        at(o.left - wanted.width, o.top);  // left of it
        at(o.left, o.top + o.height);   // below it
        at(o.left, o.top - wanted.height);  // above it
    }
    Rect best = candidates.front();
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    for (const Rect& c : candidates) {
        std::int64_t covered = 0;
        for (const Rect& o : open) covered += overlap(c, o);
        if (covered < least) {
            least = covered;
            best = c;
        }
    }
    return best;
}

Rect place_client_area(const Rect& stored, const FrameExtents& frame, int menu_height, const Rect& screen,
                       const std::vector<Rect>& open)
{
    // With a frame of 4 left and 24 top and a menu of 20, the outer rectangle starts 4 to the left
    // of and 44 above the stored client area.
    const int above = frame.top + menu_height;
    const Rect wanted{stored.left - frame.left, stored.top - above, frame.left + stored.width + frame.right,
                      above + stored.height + frame.bottom};
    const Rect outer = place_window(wanted, screen, open);
    return {outer.left + frame.left, outer.top + above, stored.width, stored.height};
}

}  // namespace kelvaro::ui
