// The two steps that every scrolling line of the program runs on: the notice
// line of the playback window and the advertisement line of the notice popup.
#pragma once

#include <string>

#include "ui/toolkit/toolkit.h"

namespace kelvaro::playback {

inline constexpr int kMarqueeInterval = 10;  // ms between two steps

// One step of a scrolling line: one pixel to the left; once its right edge has
// reached the window's left edge it restarts at the width of `restart_window`,
// read at that moment. Does nothing while the line's or the restart window is
// not open.
void scroll_marquee(ui::Toolkit& tk, const std::string& line_window, const std::string& line,
                    const std::string& restart_window);

// Stops a line's timer for good.
void stop_marquee(ui::Toolkit& tk, const std::string& window, const std::string& timer);

}  // namespace kelvaro::playback
