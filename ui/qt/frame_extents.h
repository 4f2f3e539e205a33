// How far the window manager's frame (border and title bar) will reach beyond
// a window's own area, known before the window is mapped: a window is placed
// with its whole frame on the screen, and Qt learns the frame only once the
// window manager has put the mapped window into it.
#pragma once

class QWidget;

namespace kelvaro::ui {

struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// Asks the window manager for the frame it will give the top-level `window`,
// which must not be mapped yet, and waits a moment for the answer. All zero
// without a window manager, or with one that does not answer in time.
FrameExtents frame_extents_before_mapping(QWidget* window);

}  // namespace kelvaro::ui
