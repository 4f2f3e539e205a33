// The notice popup, the two information windows and the feedback window of the
// real program on a real X server: where the popup waits and how it slides
// with the real timer, its advertisement line under the real pointer, every
// window laid out and written as defined, the information windows modal
// against real clicks, the window manager's close requests, and the feedback
// window's pointer and real typing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include "catalogue/channel_window.h"
#include "menu_feedback/feedback_window.h"
#include "menu_feedback/information_windows.h"
#include "startup/notice_popup.h"
#include "startup/program.h"
#include "startup/splash_window.h"
#include "ui/mail/curl_mail_client.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/toolkit/names.h"
#include "x11_helpers.h"

namespace kelvaro::test {
namespace {

using ui::Prop;

constexpr const char* kChatAccount = "123456789";
constexpr const char* kWebsite = "http://127.0.0.1:9/kelvaro/";

QRect screen_geometry() { return QGuiApplication::primaryScreen()->geometry(); }

using Lines = std::vector<std::string>;

Lines lines_of(const QStringList& list)
{
    Lines lines;
    for (const QString& line : list) lines.push_back(line.toStdString());
    return lines;
}

// The text a widget shows, as the user reads it, line by line.
Lines shown_lines(QWidget* w)
{
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        text = button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        text = group->title();
    else if (auto* line = qobject_cast<QLineEdit*>(w))
        text = line->text();
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        QStringList lines;
        for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
        return lines_of(lines);
    }
    return lines_of(text.split(QRegularExpression("\r\n|\n")));
}

Lines defined_lines(const std::string& text) { return lines_of(QString::fromStdString(text).split("\r\n")); }

class ProgramWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Settings s = ui::built_in_settings();
        s.chat_account = kChatAccount;
        s.website_url = kWebsite;
        s.feedback_recipient = "makers@[127.0.0.1]";
        s.feedback_sender = "feedback@[127.0.0.1]";
        program = std::make_unique<startup::Program>(std::move(s), std::make_unique<ui::CurlMailClient>(),
                                                     ui::make_qt_toolkit);
        tk = &program->toolkit_as<ui::QtToolkit>();
        move_to(QPoint(2, 2));
    }
    void TearDown() override
    {
        tk = nullptr;
        program.reset();
    }

    QWidget* window(const char* name) const { return tk->window_widget(name); }
    QWidget* control(const char* window, const std::string& name) const
    {
        QWidget* w = tk->control_widget(window, name);
        EXPECT_NE(w, nullptr) << window << "." << name;
        return w;
    }
    bool shown(const char* name) const { return window(name) && window(name)->isVisible(); }
    QRect popup_frame() const { return window(ui::kNoticeWindow)->frameGeometry(); }
    int line_left() const { return tk->read_int(ui::kNoticeWindow, startup::kAdvertisementLine, Prop::Left); }
    int line_interval() const
    {
        return tk->read_int(ui::kNoticeWindow, startup::kAdvertisementTimer, Prop::Interval);
    }

    // Every control lies at its rectangle within its window or group box, shows
    // as defined, writes its text exactly as defined, in its own font or else
    // the toolkit's default one, and has room for all of its text.
    void expect_rendered_as_defined(const char* name) const
    {
        const ui::WindowDef& def = program->definitions().get(name);
        QWidget* frame = window(name);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(tk->read_int(name, ui::kTheWindow, Prop::Width), def.rect.width);
        EXPECT_EQ(tk->read_int(name, ui::kTheWindow, Prop::Height), def.rect.height);
        for (const ui::ControlDef& c : def.controls) {
            if (c.kind == ui::ControlKind::Timer) continue;
            SCOPED_TRACE(std::string(name) + "." + c.name);
            QWidget* w = control(name, c.name);
            ASSERT_NE(w, nullptr);
            if (!c.parent.empty()) {
                EXPECT_EQ(w->parentWidget(), control(name, c.parent));
            }
            EXPECT_EQ(w->geometry(), QRect(c.rect.left, c.rect.top, c.rect.width, c.rect.height));
            EXPECT_EQ(w->isVisibleTo(frame), c.visible);
            if (!c.text.empty()) {
                EXPECT_EQ(shown_lines(w), defined_lines(c.text));
            }
            const int pixel_size = c.font && c.font->pixel_height > 0 ? c.font->pixel_height : QApplication::font().pixelSize();
            EXPECT_EQ(w->fontInfo().pixelSize(), pixel_size);
            if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->contentsRect().width()), label->contentsRect().height())
                    << "the text does not fit";
            }
        }
    }

    std::unique_ptr<startup::Program> program;
    ui::QtToolkit* tk = nullptr;
};

// What a window manager sends a window whose close box was pressed or that
// has the keyboard when Alt+F4 is pressed.
void ask_window_manager_close(QWidget* window)
{
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto atom = [c](const char* name) {
        const auto length = static_cast<std::uint16_t>(std::strlen(name));
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, length, name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return a;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// Whether a window has been asked to close since this was made.
class CloseEvents : public QObject {
public:
    explicit CloseEvents(QWidget* window) : window_(window) { window_->installEventFilter(this); }
    ~CloseEvents() override { window_->removeEventFilter(this); }
    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject* /*receiver*/, QEvent* event) override
    {
        if (event->type() == QEvent::Close) seen_ = true;
        return false;
    }

private:
    QWidget* window_;
    bool seen_ = false;
};

// Whether a mouse button has been pressed on a window since this was made:
// the events the X server sent before that press have been handled.
class PressesOn : public QObject {
public:
    explicit PressesOn(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~PressesOn() override { qApp->removeEventFilter(this); }
    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            if (auto* w = qobject_cast<QWidget*>(receiver); w && w->window() == window_) seen_ = true;
        return false;
    }

private:
    QWidget* window_;
    bool seen_ = false;
};

// Steps of a test that go on while a modal window holds the stack: each waits
// for its condition, runs from a timer of the loop that happens to be running,
// and never inside another step.
class Steps {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Steps(std::vector<Step> steps) : steps_(std::move(steps))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (busy_ || next_ >= steps_.size() || !steps_[next_].ready()) return;
            busy_ = true;
            steps_[next_++].act();
            busy_ = false;
        });
        timer_.start(50);
    }
    // Runs the GUI until every step has been taken; false on timeout.
    bool run(int timeout_ms)
    {
        return wait_until([this] { return next_ == steps_.size() && !busy_; }, timeout_ms);
    }
    std::size_t taken() const { return next_; }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool busy_ = false;
    QTimer timer_;
};

TEST_F(ProgramWindows, NoticePopupParksBelowTheScreenAndSlidesInWithTheRealTimer)
{
    tk->load_window(ui::kSplashWindow);
    ASSERT_TRUE(wait_until([&] { return shown(ui::kSplashWindow) && shown(ui::kNoticeWindow); }, 10000));
    QWidget* popup = window(ui::kNoticeWindow);
    const QRect screen = screen_geometry();
    // An owned frameless tool window outside the window manager's hands, shown without activation.
    EXPECT_TRUE(popup->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(popup_frame(), QRect(screen.width() - 380, screen.height(), 380, 250));
    EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == window(ui::kSplashWindow); }, 5000));

    settle(500);
    EXPECT_EQ(popup_frame().top(), screen.height()) << "nothing slides before Enter";

    tk->write(ui::kSplashWindow, startup::kEnterButton, Prop::Visible, 1);
    settle(200);
    click_at(centre_of(control(ui::kSplashWindow, startup::kEnterButton)));
    ASSERT_TRUE(wait_until([&] { return shown(ui::kChannelWindow); }, 10000));
    EXPECT_FALSE(window(ui::kSplashWindow)->isVisible());

    const int rest = screen.height() - 250 - 30;
    std::vector<int> tops;
    bool popup_active = false;
    EXPECT_TRUE(wait_until(
        [&] {
            tops.push_back(popup_frame().top());
            popup_active = popup_active || QApplication::activeWindow() == popup;
            return tops.back() == rest;
        },
        30000))
        << "stopped at " << tops.back();
    EXPECT_TRUE(std::is_sorted(tops.rbegin(), tops.rend())) << "the popup never moves down";
    EXPECT_GT(std::set<int>(tops.begin(), tops.end()).size(), 10u) << "it slides, it does not jump";
    settle(500);
    EXPECT_EQ(popup_frame(), QRect(screen.width() - 380, rest, 380, 250)) << "at rest it stays";
    EXPECT_FALSE(popup_active) << "the popup never takes the keyboard";
}

TEST_F(ProgramWindows, AdvertisementLineStopsForGoodUnderTheRealPointer)
{
    tk->load_window(ui::kSplashWindow);
    ASSERT_TRUE(wait_until([&] { return shown(ui::kNoticeWindow); }, 10000));
    const QRect screen = screen_geometry();
    tk->move_window(ui::kNoticeWindow, screen.width() - 380, screen.height() - 280);
    settle(200);
    // The line held still at its stored place for a moment.
    tk->write(ui::kNoticeWindow, startup::kAdvertisementTimer, Prop::Interval, 0);
    tk->write(ui::kNoticeWindow, startup::kAdvertisementLine, Prop::Left, 0);
    expect_rendered_as_defined(ui::kNoticeWindow);
    tk->write(ui::kNoticeWindow, startup::kAdvertisementTimer, Prop::Interval, 10);

    const int before = line_left();
    settle(300);
    EXPECT_NE(line_left(), before) << "the line scrolls";

    // Over the popup's other controls the line goes on.
    for (const char* other : {startup::kCloseNoticeButton, startup::kNoticeGroup}) {
        move_to(centre_of(control(ui::kNoticeWindow, other)));
        settle(200);
        EXPECT_EQ(line_interval(), 10) << other;
    }
    // Over the line itself it stops, and stays stopped when the pointer leaves.
    QWidget* line = control(ui::kNoticeWindow, startup::kAdvertisementLine);
    const QRect on_screen(line->mapToGlobal(QPoint(0, 0)), line->size());
    move_to(QPoint(std::clamp(on_screen.center().x(), screen.width() - 370, screen.width() - 10), on_screen.center().y()));
    EXPECT_TRUE(wait_until([&] { return line_interval() == 0; }, 2000));
    const int stopped = line_left();
    move_to(QPoint(5, 5));
    settle(500);
    EXPECT_EQ(line_left(), stopped);
    EXPECT_EQ(line_interval(), 0);
}

// Each information window, loaded modal as its menu item loads it: laid out
// and written as defined, clear of the category buttons, deaf to real clicks
// on the channel window until its close button, clicked for real, closes it.
TEST_F(ProgramWindows, InformationWindowsAsDefinedAndModalAgainstRealClicks)
{
    tk->load_window(ui::kChannelWindow);
    ASSERT_TRUE(wait_until([&] { return shown(ui::kChannelWindow); }, 10000));
    settle(300);
    QWidget* first_list = control(ui::kChannelWindow, catalogue::list_control_name(1));
    QWidget* first_button = control(ui::kChannelWindow, program->catalogue().category(1).button);

    struct Case {
        const char* window;
        const char* close_button;
        QString title;
    };
    const Case cases[] = {
        {ui::kUpdateNoticeWindow, menu_feedback::kCloseUpdateNoticeButton,
         QStringLiteral("Kelvaro更新系统 作者：") + kChatAccount},
        {ui::kAuthorWindow, menu_feedback::kCloseAuthorButton, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        bool loader_returned = false;
        bool covers_button = true;
        std::unique_ptr<PressesOn> presses;
        Steps steps({
            {[] { return true; },
             [&] {
                 // From a timer of its own: the modal window's loop holds whoever loads it.
                 QTimer::singleShot(0, [&] {
                     tk->load_window(c.window, std::nullopt, true);
                     loader_returned = true;
                 });
             }},
            {[&] { return shown(c.window); },
             [&] {
                 settle(300);
                 EXPECT_TRUE(window(c.window)->isModal());
                 EXPECT_EQ(window(c.window)->windowTitle(), c.title);
                 expect_rendered_as_defined(c.window);
                 covers_button = window(c.window)->frameGeometry().contains(centre_of(first_button));
                 click_at(centre_of(first_button));
                 // A click on the modal window itself, which does nothing there:
                 // once it has arrived, the one before it has been handled too.
                 presses = std::make_unique<PressesOn>(window(c.window));
                 click_at(window(c.window)->mapToGlobal(QPoint(4, 4)));
             }},
            {[&] { return presses->seen(); },
             [&] {
                 EXPECT_FALSE(first_list->isVisible()) << "a click on the channel window while modal";
                 EXPECT_FALSE(loader_returned);
                 click_at(centre_of(control(c.window, c.close_button)));
             }},
            {[&] { return loader_returned; }, [] {}},
        });
        ASSERT_TRUE(steps.run(30000)) << "at step " << steps.taken();
        EXPECT_FALSE(covers_button);
        EXPECT_FALSE(tk->window_exists(c.window));
        click_at(centre_of(first_button));
        EXPECT_TRUE(wait_until([&] { return first_list->isVisible(); }, 3000)) << "the channel window answers again";
        tk->write(ui::kChannelWindow, catalogue::list_control_name(1), Prop::Visible, 0);
    }
}

// The window manager's request to close a window (its close box, Alt+F4),
// sent as a window manager sends it: the channel window refuses it, the
// modal update notice closes as its own button closes it.
TEST_F(ProgramWindows, CloseRequestsOfTheWindowManager)
{
    tk->load_window(ui::kChannelWindow);
    ASSERT_TRUE(wait_until([&] { return shown(ui::kChannelWindow); }, 10000));
    {
        CloseEvents requests(window(ui::kChannelWindow));
        ask_window_manager_close(window(ui::kChannelWindow));
        ASSERT_TRUE(wait_until([&] { return requests.seen(); }, 5000));
    }
    EXPECT_TRUE(shown(ui::kChannelWindow)) << "the channel window is left through its menu only";

    bool loader_returned = false;
    bool left_open = false;
    QObject test_scope;
    Steps steps({
        {[] { return true; },
         [&] {
             QTimer::singleShot(0, [&] {
                 tk->load_window(ui::kUpdateNoticeWindow, std::nullopt, true);
                 loader_returned = true;
             });
         }},
        {[&] { return shown(ui::kUpdateNoticeWindow); },
         [&] {
             ask_window_manager_close(window(ui::kUpdateNoticeWindow));
             // A window left open would hold the test in its modal loop for good.
             QTimer::singleShot(10000, &test_scope, [&] {
                 left_open = true;
                 tk->destroy_window(ui::kUpdateNoticeWindow);
             });
         }},
        {[&] { return loader_returned; }, [] {}},
    });
    ASSERT_TRUE(steps.run(30000)) << "at step " << steps.taken();
    EXPECT_FALSE(left_open) << "the close request left the update notice open";
    EXPECT_TRUE(shown(ui::kChannelWindow));
}

TEST_F(ProgramWindows, FeedbackWindowShowsItsIBeamAndTakesRealTyping)
{
    tk->load_window(ui::kFeedbackWindow);
    ASSERT_TRUE(wait_until([&] { return shown(ui::kFeedbackWindow); }, 10000));
    settle(300);
    expect_rendered_as_defined(ui::kFeedbackWindow);

    // The pointer the real pointer shows where it rests: the blue I-beam over
    // the message field, with its hot spot at the image's top-left corner; the
    // blue arrow beside it.
    const QImage ibeam = QImage(":/assets/pointer_ibeam.png").convertToFormat(QImage::Format_ARGB32);
    const QImage arrow = QImage(":/assets/pointer_arrow.png").convertToFormat(QImage::Format_ARGB32);
    QWidget* field = control(ui::kFeedbackWindow, menu_feedback::kMessageField);
    struct Case {
        QPoint where;
        const QImage& pointer;
        const char* what;
    };
    const QPoint field_centre = centre_of(field);
    for (const Case& c : {Case{field_centre, ibeam, "message field"},
                          Case{field_centre + QPoint(0, field->height() / 2 + 10), arrow, "group box below it"}}) {
        SCOPED_TRACE(c.what);
        move_to(c.where);
        settle(150);
        QWidget* under = QApplication::widgetAt(c.where);
        ASSERT_NE(under, nullptr);
        const QCursor shown_pointer = under->cursor();
        EXPECT_EQ(shown_pointer.shape(), Qt::BitmapCursor);
        EXPECT_EQ(shown_pointer.hotSpot(), QPoint(0, 0));
        EXPECT_EQ(shown_pointer.pixmap().toImage().convertToFormat(QImage::Format_ARGB32), c.pointer);
    }

    const std::string message = "Hello Kelvaro 你好 42";
    // Keys of their own for the Chinese characters, which xdotool otherwise binds for a moment only.
    QProcess keys;
    keys.start("/usr/bin/python3", {KELVARO_TESTS_DIR "/e2e/keys_for_text.py", QString::fromStdString(message)});
    ASSERT_TRUE(keys.waitForFinished(20000) && keys.exitCode() == 0);
    click_at(field_centre);
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "40", "--", QString::fromStdString(message)});
    EXPECT_TRUE(wait_until(
        [&] { return tk->read_text(ui::kFeedbackWindow, menu_feedback::kMessageField, Prop::Text) == message; }, 5000))
        << tk->read_text(ui::kFeedbackWindow, menu_feedback::kMessageField, Prop::Text);
}

}  // namespace
}  // namespace kelvaro::test
