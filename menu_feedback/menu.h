// The channel window's menu: leaving the program, the update notice, the
// website and the author's information; and the close buttons of the two
// information windows the menu opens.
#pragma once

#include "ui/services.h"
#include "ui/toolkit/handlers.h"
#include "ui/toolkit/toolkit.h"

namespace kelvaro::menu_feedback {

// Destroys the splash window, which ends the message loop once this handler
// has returned, and the channel window; says goodbye and opens the website.
void exit_program(ui::Toolkit& tk, const ui::Settings& settings);

// Registers exit_program, show_update_notice, open_website, show_author_info,
// close_update_notice and close_author_info.
void register_menu_handlers(ui::HandlerRegistry& handlers, const ui::Services& services);

}  // namespace kelvaro::menu_feedback
