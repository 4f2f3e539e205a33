// The channel window's menu and its feedback button.
#pragma once

#include <vector>

#include "ui/services.h"
#include "ui/toolkit/handlers.h"
#include "ui/toolkit/window_def.h"

namespace kelvaro::menu_feedback {

// The windows the menu and the feedback button open.
std::vector<ui::WindowDef> menu_window_definitions(const ui::Settings& settings);

// Registers exit_program, show_update_notice, open_website, show_author_info and open_feedback.
void register_menu_handlers(ui::HandlerRegistry& handlers, const ui::Services& services);

}  // namespace kelvaro::menu_feedback
