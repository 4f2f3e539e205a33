// The feedback window: the user's message, mailed through the configured SMTP
// server with the configured account.
#pragma once

#include "ui/services.h"
#include "ui/toolkit/handlers.h"
#include "ui/toolkit/window_def.h"

namespace kelvaro::menu_feedback {

inline constexpr const char* kRecipientField = "编辑框3";
inline constexpr const char* kSenderField = "编辑框2";
inline constexpr const char* kThanksLine = "透明标签1";
inline constexpr const char* kMessageField = "编辑框1";
inline constexpr const char* kFeedbackGroup = "分组框1";
inline constexpr const char* kCloseButton = "超级按钮2";
inline constexpr const char* kSendButton = "超级按钮1";

ui::WindowDef feedback_window_definition(const ui::Settings& settings);

// Registers open_feedback, close_feedback and send_feedback.
//
// send_feedback connects and sends off the GUI thread, each press over a
// connection of its own, and reports in a message box whether the message went
// out. The three fields are read once the connection stands; when the window
// the message was written in has been closed by then, nothing is read, nothing
// is sent and no box is shown.
void register_feedback_handlers(ui::HandlerRegistry& handlers, const ui::Services& services);

}  // namespace kelvaro::menu_feedback
