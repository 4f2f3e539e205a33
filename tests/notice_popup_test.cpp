// The notice popup: parked below the screen, sliding up once the user has
// entered, its scrolling advertisement line with the chat link, and its close button.
#include <gtest/gtest.h>

#include <algorithm>

#include "headless_fixture.h"
#include "startup/notice_popup.h"

namespace kelvaro::test {
namespace {

using ui::Prop;

ui::Settings with_chat_account()
{
    ui::Settings s;
    s.chat_account = "314159265";
    return s;
}

// The program as it starts on a 1024 by 768 screen: the splash window is loaded
// and has parked the popup.
class NoticePopup : public ::testing::Test {
protected:
    NoticePopup() { tk.load_window(ui::kSplashWindow); }

    int popup(Prop p) const { return tk.read_int(ui::kNoticeWindow, ui::kTheWindow, p); }
    int line_left() const { return tk.read_int(ui::kNoticeWindow, startup::kAdvertisementLine, Prop::Left); }
    bool mentions(const std::string& window) const
    {
        return std::any_of(tk.calls().begin(), tk.calls().end(),
                           [&](const std::string& call) { return call.find(window) != std::string::npos; });
    }
    void enter()
    {
        tk.advance(15000);
        ASSERT_TRUE(tk.click(ui::kSplashWindow, startup::kEnterButton));
    }
    // The 1 ms slide timer and the 10 ms line timer both tick every 10 ms.
    void ticks(int n) { tk.advance(10LL * n); }
    void stop_line() { ASSERT_TRUE(tk.move_pointer_over(ui::kNoticeWindow, startup::kAdvertisementLine)); }

    HeadlessApp app{with_chat_account()};
    ui::HeadlessToolkit& tk = app.tk;
};

TEST_F(NoticePopup, ParkedBelowTheScreenFlushWithItsRightEdge)
{
    EXPECT_EQ(tk.calls(), (std::vector<std::string>{
                              "load SplashWindow",
                              "load NoticeWindow",
                              "read NoticeWindow..width",
                              "move NoticeWindow",
                              "focus SplashWindow",
                          }));
    EXPECT_EQ(popup(Prop::Left), 644);
    EXPECT_EQ(popup(Prop::Top), 768);
    EXPECT_EQ(popup(Prop::Width), 380);
    EXPECT_EQ(popup(Prop::Height), 250);
    EXPECT_EQ(tk.focused_window(), ui::kSplashWindow);

    // A child of the splash window: it goes when the splash goes.
    tk.destroy_window(ui::kSplashWindow);
    EXPECT_FALSE(tk.window_exists(ui::kNoticeWindow));
}

TEST_F(NoticePopup, SlidesUpOnePixelPerTickToThirtyAboveTheBottom)
{
    tk.advance(60000);
    EXPECT_EQ(popup(Prop::Top), 768) << "nothing slides before Enter";
    enter();
    EXPECT_EQ(tk.focused_window(), ui::kSplashWindow);
    for (int tick = 1; tick <= 280; ++tick) {
        ticks(1);
        ASSERT_EQ(popup(Prop::Top), 768 - tick) << "tick " << tick;
    }
    EXPECT_EQ(popup(Prop::Left), 644);
    EXPECT_EQ(popup(Prop::Top), 488);
    EXPECT_EQ(popup(Prop::Top) + popup(Prop::Height), 738);

    // At rest every tick reads and moves nothing.
    stop_line();
    tk.clear_records();
    ticks(1);
    EXPECT_EQ(tk.calls(), (std::vector<std::string>{"read NoticeWindow..height", "read NoticeWindow..top"}));
    ticks(1000);
    EXPECT_EQ(popup(Prop::Top), 488);
    EXPECT_EQ(popup(Prop::Left), 644);
}

TEST_F(NoticePopup, OneSlideStepReadsTheTopTwiceAndMovesTheTopAlone)
{
    enter();
    stop_line();
    tk.clear_records();
    ticks(1);
    EXPECT_EQ(tk.calls(), (std::vector<std::string>{"read NoticeWindow..height", "read NoticeWindow..top",
                                                    "read NoticeWindow..top", "move NoticeWindow"}));
    EXPECT_EQ(popup(Prop::Top), 767);
    EXPECT_EQ(popup(Prop::Left), 644);
    EXPECT_EQ(popup(Prop::Width), 380);
    EXPECT_EQ(popup(Prop::Height), 250);
}

TEST(NoticePopupRest, FollowsTheScreenHeightAndNeverMovesThePopupDown)
{
    struct Case {
        int screen_height;
        int top_at_the_end;
    };
    // After 100 ticks the popup's top is at 668.
    const Case cases[] = {
        {768, 488},   // unchanged screen: the usual rest
        {600, 320},   // lower screen: further up to the new rest
        {900, 620},   // taller, rest still above the popup: up to it
        {948, 668},   // taller, rest exactly where the popup is: stays
        {1200, 668},  // taller, rest below the popup: stays, never down
    };
    for (const Case& c : cases) {
        HeadlessApp app;
        auto& t = app.tk;
        t.load_window(ui::kSplashWindow);
        t.advance(15000);
        ASSERT_TRUE(t.click(ui::kSplashWindow, startup::kEnterButton));
        t.advance(1000);
        auto top = [&] { return t.read_int(ui::kNoticeWindow, ui::kTheWindow, Prop::Top); };
        ASSERT_EQ(top(), 668);
        // The width changes too: the left edge is never computed again.
        t.set_screen_size(1600, c.screen_height);
        int previous = top();
        for (int tick = 0; tick < 1000; ++tick) {
            t.advance(10);
            ASSERT_LE(top(), previous) << "screen height " << c.screen_height << ", tick " << tick;
            previous = top();
        }
        EXPECT_EQ(top(), c.top_at_the_end) << "screen height " << c.screen_height;
        EXPECT_EQ(t.read_int(ui::kNoticeWindow, ui::kTheWindow, Prop::Left), 644) << "screen height " << c.screen_height;
    }
}

TEST_F(NoticePopup, SlideStepActsOnlyOnceTheUserHasEntered)
{
    // The slide timer ticking without Enter: the bound step leaves the popup parked.
    tk.write(ui::kSplashWindow, startup::kSlideTimer, Prop::Interval, 1);
    tk.advance(5000);
    EXPECT_EQ(popup(Prop::Top), 768);

    startup::StartupState entered;
    entered.notice_slide_phase = 1;
    startup::slide_notice_step(tk, entered);
    EXPECT_EQ(popup(Prop::Top), 767);
    for (int phase : {0, 2, -1}) {
        startup::StartupState other;
        other.notice_slide_phase = phase;
        startup::slide_notice_step(tk, other);
        EXPECT_EQ(popup(Prop::Top), 767) << "phase " << phase;
    }
}

TEST_F(NoticePopup, ClosingMidSlideEndsItQuietly)
{
    enter();
    ticks(100);
    ASSERT_TRUE(tk.click(ui::kNoticeWindow, startup::kCloseNoticeButton));
    EXPECT_FALSE(tk.window_exists(ui::kNoticeWindow));
    tk.clear_records();
    ticks(500);  // throws if a step addressed the closed popup
    EXPECT_FALSE(mentions(ui::kNoticeWindow));
    EXPECT_TRUE(tk.message_boxes().empty());
    EXPECT_EQ(tk.read_int(ui::kSplashWindow, startup::kSlideTimer, Prop::Interval), 1);
    EXPECT_EQ(app.program.state().notice_slide_phase, 1);

    // Also straight after parking, before the user has entered.
    HeadlessApp parked;
    parked.tk.load_window(ui::kSplashWindow);
    ASSERT_EQ(parked.tk.click_at(ui::kNoticeWindow, 350, 10), startup::kCloseNoticeButton);
    EXPECT_FALSE(parked.tk.window_exists(ui::kNoticeWindow));
    parked.tk.advance(15000);
    ASSERT_TRUE(parked.tk.click(ui::kSplashWindow, startup::kEnterButton));
    parked.tk.advance(3000);
    EXPECT_FALSE(parked.tk.window_exists(ui::kNoticeWindow));
}

TEST_F(NoticePopup, AdvertisementLineScrollsAndRestartsAtTheSplashWidth)
{
    EXPECT_EQ(line_left(), 0);
    ticks(1);
    EXPECT_EQ(line_left(), -1);
    ticks(382);
    EXPECT_EQ(line_left(), -383);
    ticks(1);  // tick 384 reaches -384 and restarts in the same tick
    EXPECT_EQ(line_left(), 380);
    ticks(1);
    EXPECT_EQ(line_left(), 379);
    ticks(762);
    EXPECT_EQ(line_left(), -383);
    ticks(1);  // 764 ticks after the first restart
    EXPECT_EQ(line_left(), 380);

    // It scrolls on while the popup slides, and never rests at minus its width.
    enter();
    for (int tick = 0; tick < 2000; ++tick) {
        ticks(1);
        ASSERT_NE(line_left(), -384);
    }
}

TEST_F(NoticePopup, RestartPositionIsTheSplashWindowsWidthAtThatMoment)
{
    ticks(300);
    tk.move_window(ui::kSplashWindow, std::nullopt, std::nullopt, 500);
    ticks(83);
    EXPECT_EQ(line_left(), -383);
    ticks(1);
    EXPECT_EQ(line_left(), 500);
    tk.move_window(ui::kSplashWindow, std::nullopt, std::nullopt, 200);
    ticks(500 + 383);
    EXPECT_EQ(line_left(), -383);
    ticks(1);
    EXPECT_EQ(line_left(), 200);
}

TEST_F(NoticePopup, PointerStopsTheLineForGoodAndPressingItOpensTheChat)
{
    const std::string link = "tencent://message/?uin=314159265";
    ASSERT_TRUE(tk.press_left_on(ui::kNoticeWindow, startup::kAdvertisementLine));
    EXPECT_EQ(tk.opened_urls(), std::vector<std::string>{link});
    EXPECT_EQ(line_left(), 0);

    ticks(50);
    stop_line();
    EXPECT_EQ(tk.read_int(ui::kNoticeWindow, startup::kAdvertisementTimer, Prop::Interval), 0);
    ticks(5000);
    EXPECT_EQ(line_left(), -50);
    stop_line();
    ticks(100);
    EXPECT_EQ(line_left(), -50);

    // The press reaches the line where it stands, at the popup's bottom.
    ASSERT_TRUE(tk.press_left_on(ui::kNoticeWindow, startup::kAdvertisementLine));
    EXPECT_EQ(tk.click_at(ui::kNoticeWindow, 100, 240), startup::kAdvertisementLine);
    EXPECT_EQ(tk.opened_urls(), (std::vector<std::string>{link, link, link}));
    EXPECT_EQ(line_left(), -50);
    EXPECT_EQ(tk.read_int(ui::kNoticeWindow, startup::kAdvertisementTimer, Prop::Interval), 0);
}

TEST(ChatLink, IsTheFixedBeginningFollowedByTheAccount)
{
    EXPECT_EQ(startup::chat_link("10001"), "tencent://message/?uin=10001");
    EXPECT_EQ(startup::chat_link(""), "tencent://message/?uin=");
}

TEST(NoticeDefinition, Layout)
{
    HeadlessApp app;
    const ui::WindowDef& w = app.program.definitions().get(ui::kNoticeWindow);
    EXPECT_EQ(w.rect.width, 380);
    EXPECT_EQ(w.rect.height, 250);
    EXPECT_FALSE(w.framed);
    EXPECT_EQ(w.title, "");
    EXPECT_EQ(w.background_picture, "notice_background.jpg");
    EXPECT_TRUE(w.on_created.empty());

    // Uppermost first: the notice text above its group box, the line, the button, the timer.
    std::vector<std::string> order;
    for (const auto& c : w.controls) order.push_back(c.name);
    EXPECT_EQ(order, (std::vector<std::string>{"透明标签1", "分组框1", "透明标签2", "超级按钮1", "时钟1"}));

    const ui::ControlDef& text = *w.find("透明标签1");
    EXPECT_EQ(text.parent, "分组框1");
    EXPECT_EQ(text.rect, (ui::Rect{9, 24, 320, 152}));
    EXPECT_EQ(text.text,
              "本软件可收录电视节目多达650个；并与电视同步播放；软件永久免费观看，采用流媒体形式播放，播放效果依据个人的"
              "网络速度而定。欢迎大家收看，同时可通过留言箱留下您的宝贵意见。另多处广告位招租，有意者请联系作者本人。");
    EXPECT_TRUE(text.word_wrap);
    ASSERT_TRUE(text.font);
    EXPECT_EQ(text.font->face, "经典特宋简");
    EXPECT_EQ(text.font->pixel_height, 16);
    EXPECT_EQ(text.font->charset, "GB2312");

    const ui::ControlDef& group = *w.find("分组框1");
    EXPECT_EQ(group.rect, (ui::Rect{21, 32, 336, 184}));
    EXPECT_EQ(group.text, "Kelvaro致广大用户：");

    const ui::ControlDef& line = *w.find("透明标签2");
    EXPECT_EQ(line.rect, (ui::Rect{0, 232, 384, 16}));
    EXPECT_EQ(line.text, "流动文字广告招租，点击此处直接发起QQ对话！");
    EXPECT_FALSE(line.word_wrap);

    const ui::ControlDef& close = *w.find("超级按钮1");
    EXPECT_EQ(close.rect, (ui::Rect{312, 0, 72, 24}));
    EXPECT_EQ(close.text, "点击关闭");
    EXPECT_EQ(close.text_color, (ui::Color{0xFFFFFF}));
    EXPECT_EQ(close.back_color, (ui::Color{0x800000}));

    EXPECT_EQ(w.find("时钟1")->interval, 10);
    for (const auto& c : w.controls) {
        if (c.kind != ui::ControlKind::Timer) {
            EXPECT_EQ(c.pointer, ui::Pointer::Arrow) << c.name;
        }
    }
}

TEST(NoticeDefinition, ControlsAtPoints)
{
    HeadlessApp app;
    app.tk.load_window(ui::kSplashWindow);
    struct Case {
        int x, y;
        std::string control;
    };
    // The notice text lies in the group box at (21 + 9, 32 + 24); the line and
    // the button reach past the right edge.
    for (const Case& c : {Case{30, 56, "透明标签1"}, Case{29, 56, "分组框1"}, Case{100, 212, "分组框1"},
                          Case{0, 232, "透明标签2"}, Case{383, 247, "透明标签2"}, Case{312, 0, "超级按钮1"},
                          Case{383, 23, "超级按钮1"}, Case{100, 10, ""}}) {
        EXPECT_EQ(app.tk.control_at(ui::kNoticeWindow, c.x, c.y), c.control) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace kelvaro::test
