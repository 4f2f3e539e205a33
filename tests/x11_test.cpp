// The Qt toolkit on a real X server: rendered windows, real pointer events from
// the X server (xdotool), and real playback of local streams on 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <clocale>
#include <set>

#include "catalogue/channel_window.h"
#include "peers.h"
#include "x11_helpers.h"
#include "playback/player_window.h"
#include "startup/program.h"
#include "startup/splash_window.h"
#include "ui/mail/curl_mail_client.h"
#include "ui/toolkit/names.h"
#include "ui/player/mpv_player.h"
#include "ui/qt/qt_toolkit.h"

namespace kelvaro::test {
namespace {

using ui::Prop;

// Maps a category number to the name of its list control; the tests use numbers 1 to 28.
std::string list_name(int category) { return catalogue::list_control_name(category); }

// Each test calls start() itself, so it can fill Settings (such as stream overrides) before the
// Program exists; every helper below needs program and tk set, so start() must come first.
class QtApp : public ::testing::Test {
protected:
    void start(ui::Settings settings = {})
    {
        // The Program gets its own mail client and the Qt toolkit factory; the test keeps only a
        // pointer into the toolkit.
        program = std::make_unique<startup::Program>(std::move(settings), std::make_unique<ui::CurlMailClient>(),
                                                     ui::make_qt_toolkit);
        // tk borrows from program and stays valid only while program lives.
        tk = &program->toolkit_as<ui::QtToolkit>();
    }
    void TearDown() override
    {
        // tk is cleared before program is destroyed so the fixture never holds a set pointer to a
        // freed toolkit.
        tk = nullptr;
        program.reset();
    }
    QWidget* control(const char* window, const std::string& name) const
    {
        // A missing control records a non-fatal failure named as window.name and gives null, so
        // callers that go on must check it.
        QWidget* w = tk->control_widget(window, name);
        EXPECT_NE(w, nullptr) << window << "." << name;
        return w;
    }
    // Valid only once the player window exists; otherwise there is no player control to return.
    ui::MpvPlayer* player() const { return tk->player(ui::kPlayerWindow, playback::kPlayerControl); }
    // The control under a point of a window's client area, as the pointer finds it.
    QWidget* widget_at(const char* window, int x, int y) const
    {
        // Window Left/Top plus client coordinates give the global point widgetAt inspects; a
        // window at (100, 50) probed at (200, 300) asks for (300, 350).
        const QPoint origin(tk->read_int(window, ui::kTheWindow, Prop::Left), tk->read_int(window, ui::kTheWindow, Prop::Top));
        return QApplication::widgetAt(origin + QPoint(x, y));
    }
    // Every control of an open window lies on screen where its definition puts it.
    void expect_rendered_as_defined(const char* window) const
    {
        const QPoint origin(tk->read_int(window, ui::kTheWindow, Prop::Left), tk->read_int(window, ui::kTheWindow, Prop::Top));
        // Timers are skipped because they have no widget; ASSERT_NE here leaves only this helper,
        // and the calling test goes on.
        for (const ui::ControlDef& c : program->definitions().get(window).controls) {
            if (c.kind == ui::ControlKind::Timer) continue;
            QWidget* w = control(window, c.name);
            ASSERT_NE(w, nullptr);
            // Positions are compared globally: the definition's left/top offset from the window
            // origin.
            EXPECT_EQ(w->mapToGlobal(QPoint(0, 0)), origin + QPoint(c.rect.left, c.rect.top)) << c.name;
            EXPECT_EQ(w->size(), QSize(c.rect.width, c.rect.height)) << c.name;
            EXPECT_EQ(w->isVisible(), c.visible) << c.name;
        }
    }
    // widgetAt often returns a child (a list's viewport, say) rather than the control itself, so a
    // descendant counts as a hit; null on either side gives false.
    static bool is_or_holds(QWidget* outer, QWidget* inner) { return outer && inner && (outer == inner || outer->isAncestorOf(inner)); }
    // Counts shown top-level widgets, so an extra dialog raises the number.
    int visible_top_levels() const
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) ++n;
        return n;
    }

    std::unique_ptr<startup::Program> program;
    ui::QtToolkit* tk = nullptr;
};

TEST_F(QtApp, ChannelWindowIsRenderedAsDefined)
{
    start();
    tk->load_window(ui::kChannelWindow);
    ASSERT_TRUE(wait_until([&] { return tk->window_widget(ui::kChannelWindow)->isVisible(); }, 5000));
    settle(300);
    const ui::WindowDef& def = program->definitions().get(ui::kChannelWindow);
    // 389 × 880 is also the size the asset test requires of channel_background.jpg.
    EXPECT_EQ(tk->read_int(ui::kChannelWindow, ui::kTheWindow, Prop::Width), 389);
    EXPECT_EQ(tk->read_int(ui::kChannelWindow, ui::kTheWindow, Prop::Height), 880);
    EXPECT_EQ(tk->window_widget(ui::kChannelWindow)->windowTitle().toStdString(), def.title);

    expect_rendered_as_defined(ui::kChannelWindow);
    // While no list is shown the pointer finds no list in the list area.
    EXPECT_EQ(qobject_cast<QListWidget*>(widget_at(ui::kChannelWindow, 200, 300)), nullptr);
    // The parent is checked too, since widgetAt may return a list's viewport rather than the list.
    EXPECT_EQ(qobject_cast<QListWidget*>(widget_at(ui::kChannelWindow, 200, 300)->parentWidget()), nullptr);

    // With every list shown, the pointer finds 树型框28 uppermost, also at the corners.
    for (int k = 1; k <= 28; ++k) tk->write(ui::kChannelWindow, list_name(k), Prop::Visible, 1);
    // Lets the visibility changes reach the screen before the pointer queries.
    settle(100);
    for (auto [x, y] : {std::pair{121, 41}, std::pair{366, 606}, std::pair{200, 300}})
        EXPECT_TRUE(is_or_holds(control(ui::kChannelWindow, "树型框28"), widget_at(ui::kChannelWindow, x, y))) << x << "," << y;
    // Hiding 树型框28 must leave 树型框27 uppermost at the middle point.
    tk->write(ui::kChannelWindow, list_name(28), Prop::Visible, 0);
    settle(50);
    EXPECT_TRUE(is_or_holds(control(ui::kChannelWindow, "树型框27"), widget_at(ui::kChannelWindow, 200, 300)));
}

TEST_F(QtApp, PlayerWindowStripStacking)
{
    start();
    tk->load_window(ui::kPlayerWindow);
    ASSERT_TRUE(wait_until([&] { return tk->window_widget(ui::kPlayerWindow)->isVisible(); }, 5000));
    settle(300);
    // The player window must have no window-manager frame.
    EXPECT_TRUE(tk->window_widget(ui::kPlayerWindow)->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(tk->read_int(ui::kPlayerWindow, ui::kTheWindow, Prop::Width), 1140);
    EXPECT_EQ(tk->read_int(ui::kPlayerWindow, ui::kTheWindow, Prop::Height), 704);
    // The line has scrolled since the window opened: hold it still at its stored place.
    tk->write(ui::kPlayerWindow, playback::kNoticeTimer, Prop::Interval, 0);
    // The timer is stopped first; otherwise its next tick would shift Left again before the
    // comparison.
    tk->write(ui::kPlayerWindow, playback::kNoticeLine, Prop::Left, -656);
    expect_rendered_as_defined(ui::kPlayerWindow);

    // Puts the line at the window's left edge before probing the points below.
    tk->write(ui::kPlayerWindow, playback::kNoticeLine, Prop::Left, 0);
    settle(50);
    // The line lies beneath the strip's controls and shows through the transparent label.
    struct Case {
        int x, y;
        const char* control;
    };
    // Each case pairs a client point with the control expected uppermost there; y = 690 falls in
    // the strip, (500, 300) in the player area.
    for (const Case& c : {Case{500, 690, "标签1"}, Case{980, 690, "标签2"}, Case{1030, 690, "图片框1"},
                          Case{1100, 690, "超级按钮1"}, Case{500, 300, "播放器1"}})
        EXPECT_TRUE(is_or_holds(control(ui::kPlayerWindow, c.control), widget_at(ui::kPlayerWindow, c.x, c.y)))
            << c.control;
}

TEST_F(QtApp, NoticeLineScrollsAndStopsUnderTheRealPointer)
{
    start();
    tk->load_window(ui::kPlayerWindow);
    ASSERT_TRUE(wait_until([&] { return tk->window_widget(ui::kPlayerWindow)->isVisible(); }, 5000));
    // Parks the real pointer at (5, 5), away from the places later steps move it to.
    move_to(QPoint(5, 5));
    const int before = tk->read_int(ui::kPlayerWindow, playback::kNoticeLine, Prop::Left);
    settle(300);
    const int after = tk->read_int(ui::kPlayerWindow, playback::kNoticeLine, Prop::Left);
    // A smaller Left after 300 ms means the line moved leftward.
    EXPECT_LT(after, before);
    // Over the exit button the line goes on; over the line itself (through the
    // transparent label) it stops for good.
    const auto interval = [&] { return tk->read_int(ui::kPlayerWindow, playback::kNoticeTimer, Prop::Interval); };
    QWidget* exit_button = control(ui::kPlayerWindow, playback::kExitButton);
    move_to(centre_of(exit_button));
    // Once the button knows the pointer is over it, the move has been handled.
    ASSERT_TRUE(wait_until([&] { return exit_button->underMouse(); }, 3000));
    // An interval of 10 means the scroll timer is still running while the pointer is over the
    // button.
    EXPECT_EQ(interval(), 10);
    // A point in the strip at client (600, 692); for a window at (0, 0) this is global (600, 692).
    move_to(QPoint(tk->read_int(ui::kPlayerWindow, ui::kTheWindow, Prop::Left) + 600,
                   tk->read_int(ui::kPlayerWindow, ui::kTheWindow, Prop::Top) + 692));
    EXPECT_TRUE(wait_until([&] { return interval() == 0; }, 3000));
    const int stopped = tk->read_int(ui::kPlayerWindow, playback::kNoticeLine, Prop::Left);
    settle(300);
    // Left unchanged 300 ms after stopping shows the stop holds.
    EXPECT_EQ(tk->read_int(ui::kPlayerWindow, playback::kNoticeLine, Prop::Left), stopped);
}

TEST_F(QtApp, RealClicksChooseAndPlayALocalStream)
{
    HttpServer http(test_stream_folder());
    ui::Settings s;
    // The key pairs category 1 with row 0, the row clicked below; the player should receive this
    // address.
    s.stream_overrides[{1, 0}] = http.url(kTestStreamName);
    start(s);
    tk->load_window(ui::kChannelWindow);
    ASSERT_TRUE(wait_until([&] { return tk->window_widget(ui::kChannelWindow)->isVisible(); }, 5000));
    settle(300);

    click_at(centre_of(control(ui::kChannelWindow, program->catalogue().category(1).button)));
    auto* list = qobject_cast<QListWidget*>(control(ui::kChannelWindow, "树型框1"));
    ASSERT_TRUE(list && wait_until([&] { return list->isVisible(); }, 3000));
    // visualItemRect is in viewport coordinates, so the viewport maps it to global.
    click_at(list->viewport()->mapToGlobal(list->visualItemRect(list->item(0)).center()));

    ASSERT_TRUE(wait_until([&] { return tk->window_exists(ui::kPlayerWindow); }, 3000));
    EXPECT_EQ(tk->read_text(ui::kPlayerWindow, playback::kPlayerControl, Prop::Url), http.url(kTestStreamName));
    EXPECT_EQ(tk->read_text(ui::kChannelWindow, catalogue::kNowPlayingField, Prop::Text), "CCTV-1");
    // Up to 20 s for more than 1.5 s of play; on failure the player's last error is printed.
    ASSERT_TRUE(wait_until([&] { return player()->time_pos() > 1.5; }, 20000)) << player()->last_error();
    EXPECT_TRUE(player()->playing_started());
    // Screen sampled every fourth pixel; more than 20 colours means a picture rather than an empty
    // area.
    EXPECT_GT(distinct_colours(player()), 20);

    // The exit button, pressed for real, ends the playback with the window.
    Heartbeat beat;
    click_at(centre_of(control(ui::kPlayerWindow, playback::kExitButton)));
    EXPECT_TRUE(wait_until([&] { return !tk->window_exists(ui::kPlayerWindow); }, 3000));
    settle(300);
    EXPECT_LT(beat.worst_gap_ms(), 1000);  // never frozen; speed is the benchmarks' business
    // Closing the player window leaves the now-playing text in place.
    EXPECT_EQ(tk->read_text(ui::kChannelWindow, catalogue::kNowPlayingField, Prop::Text), "CCTV-1");
}

TEST_F(QtApp, LastCategoryThroughTheRenderedList)
{
    HttpServer http(test_stream_folder());
    ui::Settings s;
    // Key (28, 110) matches the last row of category 28, clicked below.
    s.stream_overrides[{28, 110}] = " " + http.url(kTestStreamName) + " ";  // blanks around it reach the player
    start(s);
    tk->load_window(ui::kChannelWindow);
    ASSERT_TRUE(wait_until([&] { return tk->window_widget(ui::kChannelWindow)->isVisible(); }, 5000));
    settle(300);
    click_at(centre_of(control(ui::kChannelWindow, program->catalogue().category(28).button)));
    auto* list = qobject_cast<QListWidget*>(control(ui::kChannelWindow, "树型框28"));
    ASSERT_TRUE(list && wait_until([&] { return list->isVisible(); }, 3000));
    // 111 rows, so row 110 is the last.
    ASSERT_EQ(list->count(), 111);
    // The row is scrolled into view first; otherwise its rect would lie outside the viewport and
    // the click would miss.
    list->scrollToItem(list->item(110));
    settle(100);
    click_at(list->viewport()->mapToGlobal(list->visualItemRect(list->item(110)).center()));
    ASSERT_TRUE(wait_until([&] { return tk->window_exists(ui::kPlayerWindow); }, 3000));
    // The blanks survive into the player's Url unchanged.
    EXPECT_EQ(tk->read_text(ui::kPlayerWindow, playback::kPlayerControl, Prop::Url), " " + http.url(kTestStreamName) + " ");
    EXPECT_EQ(tk->read_text(ui::kChannelWindow, catalogue::kNowPlayingField, Prop::Text), "俄罗斯Smile of a child");
    EXPECT_TRUE(wait_until([&] { return player()->time_pos() > 1.0; }, 20000)) << player()->last_error();
}

TEST_F(QtApp, FailingAddressesShowNoDialogAndKeepTheWindowAnswering)
{
    HttpServer http(test_stream_folder());
    SilentServer silent;
    const std::string closed = std::to_string(closed_port());
    start();
    tk->load_window(ui::kPlayerWindow);
    ASSERT_TRUE(wait_until([&] { return tk->window_widget(ui::kPlayerWindow)->isVisible(); }, 5000));
    // Baseline for spotting any dialog a failure might open.
    const int windows_before = visible_top_levels();

    // An http and an ms/mms address on the closed port, and an rtsp address on the silent server.
    const std::vector<std::string> addresses = {
        "http://127.0.0.1:" + closed + "/none.ts",
        "rtsp://127.0.0.1:" + std::to_string(silent.port()) + "/live",
        "ms://127.0.0.1:" + closed + "/live",
        "mms://127.0.0.1:" + closed + "/live",
    };
    for (const std::string& address : addresses) {
        // Tags each failure with the address being tried.
        SCOPED_TRACE(address);
        Heartbeat beat;
        bool gave_up = false;
        // The lambda holds gave_up by reference, which ends with each pass, so the connection is
        // dropped after each address.
        auto conn = QObject::connect(player(), &ui::MpvPlayer::failed, [&] { gave_up = true; });
        tk->write(ui::kPlayerWindow, playback::kPlayerControl, Prop::Url, address);
        // Up to 30 s for the player to report failure.
        EXPECT_TRUE(wait_until([&] { return gave_up; }, 30000));
        QObject::disconnect(conn);
        EXPECT_LT(beat.worst_gap_ms(), 1000);  // never frozen; speed is the benchmarks' business
        // A dialog would raise the visible count above the baseline.
        EXPECT_EQ(visible_top_levels(), windows_before);
        EXPECT_TRUE(tk->window_exists(ui::kPlayerWindow));
    }

    // A hanging address is replaced at once by the next one.
    tk->write(ui::kPlayerWindow, playback::kPlayerControl, Prop::Url,
              "rtsp://127.0.0.1:" + std::to_string(silent.port()) + "/again");
    // Replaced after 200 ms, while the silent server still holds the rtsp attempt.
    settle(200);
    tk->write(ui::kPlayerWindow, playback::kPlayerControl, Prop::Url, http.url(kTestStreamName));
    // 8 s, far below the 30 s allowed per failure, so the hanging address must not delay the new
    // one.
    EXPECT_TRUE(wait_until([&] { return player()->time_pos() > 1.0; }, 8000)) << player()->last_error();
}

TEST_F(QtApp, SplashWindowIsFramelessAndHidesItsEnterButton)
{
    start();
    tk->load_window(ui::kSplashWindow);
    QWidget* w = tk->window_widget(ui::kSplashWindow);
    ASSERT_TRUE(wait_until([&] { return w->isVisible(); }, 5000));
    settle(300);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    // Matches the size required of splash_background.jpg below.
    EXPECT_EQ(w->size(), QSize(380, 640));
    expect_rendered_as_defined(ui::kSplashWindow);
    EXPECT_FALSE(control(ui::kSplashWindow, startup::kEnterButton)->isVisible());
    EXPECT_TRUE(control(ui::kSplashWindow, startup::kLoadingLine)->isVisible());
    // Sampled as in the player test; above 50 colours means the picture was drawn.
    EXPECT_GT(distinct_colours(w), 50);  // the background picture
    // Destroyed here instead of being left open for TearDown.
    tk->destroy_window(ui::kSplashWindow);
}

TEST(Assets, SizesAndFormats)
{
    struct Case {
        const char* name;
        QSize size;
    };
    for (const Case& c : {Case{"channel_background.jpg", {389, 880}}, Case{"splash_background.jpg", {380, 640}},
                          Case{"notice_background.jpg", {595, 357}}, Case{"icon.png", {1603, 1603}},
                          Case{"pointer_arrow.png", {32, 32}}, Case{"pointer_move.png", {32, 32}},
                          Case{"pointer_ibeam.png", {32, 32}}}) {
        // Loaded from Qt resources compiled into the test.
        const QImage img(QStringLiteral(":/assets/") + c.name);
        EXPECT_EQ(img.size(), c.size) << c.name;
        // Each pointer image must carry transparency.
        if (QString(c.name).startsWith("pointer")) {
            EXPECT_TRUE(img.hasAlphaChannel()) << c.name;
        }
    }
    // The icon must be stored as 8-bit indexed colour.
    EXPECT_EQ(QImage(":/assets/icon.png").format(), QImage::Format_Indexed8);
}

}  // namespace
}  // namespace kelvaro::test

int main(int argc, char** argv)
{
    // Widgets need a QApplication before any test runs.
    QApplication app(argc, argv);
    // QApplication sets the locale from the environment; libmpv refuses to start unless numeric
    // formatting is "C", so it is reset afterwards.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
