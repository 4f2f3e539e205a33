// The playback window: the embedded player above a strip with the exit button,
// the move handle and the scrolling notice line.
#pragma once

#include <string>

#include "ui/services.h"
#include "ui/toolkit/handlers.h"
#include "ui/toolkit/toolkit.h"

namespace kelvaro::playback {

inline constexpr const char* kPlayerControl = "播放器1";
inline constexpr const char* kNoticeLine = "标签1";
inline constexpr const char* kNoticeTimer = "时钟1";
inline constexpr const char* kExitButton = "超级按钮1";
inline constexpr const char* kMoveHandlePicture = "图片框1";
inline constexpr const char* kGlassLabel = "透明标签1";
inline constexpr const char* kMoveHandleLabel = "标签2";

ui::WindowDef player_window_definition();

// Registers close_player, scroll_notice_line, stop_notice_line and open_notice_line_link.
void register_player_window_handlers(ui::HandlerRegistry& handlers, const ui::Services& services);

}  // namespace kelvaro::playback
