// Where a window opens. Every window opens wholly on the screen where it fits,
// the window manager's frame and title bar included, at its stored position
// when that covers none of the windows it should not cover, and otherwise at
// the place beside one of them that covers the least of them: the playback
// window thus opens beside the channel window when the screen has room for
// both. The definitions keep their stored positions; this is the toolkit's
// choice at load time only.
#pragma once

#include <vector>

#include "ui/qt/frame_extents.h"
#include "ui/toolkit/window_def.h"

namespace kelvaro::ui {

// `wanted`: the stored rectangle; `open`: the rectangles of the windows not to cover.
Rect place_window(const Rect& wanted, const Rect& screen, const std::vector<Rect>& open);

// Where the client area `stored` opens, placed by the window's outer edges:
// the window manager's `frame` around the window, and the menu bar of
// `menu_height` above the client area inside it.
Rect place_client_area(const Rect& stored, const FrameExtents& frame, int menu_height, const Rect& screen,
                       const std::vector<Rect>& open);

// The rectangle moved (not resized) so that as much of it as possible lies on
// the screen, its top-left corner always on it.
Rect clamp_to_screen(const Rect& r, const Rect& screen);

}  // namespace kelvaro::ui
