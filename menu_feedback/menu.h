// The channel window's menu and its feedback button.
#pragma once

#include "ui/handlers.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace kelvaro::menu_feedback {

// Registers exit_program, show_update_notice, open_website, show_author_info and open_feedback.
void register_menu_handlers(ui::HandlerRegistry& handlers, ui::Toolkit& tk, const ui::Settings& settings);

}  // namespace kelvaro::menu_feedback
