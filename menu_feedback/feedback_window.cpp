#include "menu_feedback/feedback_window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "ui/toolkit/names.h"

namespace kelvaro::menu_feedback {

using ui::Color;
using ui::kBlack;
using ui::kWhite;
using ui::kYellow;
using ui::ControlDef;
using ui::ControlKind;
using ui::Pointer;
using ui::Prop;

namespace {


constexpr const char* kSubject = "Kelvaro意见建议留言箱";
constexpr const char* kThanksText = "Kelvaro工作人员谢谢您的真诚意见！";
constexpr const char* kThanksTitle = "留言成功：";
constexpr const char* kApologyText = "留言没有成功！抱歉。可直接加QQ联系!";
constexpr const char* kApologyTitle = "提示：";

// The two addresses ride along in fields the user never sees, so they show
// the toolkit's own pointer.
ControlDef address_field(const char* name, ui::Rect rect, const std::string& address)
{
    ControlDef f = ui::control_def(name, ControlKind::EditBox, rect, Pointer::System);
    f.parent = kFeedbackGroup;
    f.visible = false;
    f.text = address;
    f.text_color = kBlack;
    f.back_color = kWhite;
    return f;
}

ControlDef button(const char* name, ui::Rect rect, const char* caption, Color caption_color, Color face,
                  const char* handler)
{
    ControlDef b = ui::control_def(name, ControlKind::PushButton, rect, Pointer::Arrow);
    b.text = caption;
    b.text_color = caption_color;
    b.back_color = face;
    b.on_click = handler;
    return b;
}

ui::MailServer configured_mail_server(const ui::Settings& s)
{
    return {s.mail_server_host, s.mail_server_port, s.mail_account_user, s.mail_account_password, s.mail_tls,
            s.mail_ca_file};
}

// Counts the feedback windows opened so far. A press of the send button
// belongs to the window it was made in; once that window has been closed, even
// if another has been opened since, its message is no longer to be sent.
struct FeedbackWindowOpenings {
    std::uint64_t count = 0;
};

// One press of the send button and its own connection. The connection is only
// ever touched by the background work of this press, one step after the other,
// and is closed there too: closing may wait on the server, which the GUI thread
// must never do.
struct Sending {
    std::unique_ptr<ui::MailConnection> connection;
};

// Takes leave of the server once the connection has done its work. The
// program's end cuts the wait short.
void close_connection(ui::Toolkit& tk, const std::shared_ptr<Sending>& sending)
{
    tk.run_in_background([sending](std::stop_token stop) { sending->connection->close(stop); }, [] {});
}

void open_feedback(ui::Toolkit& tk, FeedbackWindowOpenings& openings)
{
    if (!tk.window_exists(ui::kFeedbackWindow)) ++openings.count;
    tk.load_window(ui::kFeedbackWindow);
}

void report(ui::Toolkit& tk, bool sent)
{
    if (sent)
        tk.message_box(kThanksText, 0, kThanksTitle);
    else
        tk.message_box(kApologyText, 0, kApologyTitle);
}

// Reads the message and the two addresses, in this order, and sends them over
// the connection that stands. The answer depends on the server's reply to the
// message and comes as soon as that reply is in: taking leave of the server
// follows on its own.
void send_message(ui::Toolkit& tk, const std::shared_ptr<Sending>& sending)
{
    std::string message = tk.read_text(ui::kFeedbackWindow, kMessageField, Prop::Text);
    std::string recipient = tk.read_text(ui::kFeedbackWindow, kRecipientField, Prop::Text);
    std::string sender = tk.read_text(ui::kFeedbackWindow, kSenderField, Prop::Text);
    tk.compute_in_background(
        [sending, message = std::move(message), recipient = std::move(recipient),
         sender = std::move(sender)](std::stop_token stop) {
            return sending->connection->send_mail(kSubject, message, recipient, sender, stop);
        },
        [&tk, sending](bool sent) {
            close_connection(tk, sending);  // before the box, which waits for the user
            report(tk, sent);
        });
}

void send_feedback(const ui::Services& services, const std::shared_ptr<const FeedbackWindowOpenings>& openings)
{
    ui::Toolkit& tk = services.tk;
    auto sending = std::make_shared<Sending>(Sending{services.mail.new_connection()});
    const std::uint64_t window = openings->count;
    tk.compute_in_background(
        [sending, server = configured_mail_server(services.settings)](std::stop_token stop) {
            const bool connected = sending->connection->connect_mail_server(server, stop);
            if (!connected) sending->connection.reset();
            return connected;
        },
        [&tk, sending, openings, window](bool connected) {
            if (!connected) {
                report(tk, false);
                return;
            }
            if (!tk.window_exists(ui::kFeedbackWindow) || openings->count != window) {
                // The user has closed the window with the message: the
                // connection is closed unused.
                close_connection(tk, sending);
                return;
            }
            send_message(tk, sending);
        });
}

}  // namespace

ui::WindowDef feedback_window_definition(const ui::Settings& settings)
{
    ui::WindowDef w;
    w.name = ui::kFeedbackWindow;
    w.rect = {50, 50, 380, 380};
    w.framed = false;
    w.background = kBlack;
    w.pointer = Pointer::Arrow;

    w.controls.push_back(address_field(kRecipientField, {266, 5, 64, 24}, settings.feedback_recipient));
    w.controls.push_back(address_field(kSenderField, {8, 8, 72, 24}, settings.feedback_sender));

    ControlDef thanks = ui::control_def(kThanksLine, ControlKind::TransparentLabel, {8, 340, 274, 33}, Pointer::Arrow);
    thanks.text = "Kelvaro谢谢大家的一贯支持！";
    thanks.text_color = kYellow;
    thanks.align = ui::Align::Centre;
    thanks.font = ui::Font{"文鼎ＰＯＰ－４", 16, 400, true, "Big5"};
    w.controls.push_back(thanks);

    ControlDef message = ui::control_def(kMessageField, ControlKind::EditBox, {9, 36, 341, 240}, Pointer::IBeam);
    message.parent = kFeedbackGroup;
    message.multiline = true;
    message.text = "请在此处留下您宝贵的意见：";
    message.text_color = kYellow;
    message.back_color = kBlack;
    w.controls.push_back(message);

    ControlDef group = ui::control_def(kFeedbackGroup, ControlKind::GroupBox, {10, 32, 360, 288}, Pointer::Arrow);
    group.text = "意见采纳版";
    group.text_color = kYellow;
    group.back_color = kBlack;
    group.font = ui::Font{"华文行楷", 24, 400, false, "GB2312"};
    w.controls.push_back(group);

    // Its right 4 pixels lie beyond the window's right edge, as stored.
    w.controls.push_back(button(kCloseButton, {288, 0, 96, 32}, "关闭留言版", kWhite, kBlack, "close_feedback"));
    w.controls.push_back(
        button(kSendButton, {275, 333, 96, 32}, "发送留言信息", kYellow, ui::kRed, "send_feedback"));
    return w;
}

void register_feedback_handlers(ui::HandlerRegistry& handlers, const ui::Services& services)
{
    ui::Toolkit& tk = services.tk;
    auto openings = std::make_shared<FeedbackWindowOpenings>();
    handlers.add("open_feedback", [&tk, openings] { open_feedback(tk, *openings); });
    handlers.add("close_feedback", [&tk] { tk.destroy_window(ui::kFeedbackWindow); });
    handlers.add("send_feedback", [&services, openings] { send_feedback(services, openings); });
}

}  // namespace kelvaro::menu_feedback
