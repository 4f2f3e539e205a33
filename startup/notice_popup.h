// The notice popup that slides up from the bottom of the screen once the user
// has entered. Its handlers are bound to the splash window's created event and
// slide timer.
#pragma once

#include "startup/splash_window.h"
#include "ui/services.h"
#include "ui/toolkit/window_def.h"

namespace kelvaro::startup {

ui::WindowDef notice_window_definition();

// Registers prepare_notice_popup and slide_notice_step.
void register_notice_popup_handlers(ui::HandlerRegistry& handlers, const ui::Services& services, StartupState& state);

}  // namespace kelvaro::startup
