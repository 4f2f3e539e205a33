#include "startup/notice_popup.h"

#include "ui/toolkit/names.h"

namespace kelvaro::startup {

ui::WindowDef notice_window_definition()
{
    ui::WindowDef w;
    w.name = ui::kNoticeWindow;
    w.rect = {50, 50, 380, 250};
    return w;
}

void register_notice_popup_handlers(ui::HandlerRegistry& handlers, const ui::Services& /*services*/,
                                    StartupState& /*state*/)
{
    // The popup itself is not built yet: its two handlers are bound and do nothing.
    handlers.add("prepare_notice_popup", [] {});
    handlers.add("slide_notice_step", [] {});
}

}  // namespace kelvaro::startup
