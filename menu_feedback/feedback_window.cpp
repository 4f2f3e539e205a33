#include "menu_feedback/feedback_window.h"

#include "ui/toolkit/names.h"

namespace kelvaro::menu_feedback {

ui::WindowDef feedback_window_definition(const ui::Settings& /*settings*/)
{
    ui::WindowDef w;
    w.name = ui::kFeedbackWindow;
    w.rect = {50, 50, 380, 380};
    return w;
}

void register_feedback_handlers(ui::HandlerRegistry& handlers, const ui::Services& /*services*/)
{
    // Not built yet: the feedback button is bound and does nothing.
    handlers.add("open_feedback", [] {});
}

}  // namespace kelvaro::menu_feedback
