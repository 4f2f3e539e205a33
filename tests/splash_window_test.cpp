// Program start: the splash window, its Enter button and the message loop.
#include <gtest/gtest.h>

#include "headless_fixture.h"
#include "catalogue/channel_window.h"
#include "playback/player_window.h"
#include "startup/splash_window.h"

namespace kelvaro::test {
namespace {

using ui::Prop;

// Each test starts with the splash window already loaded, through the fixture's constructor.
class Splash : public ::testing::Test {
protected:
    Splash() { app.tk.load_window(ui::kSplashWindow); }
    // 1 when the control is shown, 0 when hidden.
    int visible(const char* control) const { return app.tk.read_int(ui::kSplashWindow, control, Prop::Visible); }
    HeadlessApp app;
};

TEST_F(Splash, EnterButtonShowsAfterFifteenSeconds)
{
    // One millisecond short of the reveal timer's 15000 ms interval. A click on the still-hidden
    // button is refused.
    app.tk.advance(14999);
    EXPECT_EQ(visible(startup::kEnterButton), 0);
    EXPECT_EQ(visible(startup::kLoadingLine), 1);
    EXPECT_FALSE(app.tk.click(ui::kSplashWindow, startup::kEnterButton));
    app.tk.advance(1);
    EXPECT_EQ(visible(startup::kEnterButton), 1);
    EXPECT_EQ(visible(startup::kLoadingLine), 0);

    // The reveal repeats every 15 s with the same two writes and no change.
    app.tk.destroy_window(ui::kNoticeWindow);  // its scrolling line would add calls of its own
    // Records are cleared so that only the next 45 s count. That is three reveal intervals, hence
    // three copies of the pair.
    app.tk.clear_records();
    app.tk.advance(45000);
    const std::vector<std::string> reveal = {"write SplashWindow.超级按钮1.visible=1",
                                             "write SplashWindow.透明标签2.visible=0"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), reveal.begin(), reveal.end());
    EXPECT_EQ(app.tk.calls(), expected);
    EXPECT_EQ(visible(startup::kEnterButton), 1);
}

TEST_F(Splash, EnterLeadsIntoTheChannelWindowOnce)
{
    EXPECT_EQ(app.program.state().notice_slide_phase, 0);
    EXPECT_EQ(app.tk.read_int(ui::kSplashWindow, startup::kSlideTimer, Prop::Interval), 0);
    app.tk.advance(15000);
    app.tk.clear_records();
    // click_at returns the name of the control hit; after the reveal, this point lies on the Enter
    // button.
    EXPECT_EQ(app.tk.click_at(ui::kSplashWindow, 190, 540), startup::kEnterButton);

    EXPECT_EQ(app.program.state().notice_slide_phase, 1);
    // Order matters here: the phase is set, the channel window is loaded and its created handler
    // runs, and only then is the splash hidden. An empty control name stands for the window
    // itself.
    EXPECT_EQ(app.tk.calls(), (std::vector<std::string>{
                                  "write SplashWindow.时钟2.interval=1",
                                  "load ChannelWindow",
                                  "write ChannelWindow.时钟1.interval=500",  // its created event
                                  "write SplashWindow..visible=0",
                                  "write SplashWindow..music_mode=-1",
                                  "write SplashWindow..music_mode=2",
                              }));
    // Hidden, not destroyed.
    EXPECT_TRUE(app.tk.window_exists(ui::kSplashWindow));
    EXPECT_EQ(app.tk.read_int(ui::kSplashWindow, ui::kTheWindow, Prop::Visible), 0);
    EXPECT_EQ(app.tk.creations(ui::kChannelWindow), 1);

    // The hidden splash cannot be clicked again: the click reaches nothing.
    EXPECT_EQ(app.tk.click_at(ui::kSplashWindow, 190, 540), "");
    EXPECT_FALSE(app.tk.click(ui::kSplashWindow, startup::kEnterButton));
    EXPECT_EQ(app.tk.creations(ui::kChannelWindow), 1);

    // Both timers go on ticking in the hidden window.
    app.tk.clear_records();
    // The reveal timer still fires once per 15 s while the window is hidden.
    app.tk.advance(15000);
    EXPECT_EQ(std::count(app.tk.calls().begin(), app.tk.calls().end(), "write SplashWindow.超级按钮1.visible=1"), 1);
}

TEST(MessageLoop, RunsWhileTheSplashWindowExistsHiddenOrShown)
{
    HeadlessApp app;
    auto& tk = app.tk;
    tk.post([&] { tk.advance(15000); });
    tk.post([&] { tk.click(ui::kSplashWindow, startup::kEnterButton); });
    tk.post([&] { tk.load_window(ui::kPlayerWindow); });
    tk.post([&] { tk.click(ui::kPlayerWindow, playback::kExitButton); });
    tk.post([&] { tk.destroy_window(ui::kChannelWindow); });
    tk.post([&] { tk.advance(60000); });
    // program_entry runs the loop over the posted events. The hidden splash still exists, so the
    // loop has not ended even after the channel window was destroyed.
    EXPECT_EQ(app.program.program_entry(), 0);
    // Every posted event ran, and the loop would still be waiting for more.
    EXPECT_FALSE(tk.loop_ended());
    EXPECT_TRUE(tk.window_exists(ui::kSplashWindow));
    EXPECT_FALSE(tk.window_exists(ui::kChannelWindow));
}

TEST(MessageLoop, EndsOnlyAfterTheHandlerThatDestroyedTheSplashHasReturned)
{
    HeadlessApp app;
    auto& tk = app.tk;
    tk.post([&] { tk.advance(15000); });
    tk.post([&] { tk.click(ui::kSplashWindow, startup::kEnterButton); });
    // Destroying the splash ends the loop only once this handler returns. The write and the
    // message box below still happen, while the next posted event must never run.
    tk.post([&] {
        tk.destroy_window(ui::kSplashWindow);
        tk.write(ui::kChannelWindow, catalogue::kNowPlayingField, Prop::Text, std::string("after"));
        tk.message_box("bye", 0, "");
    });
    tk.post([&] { ADD_FAILURE() << "the loop went on after the splash window was destroyed"; });
    EXPECT_EQ(app.program.program_entry(), 0);
    EXPECT_TRUE(tk.loop_ended());
    EXPECT_EQ(app.now_playing(), "after");
    EXPECT_EQ(tk.message_boxes().size(), 1u);
}

TEST(MessageLoop, ModalWindowHoldsItsLoaderAndBlocksTheOthers)
{
    ui::Definitions defs;
    for (const char* name : {"Main", "Dialog"}) {
        ui::WindowDef w;
        w.name = name;
        ui::ControlDef b = ui::control_def("b", ui::ControlKind::PushButton, {0, 0, 10, 10});
        b.on_click = std::string(name) + "_clicked";
        w.controls = {b};
        defs.add(w);
    }
    std::vector<std::string> log;
    ui::HandlerRegistry handlers;
    ui::HeadlessToolkit tk(defs, handlers);
    handlers.add("Main_clicked", [&] {
        log.push_back("main clicked");
        tk.load_window("Dialog", std::nullopt, true);
        log.push_back("dialog gone");
    });
    handlers.add("Dialog_clicked", [&] { tk.destroy_window("Dialog"); });
    // Trace: event 1 opens the dialog modally inside Main's handler, whose nested loop then runs
    // event 2 (refused, "main blocked"). Event 3 destroys the dialog, the nested loop ends, and
    // "dialog gone" is logged. Event 4 opens it again, and event 5 closes it. Event 6 destroys
    // Main and ends run.
    tk.post([&] { tk.click("Main", "b"); });
    tk.post([&] { log.push_back(tk.click("Main", "b") ? "main took a click" : "main blocked"); });
    tk.post([&] { tk.click("Dialog", "b"); });
    tk.post([&] { log.push_back(tk.click("Main", "b") ? "main answers" : "main still blocked"); });
    tk.post([&] { tk.destroy_window("Dialog"); });
    tk.post([&] { tk.destroy_window("Main"); });
    // The loop lasts while Main exists.
    tk.run("Main");
    // The second click on Main opens the dialog again: its handler returns only
    // after the dialog has been destroyed by the next event.
    EXPECT_EQ(log, (std::vector<std::string>{"main clicked", "main blocked", "dialog gone", "main clicked", "dialog gone",
                                             "main answers"}));
    EXPECT_TRUE(tk.loop_ended());
}

TEST(SplashDefinition, Layout)
{
    HeadlessApp app;
    const ui::WindowDef& w = app.program.definitions().get(ui::kSplashWindow);
    EXPECT_EQ(w.rect.width, 380);
    EXPECT_EQ(w.rect.height, 640);
    EXPECT_FALSE(w.framed);
    EXPECT_EQ(w.on_created, "prepare_notice_popup");
    const ui::ControlDef* loading = w.find(startup::kLoadingLine);
    const ui::ControlDef* welcome = w.find(startup::kWelcomeLine);
    ASSERT_TRUE(loading && welcome);
    EXPECT_EQ(loading->text, "网络电视加载中！请稍候\u00B7\u00B7\u00B7\u00B7\u00B7");
    // Both lines centre on their own rectangles: x = 200 and x = 192.
    EXPECT_EQ(loading->rect.left + loading->rect.width / 2, 200);
    EXPECT_EQ(welcome->rect.left + welcome->rect.width / 2, 192);
    EXPECT_EQ(welcome->font->weight, 700);
    EXPECT_FALSE(w.find(startup::kEnterButton)->visible);
    // Matches the 15 s reveal in the first test. The slide timer stays at 0 until Enter is
    // clicked.
    EXPECT_EQ(w.find(startup::kRevealTimer)->interval, 15000);
    EXPECT_EQ(w.find(startup::kSlideTimer)->interval, 0);
}

}  // namespace
}  // namespace kelvaro::test
