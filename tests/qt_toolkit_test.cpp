// The Qt toolkit against the rules every toolkit obeys: the same property
// table as the headless toolkit, the end of the message loop, modality, where
// windows open, how frameless windows are dragged and how hidden ones come back.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QPushButton>

#include "playback/player_window.h"
#include "startup/program.h"
#include "ui/headless/headless_toolkit.h"
#include "ui/mail/curl_mail_client.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/window_placement.h"
#include "ui/toolkit/names.h"
#include "x11_helpers.h"

namespace kelvaro::test {
namespace {

using ui::Prop;

constexpr Prop kAllProps[] = {Prop::Left,          Prop::Top, Prop::Width, Prop::Height,   Prop::Visible,
                              Prop::Interval,      Prop::Text, Prop::SelectedIndex, Prop::Url, Prop::MusicMode};

// A registry whose every handler the definitions name does nothing.
ui::HandlerRegistry silent_handlers(const ui::Definitions& defs)
{
    ui::HandlerRegistry handlers;
    auto add = [&](const std::string& name) {
        if (!name.empty() && !handlers.contains(name)) handlers.add(name, [] {});
    };
    for (const auto& [name, w] : defs.all()) {
        add(w.on_created);
        add(w.on_close_box);
        for (const ui::MenuDef& m : w.menus) add(m.handler);
        for (const ui::ControlDef& c : w.controls)
            for (const std::string* h : {&c.on_click, &c.on_item_chosen, &c.on_tick, &c.on_pointer_move, &c.on_left_press})
                add(*h);
    }
    return handlers;
}

template <typename F>
bool throws(F&& f)
{
    try {
        f();
        return false;
    } catch (const ui::ToolkitError&) {
        return true;
    }
}

// Every window of the program, every control and every property, read and
// written with a value of each type: both toolkits accept and refuse the same.
TEST(QtToolkitContract, SamePropertiesAsTheHeadlessToolkit)
{
    const startup::Program program(ui::Settings{}, std::make_unique<ui::CurlMailClient>(),
                                   [](const ui::Definitions& defs, const ui::HandlerRegistry& handlers) {
                                       return std::make_unique<ui::HeadlessToolkit>(defs, handlers);
                                   });
    const ui::Definitions& defs = program.definitions();
    const ui::HandlerRegistry handlers = silent_handlers(defs);
    ui::HeadlessToolkit headless(defs, handlers);
    ui::QtToolkit qt(defs, handlers);
    std::vector<ui::Toolkit*> both = {&headless, &qt};

    int cases = 0;
    for (const auto& [window, def] : defs.all()) {
        for (ui::Toolkit* tk : both) tk->load_window(window);
        std::vector<std::string> targets = {ui::kTheWindow};
        for (const ui::ControlDef& c : def.controls) targets.push_back(c.name);
        for (const std::string& target : targets) {
            for (Prop prop : kAllProps) {
                SCOPED_TRACE(window + "." + target + "." + std::string(ui::prop_name(prop)));
                const bool h_read = !throws([&] { headless.read_property(window, target, prop); });
                const bool q_read = !throws([&] { qt.read_property(window, target, prop); });
                EXPECT_EQ(h_read, q_read);
                // Writing back what was read, or a neutral value of each type.
                std::vector<ui::Value> values = {0, std::string()};
                if (h_read) values.insert(values.begin(), headless.read_property(window, target, prop));
                for (const ui::Value& v : values) {
                    const bool h_write = !throws([&] { headless.write_property(window, target, prop, v); });
                    const bool q_write = !throws([&] { qt.write_property(window, target, prop, v); });
                    EXPECT_EQ(h_write, q_write) << (std::holds_alternative<int>(v) ? "integer" : "text");
                    ++cases;
                }
            }
        }
        for (ui::Toolkit* tk : both) tk->destroy_window(window);
    }
    EXPECT_GT(cases, 0);
}

// Two small windows for the loop's tests: "First", framed like the channel
// window, with a button, and the frameless "Dialog" with one too.
struct TwoWindows {
    TwoWindows()
    {
        for (const char* name : {"First", "Dialog"}) {
            ui::WindowDef w;
            w.name = name;
            w.framed = w.name == "First";
            w.rect = {100, 100, 200, 120};
            ui::ControlDef b = ui::control_def("b", ui::ControlKind::PushButton, {10, 10, 100, 30});
            b.text = name;
            b.on_click = std::string(name) + "_clicked";
            w.controls = {b};
            defs.add(w);
        }
    }
    ui::Definitions defs;
    ui::HandlerRegistry handlers;
};

// The loop ends only once the first window is gone and the handler that
// destroyed it has returned: the farewell box shown after the destruction
// still waits for its confirmation.
TEST(QtToolkitLoop, EndsOnlyAfterTheHandlerThatDestroyedTheFirstWindow)
{
    TwoWindows app;
    ui::QtToolkit tk(app.defs, app.handlers);
    std::vector<std::string> log;
    app.handlers.add("First_clicked", [&] {
        tk.destroy_window("First");
        log.push_back("destroyed");
        tk.message_box("bye", 0, "t");
        log.push_back("box confirmed");
    });
    app.handlers.add("Dialog_clicked", [] {});

    // The user confirms the box once it has been on screen for a while.
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            log.push_back("box shown");
            box->button(QMessageBox::Ok)->click();
        }
    });
    confirm.start(200);
    // Both calls go with the test, which the 15 s one would otherwise outlive.
    QObject test_scope;
    QTimer::singleShot(300, &test_scope,
                       [&] { static_cast<QPushButton*>(tk.control_widget("First", "b"))->click(); });
    QTimer::singleShot(15000, &test_scope, [&] {
        log.push_back("timeout");
        QApplication::exit(1);
    });
    tk.run("First");
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed", "box shown", "box confirmed"}));
}

// Real clicks through the X server that do not wait for the program: a click
// may open a modal window whose loop holds the caller until it closes. Each
// click waits for the one before it to have reached the X server, so that two
// never interleave.
class Clicker {
public:
    void click(QPoint global)
    {
        finish();
        process_ = std::make_unique<QProcess>();
        // Without --sync, which waits for a motion that never comes when the
        // pointer is already there. xdotool needs a UTF-8 locale, which a
        // fresh system does not set.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C.UTF-8");
        process_->setProcessEnvironment(env);
        process_->start("xdotool", {"mousemove", QString::number(global.x()), QString::number(global.y()), "sleep",
                                    "0.1", "click", "1"});
    }
    void finish()
    {
        if (process_) process_->waitForFinished(10000);
    }

private:
    std::unique_ptr<QProcess> process_;
};

// While a modal window is open, real clicks on the other windows reach nothing.
// The test's steps run on timers: the modal window's own loop holds the
// handler that opened it, and the steps go on inside that loop.
TEST(QtToolkitLoop, ModalWindowBlocksRealClicksOnTheOthers)
{
    TwoWindows app;
    ui::QtToolkit tk(app.defs, app.handlers);
    std::vector<std::string> log;
    app.handlers.add("First_clicked", [&] {
        log.push_back("first");
        if (!tk.window_exists("Dialog")) tk.load_window("Dialog", std::nullopt, true);
        log.push_back("dialog gone");
    });
    app.handlers.add("Dialog_clicked", [&] { log.push_back("dialog"); });

    tk.load_window("First");
    QWidget* first = tk.control_widget("First", "b");
    ASSERT_TRUE(wait_until([&] { return first->isVisible(); }, 5000));
    settle(200);
    const QPoint first_button = centre_of(first);
    bool overlapped = true;
    Clicker clicker;
    QElapsedTimer since_step;
    const auto has = [&](const char* entry) { return std::find(log.begin(), log.end(), entry) != log.end(); };
    const auto dialog_shown = [&] { return tk.window_exists("Dialog") && tk.window_widget("Dialog")->isVisible(); };
    // Each step waits for what the one before it must have brought about.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {[] { return true; }, [&] { clicker.click(first_button); }},  // opens the modal dialog
        {dialog_shown,
         [&] {
             // The dialog lies beside the first window, not over it.
             overlapped =
                 tk.window_widget("First")->frameGeometry().intersects(tk.window_widget("Dialog")->frameGeometry());
             clicker.click(first_button);  // blocked
         }},
        {[&] { return since_step.elapsed() > 500; },
         [&] {
             clicker.finish();
             clicker.click(centre_of(tk.control_widget("Dialog", "b")));
         }},
        {[&] { return has("dialog"); }, [&] { tk.destroy_window("Dialog"); }},
        {[&] { return has("dialog gone"); }, [&] { clicker.click(first_button); }},  // answers again
        {dialog_shown, [&] { tk.destroy_window("Dialog"); }},
    };
    std::size_t next = 0;
    QTimer runner;
    QObject::connect(&runner, &QTimer::timeout, [&] {
        if (next < steps.size() && steps[next].ready()) {
            steps[next++].act();
            since_step.start();
        }
    });
    since_step.start();
    runner.start(100);
    ASSERT_TRUE(wait_until([&] { return next == steps.size() && log.size() == 5; }, 30000)) << next;
    runner.stop();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "dialog", "dialog gone", "first", "dialog gone"}));
    tk.destroy_window("First");
}

// The frameless playback window follows its move handles under the real pointer.
TEST(QtToolkitWindows, PlaybackWindowIsDraggedByItsMoveHandles)
{
    const startup::Program program(ui::Settings{}, std::make_unique<ui::CurlMailClient>(), ui::make_qt_toolkit);
    auto& tk = program.toolkit_as<ui::QtToolkit>();
    tk.load_window(ui::kPlayerWindow);
    QWidget* frame = tk.window_widget(ui::kPlayerWindow);
    ASSERT_TRUE(wait_until([&] { return frame->isVisible(); }, 5000));
    settle(300);
    for (const char* handle : {playback::kMoveHandleLabel, playback::kMoveHandlePicture}) {
        SCOPED_TRACE(handle);
        const QPoint before = frame->pos();
        const QPoint grab = centre_of(tk.control_widget(ui::kPlayerWindow, handle));
        move_to(grab);
        xdotool({"mousedown", "1"});
        move_to(grab + QPoint(-40, -30));
        move_to(grab + QPoint(-80, -60));
        xdotool({"mouseup", "1"});
        settle(200);
        EXPECT_EQ(frame->pos(), before + QPoint(-80, -60));
    }
}

// A window hidden and shown again is drawn afresh: it shows the same picture
// as before.
TEST(QtToolkitWindows, WindowShownAgainShowsTheSamePicture)
{
    const startup::Program program(ui::Settings{}, std::make_unique<ui::CurlMailClient>(), ui::make_qt_toolkit);
    auto& tk = program.toolkit_as<ui::QtToolkit>();
    tk.load_window(ui::kSplashWindow);
    QWidget* frame = tk.window_widget(ui::kSplashWindow);
    ASSERT_TRUE(wait_until([&] { return frame->isVisible(); }, 5000));
    settle(300);
    const auto on_screen = [&] {
        const QRect r = frame->geometry();
        return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    };
    const QImage shown = on_screen();
    tk.write(ui::kSplashWindow, ui::kTheWindow, Prop::Visible, 0);
    EXPECT_TRUE(wait_until([&] { return on_screen() != shown; }, 5000));
    settle(300);
    tk.write(ui::kSplashWindow, ui::kTheWindow, Prop::Visible, 1);
    EXPECT_TRUE(wait_until([&] { return on_screen() == shown; }, 5000));
}

TEST(WindowPlacement, BesideTheOpenWindowsAndWhollyOnScreen)
{
    const ui::Rect screen{0, 0, 1600, 1200};
    const ui::Rect channel{50, 50, 389, 905};
    struct Case {
        const char* what;
        ui::Rect wanted, screen;
        std::vector<ui::Rect> open;
        ui::Rect expected;
    };
    const Case cases[] = {
        {"alone: at its stored place", {50, 50, 380, 640}, screen, {}, {50, 50, 380, 640}},
        {"beside the channel window where there is room", {50, 50, 1140, 704}, screen, {channel}, {439, 50, 1140, 704}},
        {"on 1366x768: wholly on screen, covering the least", {50, 50, 1140, 704}, {0, 0, 1366, 768}, {channel},
         {226, 50, 1140, 704}},
        {"larger than the screen: its top-left corner stays on it", {50, 50, 389, 905}, {0, 0, 1366, 768}, {},
         {50, 0, 389, 905}},
        {"off the right edge: pulled back", {1500, 50, 380, 250}, screen, {}, {1220, 50, 380, 250}},
        // Beside the channel window it would cover nothing either.
        {"covering nothing at its stored place: it stays there", {1000, 50, 380, 250}, screen, {channel},
         {1000, 50, 380, 250}},
        {"a screen to the right of another: pulled onto it", {50, 50, 380, 250}, {1600, 0, 1280, 1024}, {},
         {1600, 50, 380, 250}},
        {"a screen to the right of another: kept off its far edge", {2800, 50, 380, 250}, {1600, 0, 1280, 1024}, {},
         {2500, 50, 380, 250}},
        {"a screen below another: pulled onto it", {50, 50, 380, 250}, {0, 1200, 1600, 1200}, {},
         {50, 1200, 380, 250}},
        {"a screen below another: kept off its bottom edge", {50, 2300, 380, 250}, {0, 1200, 1600, 1200}, {},
         {50, 2150, 380, 250}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::place_window(c.wanted, c.screen, c.open), c.expected) << c.what;
}

// A window is placed with the window manager's frame (a 20-pixel title bar,
// 1-pixel borders) and its menu bar on the screen; the stored rectangle stays
// that of its client area.
TEST(WindowPlacement, WithTheFrameAndMenuBarOnScreen)
{
    const ui::Rect screen{0, 0, 1280, 1024};
    const ui::FrameExtents frame{1, 1, 20, 1};
    struct Case {
        const char* what;
        ui::Rect stored;
        ui::FrameExtents frame;
        int menu_height;
        ui::Rect expected;
    };
    const Case cases[] = {
        {"at the top edge: the title bar on screen", {50, 0, 380, 250}, frame, 0, {50, 20, 380, 250}},
        {"with a menu bar too", {50, 0, 389, 880}, frame, 24, {50, 44, 389, 880}},
        {"at the bottom edge: the lower border on screen", {50, 900, 380, 250}, frame, 0, {50, 773, 380, 250}},
        {"at the right edge: the right border on screen", {1000, 100, 380, 250}, frame, 0, {899, 100, 380, 250}},
        {"where it fits, at its stored place", {50, 50, 380, 250}, frame, 0, {50, 50, 380, 250}},
        {"without a window manager: no frame", {50, 0, 380, 250}, {}, 0, {50, 0, 380, 250}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::place_client_area(c.stored, c.frame, c.menu_height, screen, {}), c.expected) << c.what;
}

}  // namespace
}  // namespace kelvaro::test
