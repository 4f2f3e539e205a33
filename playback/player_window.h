// The playback window: the embedded player above a strip with the exit button,
// the move handle and the scrolling notice line; and the scrolling step that
// both scrolling lines of the program share.
#pragma once

#include <string>

#include "ui/handlers.h"
#include "ui/toolkit.h"

namespace kelvaro::playback {

inline constexpr const char* kPlayerControl = "播放器1";
inline constexpr const char* kNoticeLine = "标签1";
inline constexpr const char* kNoticeTimer = "时钟1";
inline constexpr int kMarqueeInterval = 10;  // ms

ui::WindowDef player_window_definition();

// One step of a scrolling line: one pixel to the left; once its right edge has
// reached the window's left edge it restarts at the width of `restart_window`,
// read at that moment. Does nothing while the line's or the restart window is
// not open.
void scroll_marquee(ui::Toolkit& tk, const std::string& line_window, const std::string& line,
                    const std::string& restart_window);

// Stops a line's timer for good.
void stop_marquee(ui::Toolkit& tk, const std::string& window, const std::string& timer);

// Registers close_player, scroll_notice_line, stop_notice_line and open_notice_line_link.
void register_player_window_handlers(ui::HandlerRegistry& handlers, ui::Toolkit& tk);

}  // namespace kelvaro::playback
