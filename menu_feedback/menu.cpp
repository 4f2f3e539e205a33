#include "menu_feedback/menu.h"

namespace kelvaro::menu_feedback {

std::vector<ui::WindowDef> menu_window_definitions(const ui::Settings& /*settings*/) { return {}; }

void register_menu_handlers(ui::HandlerRegistry& handlers, const ui::Services& /*services*/)
{
    // The menu items and the feedback button are bound; what they do is not built yet.
    for (const char* name : {"exit_program", "show_update_notice", "open_website", "show_author_info"})
        handlers.add(name, [] {});
}

}  // namespace kelvaro::menu_feedback
