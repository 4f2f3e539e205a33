// The notice popup that slides up from the bottom of the screen once the user
// has entered. Its handlers are bound to the splash window's created event and
// slide timer.
#pragma once

#include "startup/splash_window.h"

namespace kelvaro::startup {

// Registers prepare_notice_popup and slide_notice_step.
void register_notice_popup_handlers(ui::HandlerRegistry& handlers, ui::Toolkit& tk, StartupState& state);

}  // namespace kelvaro::startup
