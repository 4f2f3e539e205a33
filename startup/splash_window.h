// The splash window that opens the program, and the handlers that reveal its
// Enter button and lead into the channel window.
#pragma once

#include <cstdint>

#include "ui/toolkit/handlers.h"
#include "ui/services.h"
#include "ui/toolkit/toolkit.h"

namespace kelvaro::startup {

inline constexpr int kRevealDelay = 15000;  // ms until the Enter button shows
inline constexpr int kSlideInterval = 1;    // ms between two slide steps of the notice popup
inline constexpr const char* kEnterButton = "超级按钮1";
inline constexpr const char* kLoadingLine = "透明标签2";
inline constexpr const char* kWelcomeLine = "透明标签1";
inline constexpr const char* kTitleLine = "透明标签3";
inline constexpr const char* kSubtitleLine = "透明标签4";
inline constexpr const char* kRevealTimer = "时钟1";
inline constexpr const char* kSlideTimer = "时钟2";

// The program's one global: 1 once the user has entered and the notice popup may slide.
struct StartupState {
    std::int32_t notice_slide_phase = 0;
};

ui::WindowDef splash_window_definition();

void reveal_enter_button(ui::Toolkit& tk);
void enter_channel_centre(ui::Toolkit& tk, StartupState& state);

// Registers reveal_enter_button and enter_channel_centre.
void register_splash_window_handlers(ui::HandlerRegistry& handlers, const ui::Services& services, StartupState& state);

}  // namespace kelvaro::startup
