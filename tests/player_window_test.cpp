// The playback window: its strip, the scrolling notice line and the exit button.
#include <gtest/gtest.h>

#include "headless_fixture.h"
#include "playback/marquee.h"
#include "playback/player_window.h"

namespace kelvaro::test {
namespace {

using ui::Prop;

// Each test starts with the playback window loaded. ticks(n) advances the toolkit clock by 10·n
// ms, and 10 ms is the shortest step any window timer takes, so one call of ticks(1) is one timer
// tick.
class PlayerWindow : public ::testing::Test {
protected:
    PlayerWindow() { app.tk.load_window(ui::kPlayerWindow); }
    int line_left() const { return app.tk.read_int(ui::kPlayerWindow, playback::kNoticeLine, Prop::Left); }
    void ticks(int n) { app.tk.advance(10LL * n); }
    HeadlessApp app;
};

TEST_F(PlayerWindow, NoticeLineScrollsAndRestartsAtTheWindowWidth)
{
    // The line starts at its stored left of -656 and moves one pixel left per tick, so 1 + 806 =
    // 807 ticks take it to -1463.
    EXPECT_EQ(line_left(), -656);
    ticks(1);
    EXPECT_EQ(line_left(), -657);
    ticks(806);
    EXPECT_EQ(line_left(), -1463);
    ticks(1);  // tick 808 reaches -1464 and restarts in the same tick
    // From the restart at 1140, the run down to -1464 is 1140 + 1464 = 2604 one-pixel steps, which
    // is the length of every later cycle.
    EXPECT_EQ(line_left(), 1140);
    ticks(1);
    EXPECT_EQ(line_left(), 1139);
    ticks(2602);
    EXPECT_EQ(line_left(), -1463);
    ticks(1);  // 2604 ticks after the first restart
    EXPECT_EQ(line_left(), 1140);
}

TEST_F(PlayerWindow, LineNeverRestsAtMinusItsWidth)
{
    // The first restart comes at tick 808 and the second at 808 + 2604 = 3412, so 4000 ticks span
    // both. Any tick that leaves the line resting at -1464 fails here.
    for (int i = 0; i < 4000; ++i) {
        ticks(1);
        ASSERT_NE(line_left(), -1464) << "tick " << i + 1;
    }
}

TEST_F(PlayerWindow, PointerStopsTheLineForTheRestOfTheWindowsLife)
{
    // After 100 ticks the line is at -656 - 100 = -756. Hovering then sets the timer interval to
    // 0, and an interval of 0 never ticks.
    ticks(100);
    ASSERT_TRUE(app.tk.move_pointer_over(ui::kPlayerWindow, playback::kNoticeLine));
    EXPECT_EQ(app.tk.read_int(ui::kPlayerWindow, playback::kNoticeTimer, Prop::Interval), 0);
    ticks(5000);
    EXPECT_EQ(line_left(), -756);
    // A second hover over the already stopped line changes nothing.
    ASSERT_TRUE(app.tk.move_pointer_over(ui::kPlayerWindow, playback::kNoticeLine));
    ticks(100);
    EXPECT_EQ(line_left(), -756);

    // A window loaded anew scrolls again from its stored place.
    ASSERT_TRUE(app.tk.click(ui::kPlayerWindow, playback::kExitButton));
    EXPECT_FALSE(app.tk.window_exists(ui::kPlayerWindow));
    // The new window starts from the stored left of -656, not from the -756 where the old window
    // stopped, and its timer runs again.
    app.tk.load_window(ui::kPlayerWindow);
    EXPECT_EQ(line_left(), -656);
    ticks(1);
    EXPECT_EQ(line_left(), -657);
}

TEST_F(PlayerWindow, PressingTheLineHandsOverTheEmptyLinkOncePerPress)
{
    // Each left press appends one empty string to opened_urls, whether the line is scrolling or
    // stopped.
    ASSERT_TRUE(app.tk.press_left_on(ui::kPlayerWindow, playback::kNoticeLine));
    EXPECT_EQ(app.tk.opened_urls(), std::vector<std::string>{""});
    app.tk.move_pointer_over(ui::kPlayerWindow, playback::kNoticeLine);
    ticks(3);
    const int stopped_at = line_left();
    app.tk.press_left_on(ui::kPlayerWindow, playback::kNoticeLine);
    app.tk.press_left_on(ui::kPlayerWindow, playback::kNoticeLine);
    EXPECT_EQ(app.tk.opened_urls(), (std::vector<std::string>{"", "", ""}));
    // The presses neither move the stopped line nor restart its timer.
    EXPECT_EQ(line_left(), stopped_at);
    EXPECT_EQ(app.tk.read_int(ui::kPlayerWindow, playback::kNoticeTimer, Prop::Interval), 0);
}

TEST_F(PlayerWindow, StripStackingAtPoints)
{
    struct Case {
        int x, y;
        std::string control;
    };
    // The notice line lies beneath the strip's controls and shows through the
    // transparent label, which takes no pointer events of its own.
    for (const Case& c : {Case{500, 690, "标签1"}, Case{0, 680, "标签1"}, Case{980, 690, "标签2"},
                          Case{1030, 690, "图片框1"}, Case{1100, 690, "超级按钮1"}, Case{1138, 703, "超级按钮1"}, Case{1139, 703, ""},
                          Case{500, 300, "播放器1"}}) {
        // control_at names the topmost control under the point, or an empty string where there is
        // none. At y 703, x 1138 is still on 超级按钮1 and x 1139 is not.
        EXPECT_EQ(app.tk.control_at(ui::kPlayerWindow, c.x, c.y), c.control) << c.x << "," << c.y;
    }
    // A click at the label's point hands over the empty link, just as pressing the line does, and
    // a click on 超级按钮1 closes the window.
    EXPECT_EQ(app.tk.click_at(ui::kPlayerWindow, 500, 690), "标签1");
    EXPECT_EQ(app.tk.opened_urls(), std::vector<std::string>{""});
    EXPECT_EQ(app.tk.click_at(ui::kPlayerWindow, 1100, 690), "超级按钮1");
    EXPECT_FALSE(app.tk.window_exists(ui::kPlayerWindow));
}

TEST_F(PlayerWindow, RestartPositionIsReadFromTheRestartWindowAtThatMoment)
{
    // The splash window is opened only so it can be passed as the last argument of scroll_marquee.
    app.tk.load_window(ui::kSplashWindow);
    app.tk.move_pointer_over(ui::kPlayerWindow, playback::kNoticeLine);  // the window's own timer stays out of it
    app.tk.write(ui::kPlayerWindow, playback::kNoticeLine, Prop::Left, -1462);
    // One call is one step: -1462 becomes -1463, which is not yet minus the width, so no restart
    // happens.
    playback::scroll_marquee(app.tk, ui::kPlayerWindow, playback::kNoticeLine, ui::kSplashWindow);
    EXPECT_EQ(line_left(), -1463);
    // From -1463 the next step reaches -1464, and the line restarts at the 500 just given to the
    // splash window.
    app.tk.move_window(ui::kSplashWindow, std::nullopt, std::nullopt, 500);
    playback::scroll_marquee(app.tk, ui::kPlayerWindow, playback::kNoticeLine, ui::kSplashWindow);
    EXPECT_EQ(line_left(), 500);

    // Past minus its width the line never restarts: equality, not a threshold.
    app.tk.write(ui::kPlayerWindow, playback::kNoticeLine, Prop::Left, -2000);
    playback::scroll_marquee(app.tk, ui::kPlayerWindow, playback::kNoticeLine, ui::kSplashWindow);
    EXPECT_EQ(line_left(), -2001);

    // Without its restart window open, a step does nothing.
    app.tk.destroy_window(ui::kSplashWindow);
    playback::scroll_marquee(app.tk, ui::kPlayerWindow, playback::kNoticeLine, ui::kSplashWindow);
    EXPECT_EQ(line_left(), -2001);
}

TEST_F(PlayerWindow, AddressIsEmptyUntilWrittenAndKeptExactly)
{
    // The player control's address starts empty. A written address keeps its leading blanks,
    // trailing blank and inner space.
    EXPECT_EQ(app.tk.read_text(ui::kPlayerWindow, playback::kPlayerControl, Prop::Url), "");
    app.tk.write(ui::kPlayerWindow, playback::kPlayerControl, Prop::Url, std::string("  ms://127.0.0.1/a b "));
    EXPECT_EQ(app.tk.read_text(ui::kPlayerWindow, playback::kPlayerControl, Prop::Url), "  ms://127.0.0.1/a b ");
}

TEST(WindowLifetime, ChildWindowsGoWithTheirParent)
{
    HeadlessApp app;
    app.tk.load_window(ui::kSplashWindow);
    // Only the player window is given the splash window as its parent; the channel window has
    // none.
    app.tk.load_window(ui::kPlayerWindow, std::string(ui::kSplashWindow));
    app.tk.load_window(ui::kChannelWindow);
    app.tk.destroy_window(ui::kSplashWindow);
    // Destroying the parent takes its child with it and leaves the window without a parent open.
    EXPECT_FALSE(app.tk.window_exists(ui::kPlayerWindow));
    EXPECT_TRUE(app.tk.window_exists(ui::kChannelWindow));
    app.tk.destroy_window(ui::kSplashWindow);  // no longer open: nothing happens
}

TEST(WindowTimers, IntervalsBelowTenMillisecondsTickEveryTen)
{
    struct Case {
        int interval;
        int ticks_in_one_second;
    };
    // Intervals of 1, 9 and 10 ms all give 100 ticks a second, 20 ms gives 50, 1000 ms gives one,
    // and 0 gives none.
    for (const Case& c : {Case{1, 100}, Case{9, 100}, Case{10, 100}, Case{20, 50}, Case{0, 0}, Case{1000, 1}}) {
        // Each case builds a fresh one-window definition holding a single timer whose handler
        // counts its ticks.
        ui::Definitions defs;
        ui::WindowDef w;
        w.name = "W";
        ui::ControlDef t;
        t.name = "t";
        t.kind = ui::ControlKind::Timer;
        t.interval = c.interval;
        t.on_tick = "tick";
        w.controls = {t};
        defs.add(w);
        int ticks = 0;
        ui::HandlerRegistry handlers;
        handlers.add("tick", [&] { ++ticks; });
        ui::HeadlessToolkit tk(defs, handlers);
        tk.load_window("W");
        tk.advance(1000);
        EXPECT_EQ(ticks, c.ticks_in_one_second) << "interval " << c.interval;
        // Hidden windows tick too; destroyed ones do not.
        tk.write("W", "", Prop::Visible, 0);
        // Hidden, the window's timer adds the same count again over the next second.
        tk.advance(1000);
        EXPECT_EQ(ticks, 2 * c.ticks_in_one_second);
        tk.destroy_window("W");
        tk.advance(1000);
        // Once the window is destroyed, its timer adds nothing more.
        EXPECT_EQ(ticks, 2 * c.ticks_in_one_second);
    }
}

}  // namespace
}  // namespace kelvaro::test
