// The feedback window: the user's message, mailed through the configured SMTP
// server with the configured account.
#pragma once

#include "ui/services.h"
#include "ui/toolkit/handlers.h"
#include "ui/toolkit/window_def.h"

namespace kelvaro::menu_feedback {

ui::WindowDef feedback_window_definition(const ui::Settings& settings);

// Registers open_feedback, close_feedback and send_feedback.
void register_feedback_handlers(ui::HandlerRegistry& handlers, const ui::Services& services);

}  // namespace kelvaro::menu_feedback
