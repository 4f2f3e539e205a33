#include "startup/notice_popup.h"

namespace kelvaro::startup {

void register_notice_popup_handlers(ui::HandlerRegistry& handlers, ui::Toolkit& /*tk*/, StartupState& /*state*/)
{
    // The popup itself is not built yet: its two handlers are bound and do nothing.
    handlers.add("prepare_notice_popup", [] {});
    handlers.add("slide_notice_step", [] {});
}

}  // namespace kelvaro::startup
