// The notice popup: parked below the bottom edge of the screen while the splash
// window is up, it slides into view once the user has entered. It carries a
// notice to the users, a scrolling advertisement line that opens a chat with the
// author, and a close button. Two of its handlers are bound to the splash
// window's created event and slide timer.
#pragma once

#include <string>

#include "startup/splash_window.h"
#include "ui/services.h"
#include "ui/toolkit/handlers.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window_def.h"

namespace kelvaro::startup {

inline constexpr const char* kNoticeText = "透明标签1";
inline constexpr const char* kNoticeGroup = "分组框1";
inline constexpr const char* kAdvertisementLine = "透明标签2";
inline constexpr const char* kCloseNoticeButton = "超级按钮1";
inline constexpr const char* kAdvertisementTimer = "时钟1";

// Pixels between the popup's bottom edge at rest and the bottom of the screen.
inline constexpr int kSlideMargin = 30;

ui::WindowDef notice_window_definition();

// The link that opens a chat with `chat_account` in the instant-messaging client.
std::string chat_link(const std::string& chat_account);

// Loads the popup as the splash window's child and parks it flush with the
// right edge of the screen, just below its bottom edge.
void prepare_notice_popup(ui::Toolkit& tk);
// One pixel up, while the user has entered and the popup lies below its rest
// position; nothing once the popup has been closed.
void slide_notice_step(ui::Toolkit& tk, const StartupState& state);
void scroll_advertisement_line(ui::Toolkit& tk);
void stop_advertisement_line(ui::Toolkit& tk);
void open_chat_link(ui::Toolkit& tk, const std::string& chat_account);
void close_notice_popup(ui::Toolkit& tk);

// Registers prepare_notice_popup, slide_notice_step, scroll_advertisement_line,
// stop_advertisement_line, open_chat_link and close_notice_popup.
void register_notice_popup_handlers(ui::HandlerRegistry& handlers, const ui::Services& services, StartupState& state);

}  // namespace kelvaro::startup
