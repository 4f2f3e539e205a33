/*
 * Puts the program together and runs it. The constructor first collects every window definition,
 * then builds the toolkit through the supplied factory, then makes the services over that toolkit,
 * the settings and the mail client, and only then registers each module's handlers, because the
 * handlers capture references taken from the services. `check_bindings` then compares definitions
 * with handlers, and construction fails with one `ToolkitError` that lists every mismatch on its
 * own indented line. `program_entry` hands control to the toolkit's loop, starting from the splash
 * window.
 */
#include "startup/program.h"

#include "catalogue/channel_window.h"
#include "menu_feedback/feedback_window.h"
#include "menu_feedback/information_windows.h"
#include "menu_feedback/menu.h"
#include "playback/player_window.h"
#include "startup/notice_popup.h"
#include "ui/toolkit/names.h"

namespace kelvaro::startup {

Program::Program(ui::Settings settings, std::unique_ptr<ui::MailClient> mail, const ToolkitFactory& make_toolkit)
    : settings_(std::move(settings)), catalogue_(settings_.stream_overrides), mail_(std::move(mail))
{
    definitions_.add(splash_window_definition());
    definitions_.add(notice_window_definition());
    definitions_.add(catalogue::channel_window_definition(catalogue_, settings_));
    definitions_.add(playback::player_window_definition());
    for (ui::WindowDef& def : menu_feedback::information_window_definitions(settings_)) definitions_.add(std::move(def));
    definitions_.add(menu_feedback::feedback_window_definition(settings_));

    // The factory receives the handler registry while it is still empty. Handlers cannot come
    // first, since they need the services and the services need this toolkit.
    toolkit_ = make_toolkit(definitions_, handlers_);
    services_ = std::make_unique<ui::Services>(ui::Services{*toolkit_, settings_, *mail_});
    const ui::Services& s = *services_;
    register_splash_window_handlers(handlers_, s, state_);
    register_notice_popup_handlers(handlers_, s, state_);
    catalogue::register_channel_window_handlers(handlers_, s, catalogue_);
    playback::register_player_window_handlers(handlers_, s);
    menu_feedback::register_menu_handlers(handlers_, s);
    menu_feedback::register_feedback_handlers(handlers_, s);

    const auto problems = ui::check_bindings(definitions_, handlers_);
    if (!problems.empty()) {
        std::string all = "window definitions and handlers disagree:";
        for (const auto& p : problems) all += "\n  " + p;
        throw ui::ToolkitError(all);
    }
}

Program::~Program()
{
    // The toolkit closes what is still open before the handlers and services go.
    toolkit_.reset();
}

int Program::program_entry()
{
    // The exit code is 0 whenever `run` returns; an exception from `run` propagates out instead.
    toolkit_->run(ui::kSplashWindow);
    return 0;
}

}  // namespace kelvaro::startup
