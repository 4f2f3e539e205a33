// The feedback window: its definition, opening and closing, and the mailing of
// the message off the GUI thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/channel_window.h"
#include "headless_fixture.h"
#include "menu_feedback/feedback_window.h"

namespace kelvaro::test {
namespace {

using menu_feedback::kMessageField;
using menu_feedback::kRecipientField;
using menu_feedback::kSenderField;
using menu_feedback::kSendButton;
using ui::Prop;

const std::string kPrompt = "请在此处留下您宝贵的意见：";
const std::string kSubject = "Kelvaro意见建议留言箱";
const std::string kSenderAddress = "kelvaro@[127.0.0.1]";
const std::string kRecipientAddress = "makers@[127.0.0.1]";
const std::string kMessageReads[] = {"read FeedbackWindow.编辑框1.text", "read FeedbackWindow.编辑框3.text",
                                     "read FeedbackWindow.编辑框2.text"};
// Message boxes as "title|text".
const std::string kThanks = "留言成功：|Kelvaro工作人员谢谢您的真诚意见！";
const std::string kApology = "提示：|留言没有成功！抱歉。可直接加QQ联系!";
using Boxes = std::vector<std::string>;

Boxes boxes(const ui::HeadlessToolkit& tk)
{
    Boxes out;
    for (const auto& b : tk.message_boxes()) out.push_back(b.title + "|" + b.text);
    return out;
}

ui::Settings mail_settings()
{
    ui::Settings s;
    s.mail_server_host = "127.0.0.1";
    s.mail_server_port = 2525;
    s.mail_account_user = kSenderAddress;
    s.mail_account_password = "pass word";
    s.feedback_sender = kSenderAddress;
    s.feedback_recipient = kRecipientAddress;
    s.mail_tls = ui::MailTls::Tls;
    s.mail_ca_file = "certs/mail-ca.pem";
    return s;
}

// The channel window with the feedback window opened from its button.
class Feedback : public ::testing::Test {
protected:
    Feedback() : app(mail_settings()) {}
    void SetUp() override
    {
        app.open_channel_window();
        open();
        app.tk.clear_records();
    }

    void open() { ASSERT_TRUE(app.tk.click(ui::kChannelWindow, catalogue::kFeedbackButton)); }
    void close() { ASSERT_TRUE(app.tk.click(ui::kFeedbackWindow, menu_feedback::kCloseButton)); }
    void press_send() { ASSERT_TRUE(app.tk.click(ui::kFeedbackWindow, kSendButton)); }
    void type(const std::string& text) { app.tk.write(ui::kFeedbackWindow, kMessageField, Prop::Text, text); }
    std::string field(const char* name) const { return app.tk.read_text(ui::kFeedbackWindow, name, Prop::Text); }
    // One background step (connecting, or sending) comes to its end.
    void finish_step() { app.tk.advance(app.tk.background_delay()); }
    void finish_all()
    {
        while (app.tk.background_jobs_pending() != 0) finish_step();
    }
    bool fields_read() const
    {
        const auto& calls = app.tk.calls();
        return std::any_of(calls.begin(), calls.end(),
                           [](const std::string& c) { return c.rfind("read FeedbackWindow", 0) == 0; });
    }
    std::vector<std::string> reads() const
    {
        std::vector<std::string> out;
        for (const auto& c : app.tk.calls())
            if (c.rfind("read ", 0) == 0) out.push_back(c);
        return out;
    }

    HeadlessApp app;
};

TEST_F(Feedback, ConnectsThenReadsTheFieldsThenSendsThenThanks)
{
    press_send();
    EXPECT_TRUE(app.mail->calls.empty());
    EXPECT_FALSE(fields_read());

    finish_step();
    EXPECT_EQ(app.mail->calls, (std::vector<std::string>{"connect 127.0.0.1:2525 " + kSenderAddress}));
    EXPECT_EQ(reads(), (std::vector<std::string>(std::begin(kMessageReads), std::end(kMessageReads))));
    EXPECT_TRUE(app.mail->sent.empty());
    EXPECT_TRUE(app.tk.message_boxes().empty());

    finish_step();
    EXPECT_EQ(app.mail->calls.back(), "send");
    EXPECT_EQ(boxes(app.tk), Boxes{kThanks});
    EXPECT_EQ(app.tk.background_jobs_pending(), 1u);  // taking leave of the server
    finish_step();
    EXPECT_EQ(app.tk.background_jobs_pending(), 0u);

    // Neither the box nor the sending closes the window or touches the message.
    EXPECT_TRUE(app.tk.window_exists(ui::kFeedbackWindow));
    EXPECT_EQ(field(kMessageField), kPrompt);
}

TEST_F(Feedback, MailCarriesTheMessageUnchangedWithTheFixedSubjectAndAddresses)
{
    struct Case {
        const char* what;
        std::optional<std::string> typed;  // nothing: the prompt is left as it is
        std::string body;
    };
    const Case cases[] = {
        {"untouched prompt", std::nullopt, kPrompt},
        {"emptied field", "", ""},
        {"lines with a lone dot", "第一行\n.\n第三行\r\n..\n", "第一行\n.\n第三行\r\n..\n"},
        {"prompt extended, blanks kept", kPrompt + "  画面很清楚 ", kPrompt + "  画面很清楚 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessApp fresh(mail_settings());
        fresh.open_channel_window();
        ASSERT_TRUE(fresh.tk.click(ui::kChannelWindow, catalogue::kFeedbackButton));
        if (c.typed) fresh.tk.write(ui::kFeedbackWindow, kMessageField, Prop::Text, *c.typed);
        ASSERT_TRUE(fresh.tk.click(ui::kFeedbackWindow, kSendButton));
        fresh.tk.advance(2 * fresh.tk.background_delay());

        ASSERT_EQ(fresh.mail->sent.size(), 1u);
        const RecordingMail::Sent& m = fresh.mail->sent[0];
        EXPECT_EQ(m.subject, kSubject);
        EXPECT_EQ(m.body, c.body);
        EXPECT_EQ(m.recipient, kRecipientAddress);
        EXPECT_EQ(m.sender, kSenderAddress);
        EXPECT_EQ(boxes(fresh.tk), (Boxes{kThanks}));
    }
}

TEST_F(Feedback, ConnectsWithTheConfiguredServerAndAccount)
{
    press_send();
    finish_all();
    ASSERT_EQ(app.mail->servers.size(), 1u);
    const ui::MailServer& s = app.mail->servers[0];
    EXPECT_EQ(s.host, "127.0.0.1");
    EXPECT_EQ(s.port, 2525);
    EXPECT_EQ(s.user, kSenderAddress);
    EXPECT_EQ(s.password, "pass word");
    EXPECT_EQ(s.tls, ui::MailTls::Tls);
    EXPECT_EQ(s.ca_file, "certs/mail-ca.pem");
}

TEST_F(Feedback, FailureAtEitherStepApologisesInstead)
{
    struct Case {
        const char* what;
        bool connects, sends;
        bool fields_read;
        size_t mails;
    };
    const Case cases[] = {
        {"connection refused", false, true, false, 0},
        // The server refused sender, recipient or data, or the line broke.
        {"sending failed", true, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.tk.clear_records();
        app.mail->sent.clear();
        app.mail->connect_result = c.connects;
        app.mail->send_result = c.sends;
        type("画面卡顿");
        press_send();
        finish_all();
        EXPECT_EQ(boxes(app.tk), (Boxes{kApology}));
        EXPECT_EQ(fields_read(), c.fields_read);
        EXPECT_EQ(app.mail->sent.size(), c.mails);
        // The window and the message stay for another try.
        EXPECT_EQ(field(kMessageField), "画面卡顿");
    }
}

TEST_F(Feedback, NothingShowsUntilTheBackgroundWorkHasFinished)
{
    for (const bool connects : {true, false}) {
        SCOPED_TRACE(connects ? "connects" : "connection refused");
        app.tk.clear_records();
        app.mail->connect_result = connects;
        app.tk.set_background_delay(30000);
        press_send();
        app.tk.advance(29999);
        EXPECT_TRUE(app.tk.message_boxes().empty());
        EXPECT_FALSE(fields_read());
        // Meanwhile the windows take input: the user may type on and choose channels.
        type("还在写");
        ASSERT_TRUE(app.tk.click(ui::kChannelWindow, app.program.catalogue().category(1).button));
        finish_all();
        EXPECT_EQ(boxes(app.tk), (Boxes{connects ? kThanks : kApology}));
    }
    // The message read once connected is the one typed while connecting.
    ASSERT_EQ(app.mail->sent.size(), 1u);
    EXPECT_EQ(app.mail->sent[0].body, "还在写");
}

TEST_F(Feedback, EachPressSendsItsOwnMail)
{
    // Two presses before either has connected.
    press_send();
    press_send();
    finish_all();
    EXPECT_EQ(app.mail->servers.size(), 2u);
    EXPECT_EQ(app.mail->sent.size(), 2u);
    EXPECT_EQ(boxes(app.tk), (Boxes{kThanks, kThanks}));

    // A changed message between presses goes out as changed.
    type("第二条");
    press_send();
    finish_all();
    ASSERT_EQ(app.mail->sent.size(), 3u);
    EXPECT_EQ(app.mail->sent[0].body, kPrompt);
    EXPECT_EQ(app.mail->sent[1].body, kPrompt);
    EXPECT_EQ(app.mail->sent[2].body, "第二条");
}

TEST_F(Feedback, ReopeningShowsTheDefinitionsTextsAgain)
{
    EXPECT_EQ(field(kMessageField), kPrompt);
    EXPECT_EQ(field(kRecipientField), kRecipientAddress);
    EXPECT_EQ(field(kSenderField), kSenderAddress);
    EXPECT_EQ(app.tk.read_int(ui::kFeedbackWindow, kRecipientField, Prop::Visible), 0);
    EXPECT_EQ(app.tk.read_int(ui::kFeedbackWindow, kSenderField, Prop::Visible), 0);

    // Pressing the feedback button while the window is open keeps that window and its message.
    type("写了一半");
    open();
    EXPECT_EQ(app.tk.creations(ui::kFeedbackWindow), 1);
    EXPECT_EQ(field(kMessageField), "写了一半");

    close();
    EXPECT_FALSE(app.tk.window_exists(ui::kFeedbackWindow));
    open();
    EXPECT_EQ(app.tk.creations(ui::kFeedbackWindow), 2);
    EXPECT_EQ(field(kMessageField), kPrompt);
    EXPECT_EQ(field(kRecipientField), kRecipientAddress);
    EXPECT_EQ(field(kSenderField), kSenderAddress);
}

TEST_F(Feedback, ClosingTheWindowWhileConnectingSendsNothing)
{
    struct Case {
        const char* what;
        bool reopen;
    };
    for (const Case c : {Case{"closed", false}, Case{"closed and opened anew", true}}) {
        SCOPED_TRACE(c.what);
        if (!app.tk.window_exists(ui::kFeedbackWindow)) open();
        app.tk.clear_records();
        type("不要了");
        press_send();
        close();
        if (c.reopen) open();
        finish_all();
        EXPECT_TRUE(app.tk.message_boxes().empty());
        EXPECT_FALSE(fields_read());
        EXPECT_TRUE(app.mail->sent.empty());
    }
}

TEST_F(Feedback, ClosingTheWindowWhileSendingLetsTheMailGoOut)
{
    type("马上关窗");
    press_send();
    finish_step();  // connected, fields read, sending
    close();
    finish_all();
    ASSERT_EQ(app.mail->sent.size(), 1u);
    EXPECT_EQ(app.mail->sent[0].body, "马上关窗");
    EXPECT_EQ(boxes(app.tk), (Boxes{kThanks}));
    EXPECT_FALSE(app.tk.window_exists(ui::kFeedbackWindow));
}

TEST_F(Feedback, DefinitionAndPointers)
{
    const ui::WindowDef& w = app.program.definitions().get(ui::kFeedbackWindow);
    EXPECT_EQ(w.rect, (ui::Rect{50, 50, 380, 380}));
    EXPECT_FALSE(w.framed);
    EXPECT_EQ(w.title, "");
    EXPECT_EQ(w.background, (ui::Color{0x000000}));
    EXPECT_EQ(w.pointer, ui::Pointer::Arrow);
    EXPECT_TRUE(w.on_created.empty());

    struct Expected {
        const char* name;
        ui::Rect rect;
        const char* parent;
        bool visible;
        ui::Pointer pointer;
        const char* on_click;
    };
    using P = ui::Pointer;
    const Expected expected[] = {  // uppermost first
        {"编辑框3", {266, 5, 64, 24}, "分组框1", false, P::System, ""},
        {"编辑框2", {8, 8, 72, 24}, "分组框1", false, P::System, ""},
        {"透明标签1", {8, 340, 274, 33}, "", true, P::Arrow, ""},
        {"编辑框1", {9, 36, 341, 240}, "分组框1", true, P::IBeam, ""},
        {"分组框1", {10, 32, 360, 288}, "", true, P::Arrow, ""},
        {"超级按钮2", {288, 0, 96, 32}, "", true, P::Arrow, "close_feedback"},
        {"超级按钮1", {275, 333, 96, 32}, "", true, P::Arrow, "send_feedback"},
    };
    ASSERT_EQ(w.controls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ui::ControlDef& c = w.controls[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.name, e.name);
        EXPECT_EQ(c.rect, e.rect);
        EXPECT_EQ(c.parent, e.parent);
        EXPECT_EQ(c.visible, e.visible);
        EXPECT_EQ(c.pointer, e.pointer);
        EXPECT_EQ(c.on_click, e.on_click);
    }

    const ui::ControlDef& line = *w.find("透明标签1");
    EXPECT_EQ(line.text, "Kelvaro谢谢大家的一贯支持！");
    EXPECT_EQ(line.align, ui::Align::Centre);
    ASSERT_TRUE(line.font);
    EXPECT_EQ(line.font->face, "文鼎ＰＯＰ－４");
    EXPECT_EQ(line.font->pixel_height, 16);
    EXPECT_TRUE(line.font->underline);
    EXPECT_EQ(line.font->charset, "Big5");
    EXPECT_TRUE(w.find("编辑框1")->multiline);
    EXPECT_EQ(w.find("分组框1")->text, "意见采纳版");
    EXPECT_EQ(w.find("分组框1")->font->pixel_height, 24);
    EXPECT_EQ(w.find("超级按钮2")->text, "关闭留言版");
    EXPECT_EQ(w.find("超级按钮1")->text, "发送留言信息");

    // The message field lies in the group box: its corner at (10 + 9, 32 + 36).
    EXPECT_EQ(app.tk.control_at(ui::kFeedbackWindow, 19, 68), "编辑框1");
    EXPECT_EQ(app.tk.control_at(ui::kFeedbackWindow, 18, 68), "分组框1");
    // The hidden address fields take no pointer: the group box or the message field lies there.
    EXPECT_EQ(app.tk.control_at(ui::kFeedbackWindow, 10 + 8, 32 + 8), "分组框1");
    EXPECT_EQ(app.tk.control_at(ui::kFeedbackWindow, 10 + 266, 32 + 5), "分组框1");
    // The close button lies above the group box where they overlap.
    EXPECT_EQ(app.tk.control_at(ui::kFeedbackWindow, 300, 31), "超级按钮2");
    EXPECT_EQ(app.tk.click_at(ui::kFeedbackWindow, 370, 10), "超级按钮2");
    EXPECT_FALSE(app.tk.window_exists(ui::kFeedbackWindow));
}

// What happens to each press's connection: a mail facility that tells the
// connections apart and records when each takes leave of the server and when
// it is gone. The record belongs to the test, so it outlasts the program.
struct ConnectionRecord {
    // "open 1", "connect 1", "send 1", "quit 1" (or "quit 1 stopped" when the
    // program's end had asked it to stop), "close 1"
    std::vector<std::string> events;
    std::deque<bool> connect_results;  // one per connection, in order; true once used up
    int opened = 0;
};

class RecordedConnections final : public ui::MailClient {
public:
    explicit RecordedConnections(ConnectionRecord& record) : record_(record) {}
    std::unique_ptr<ui::MailConnection> new_connection() override
    {
        const std::string id = std::to_string(++record_.opened);
        record_.events.push_back("open " + id);
        return std::make_unique<Connection>(record_, id);
    }

private:
    class Connection final : public ui::MailConnection {
    public:
        Connection(ConnectionRecord& record, std::string id) : record_(record), id_(std::move(id)) {}
        ~Connection() override { record_.events.push_back("close " + id_); }
        bool connect_mail_server(const ui::MailServer&, std::stop_token) override
        {
            record_.events.push_back("connect " + id_);
            if (record_.connect_results.empty()) return true;
            const bool result = record_.connect_results.front();
            record_.connect_results.pop_front();
            return result;
        }
        bool send_mail(const std::string&, const std::string&, const std::string&, const std::string&,
                       std::stop_token) override
        {
            record_.events.push_back("send " + id_);
            return true;
        }
        void close(std::stop_token stop) override
        {
            record_.events.push_back("quit " + id_ + (stop.stop_requested() ? " stopped" : ""));
        }

    private:
        ConnectionRecord& record_;
        std::string id_;
    };
    ConnectionRecord& record_;
};

// The headless toolkit whose background work sees the stop request that the
// program's end makes, once the test has made it.
class EndingToolkit final : public ui::HeadlessToolkit {
public:
    using HeadlessToolkit::HeadlessToolkit;
    void run_in_background(BackgroundWork work, std::function<void()> done) override
    {
        HeadlessToolkit::run_in_background(
            [work = std::move(work), stop = ending.get_token()](std::stop_token) { work(stop); }, std::move(done));
    }
    std::stop_source ending;
};

class FeedbackConnections : public ::testing::Test {
protected:
    FeedbackConnections()
        : program(std::make_unique<startup::Program>(
              mail_settings(), std::make_unique<RecordedConnections>(record),
              [](const ui::Definitions& defs, const ui::HandlerRegistry& handlers) {
                  return std::make_unique<EndingToolkit>(defs, handlers);
              })),
          tk(program->toolkit_as<EndingToolkit>())
    {
    }
    void SetUp() override
    {
        tk.load_window(ui::kChannelWindow);
        ASSERT_TRUE(tk.click(ui::kChannelWindow, catalogue::kFeedbackButton));
    }
    void press_send() { ASSERT_TRUE(tk.click(ui::kFeedbackWindow, kSendButton)); }
    void finish_step() { tk.advance(tk.background_delay()); }
    using Events = std::vector<std::string>;

    ConnectionRecord record;  // declared first: outlives the program
    std::unique_ptr<startup::Program> program;
    EndingToolkit& tk;
};

TEST_F(FeedbackConnections, EachPressHasItsOwnConnectionClosedOnceItsWorkIsDone)
{
    record.connect_results = {false, true};
    press_send();
    press_send();
    EXPECT_EQ(record.events, (Events{"open 1", "open 2"}));

    // The refused one is closed at once; the other stays open for its sending.
    finish_step();
    EXPECT_EQ(record.events, (Events{"open 1", "open 2", "connect 1", "close 1", "connect 2"}));
    EXPECT_EQ(boxes(tk), Boxes{kApology});

    // The box answers the sending at once; taking leave of the server follows.
    finish_step();
    EXPECT_EQ(record.events, (Events{"open 1", "open 2", "connect 1", "close 1", "connect 2", "send 2"}));
    EXPECT_EQ(boxes(tk), (Boxes{kApology, kThanks}));
    finish_step();
    EXPECT_EQ(record.events,
              (Events{"open 1", "open 2", "connect 1", "close 1", "connect 2", "send 2", "quit 2", "close 2"}));
    EXPECT_EQ(tk.background_jobs_pending(), 0u);
}

TEST_F(FeedbackConnections, ClosingTheWindowWhileConnectingClosesTheConnectionUnused)
{
    press_send();
    ASSERT_TRUE(tk.click(ui::kFeedbackWindow, menu_feedback::kCloseButton));
    while (tk.background_jobs_pending() != 0) finish_step();
    EXPECT_EQ(record.events, (Events{"open 1", "connect 1", "quit 1", "close 1"}));
    EXPECT_TRUE(tk.message_boxes().empty());
}

TEST_F(FeedbackConnections, ProgramEndingCutsShortTakingLeaveOfTheServer)
{
    // Two presses: the first one's window is closed while it connects, the
    // second one's mail goes out. The program's end is asked for before either
    // connection takes leave of the server, which may wait on the server.
    press_send();
    ASSERT_TRUE(tk.click(ui::kFeedbackWindow, menu_feedback::kCloseButton));
    ASSERT_TRUE(tk.click(ui::kChannelWindow, catalogue::kFeedbackButton));
    press_send();
    finish_step();
    ASSERT_EQ(record.events, (Events{"open 1", "open 2", "connect 1", "connect 2"}));
    tk.ending.request_stop();
    while (tk.background_jobs_pending() != 0) finish_step();
    EXPECT_EQ(record.events, (Events{"open 1", "open 2", "connect 1", "connect 2", "quit 1 stopped", "close 1",
                                     "send 2", "quit 2 stopped", "close 2"}));
}

TEST_F(FeedbackConnections, ProgramEndingWhileAMailIsOnItsWayClosesTheConnection)
{
    press_send();
    finish_step();
    ASSERT_EQ(tk.background_jobs_pending(), 1u);  // the sending
    program.reset();
    EXPECT_EQ(record.events, (Events{"open 1", "connect 1", "close 1"}));
}

}  // namespace
}  // namespace kelvaro::test
