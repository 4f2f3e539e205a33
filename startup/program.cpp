#include "startup/program.h"

#include "catalogue/channel_window.h"
#include "menu_feedback/menu.h"
#include "playback/player_window.h"
#include "startup/notice_popup.h"
#include "ui/names.h"

namespace kelvaro::startup {

Program::Program(ui::Settings settings)
    : settings_(std::move(settings)), catalogue_(settings_.stream_overrides)
{
    definitions_.add(splash_window_definition());
    definitions_.add(catalogue::channel_window_definition(catalogue_, settings_));
    definitions_.add(playback::player_window_definition());
}

void Program::bind(ui::Toolkit& tk)
{
    register_splash_window_handlers(handlers_, tk, state_);
    register_notice_popup_handlers(handlers_, tk, state_);
    catalogue::register_channel_window_handlers(handlers_, tk, catalogue_);
    playback::register_player_window_handlers(handlers_, tk);
    menu_feedback::register_menu_handlers(handlers_, tk, settings_);

    const auto problems = ui::check_bindings(definitions_, handlers_);
    if (!problems.empty()) {
        std::string all = "window definitions and handlers disagree:";
        for (const auto& p : problems) all += "\n  " + p;
        throw ui::ToolkitError(all);
    }
}

int Program::program_entry(ui::Toolkit& tk)
{
    tk.run(ui::kSplashWindow);
    return 0;
}

}  // namespace kelvaro::startup
