// The channel window's menu and the two information windows it opens.
#pragma once

#include <vector>

#include "ui/services.h"
#include "ui/toolkit/handlers.h"
#include "ui/toolkit/window_def.h"

namespace kelvaro::menu_feedback {

// The information windows the menu opens: UpdateNoticeWindow and AuthorWindow.
std::vector<ui::WindowDef> menu_window_definitions(const ui::Settings& settings);

// Registers exit_program, show_update_notice, open_website, show_author_info,
// close_update_notice and close_author_info.
void register_menu_handlers(ui::HandlerRegistry& handlers, const ui::Services& services);

}  // namespace kelvaro::menu_feedback
