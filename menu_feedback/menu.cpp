#include "menu_feedback/menu.h"

#include "ui/toolkit/names.h"

namespace kelvaro::menu_feedback {

void exit_program(ui::Toolkit& tk, const ui::Settings& settings)
{
    // The splash window takes the notice popup and every timer of the two with
    // it, so nothing ticks behind the farewell box. Windows such as the player
    // stay until the process ends.
    tk.destroy_window(ui::kSplashWindow);
    tk.destroy_window(ui::kChannelWindow);
    tk.message_box("谢谢观看", 0, "提示");
    // Only once the box has been confirmed.
    tk.open_url(settings.website_url);
}

void register_menu_handlers(ui::HandlerRegistry& handlers, const ui::Services& services)
{
    ui::Toolkit& tk = services.tk;
    const ui::Settings& settings = services.settings;
    handlers.add("exit_program", [&tk, &settings] { exit_program(tk, settings); });
    // Nothing is looked for on the network: the notice only says that updating is suspended.
    handlers.add("show_update_notice", [&tk] { tk.load_window(ui::kUpdateNoticeWindow, std::nullopt, true); });
    handlers.add("open_website", [&tk, &settings] { tk.open_url(settings.website_url); });
    handlers.add("show_author_info", [&tk] { tk.load_window(ui::kAuthorWindow, std::nullopt, true); });
    handlers.add("close_update_notice", [&tk] { tk.destroy_window(ui::kUpdateNoticeWindow); });
    handlers.add("close_author_info", [&tk] { tk.destroy_window(ui::kAuthorWindow); });
}

}  // namespace kelvaro::menu_feedback
