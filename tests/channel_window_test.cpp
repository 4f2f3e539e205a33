// The channel window: its definition, the category buttons and the lists' stacking.
#include <gtest/gtest.h>

#include "catalogue/channel_window.h"
#include "headless_fixture.h"

namespace kelvaro::test {
namespace {

using ui::Prop;

class ChannelWindow : public ::testing::Test {
protected:
    // Every test in this fixture starts with the channel window already open.
    ChannelWindow() { app.open_channel_window(); }
    bool list_visible(int k) const { return app.tk.read_int(ui::kChannelWindow, list_name(k), Prop::Visible) == 1; }
    std::vector<int> visible_lists() const
    {
        std::vector<int> out;
        for (int k = 1; k <= 28; ++k)
            if (list_visible(k)) out.push_back(k);
        return out;
    }
    void press(int category)
    {
        // Presses by category number; the catalogue maps that to its button, whose number may
        // differ (category 5 → 超级按钮6).
        ASSERT_TRUE(app.tk.click(ui::kChannelWindow, app.program.catalogue().category(category).button));
    }
    HeadlessApp app;
};

TEST_F(ChannelWindow, Definition)
{
    const ui::WindowDef& w = app.program.definitions().get(ui::kChannelWindow);
    EXPECT_EQ(w.rect, (ui::Rect{50, 50, 389, 880}));
    EXPECT_EQ(w.title, "Kelvaro网络电视中心 作者QQ：");
    ASSERT_EQ(w.menus.size(), 4u);
    EXPECT_EQ(w.menus[0].caption, "菜单");
    EXPECT_EQ(w.menus[3].handler, "show_author_info");

    // The button column: 29 pixels apart, the last one 31 below its neighbour.
    for (const auto& c : app.program.catalogue().categories()) {
        const ui::ControlDef* b = w.find(c.button);
        ASSERT_NE(b, nullptr);
        // For example, category 27 sits at 8 + 29 × 26 = 762. Category 28 sits at 793, which is 31
        // lower, leaving a 7-pixel gap below the 24-pixel button.
        const int top = c.number == 28 ? 793 : 8 + 29 * (c.number - 1);
        EXPECT_EQ(b->rect, (ui::Rect{8, top, 96, 24})) << c.button;
        EXPECT_EQ(b->text, c.caption);
        EXPECT_EQ(b->on_click, c.show_handler);
    }
    EXPECT_EQ(catalogue::category_button_top(27), 762);
    EXPECT_EQ(catalogue::category_button_top(28) - (762 + 24), 7);

    // Controls uppermost first: feedback button, lists 28 down to 1, buttons of 12..28 then 1..11.
    ASSERT_GE(w.controls.size(), 57u);
    EXPECT_EQ(w.controls[0].name, "超级按钮29");
    // Index 1 + i holds list 28 − i, so list 28 lies uppermost and list 1 lies lowest among the
    // lists.
    for (int i = 0; i < 28; ++i) EXPECT_EQ(w.controls[static_cast<size_t>(1 + i)].name, list_name(28 - i));
    EXPECT_EQ(w.controls[29].name, app.program.catalogue().category(12).button);
    EXPECT_EQ(w.controls[56].name, app.program.catalogue().category(11).button);
}

TEST(ChannelWindowTitle, EndsWithTheChatAccount)
{
    ui::Settings s;
    s.chat_account = "12345";
    HeadlessApp app(s);
    EXPECT_EQ(app.program.definitions().get(ui::kChannelWindow).title, "Kelvaro网络电视中心 作者QQ：12345");
}

TEST_F(ChannelWindow, OpensWithNoListAndAnEmptyField)
{
    EXPECT_TRUE(visible_lists().empty());
    EXPECT_EQ(app.now_playing(), "");
    EXPECT_EQ(app.tk.read_int(ui::kChannelWindow, "时钟1", Prop::Interval), 500);
    // Pressing in the list area chooses nothing.
    EXPECT_EQ(app.tk.click_at(ui::kChannelWindow, 200, 100), "");
    EXPECT_FALSE(app.tk.window_exists(ui::kPlayerWindow));
}

TEST_F(ChannelWindow, CategoryButtonSequences)
{
    struct Case {
        std::vector<int> presses;
        std::vector<int> visible;
    };
    // Showing category k makes its list visible and hides every higher-numbered list, leaving
    // lower ones alone. So {5, 1} ends with {1}, and in {1, 28, 14} pressing 14 hides 28.
    const std::vector<Case> cases = {
        {{5, 1}, {1}},
        {{1, 5}, {1, 5}},
        {{1, 5, 5}, {1, 5}},
        {{3, 9, 20, 28}, {3, 9, 20, 28}},
        {{28, 1}, {1}},
        {{1, 28, 14}, {1, 14}},
        {{28}, {28}},
    };
    for (const Case& c : cases) {
        // A fresh app per case, so no list visibility carries over between sequences.
        HeadlessApp fresh;
        fresh.open_channel_window();
        for (int k : c.presses) ASSERT_TRUE(fresh.tk.click(ui::kChannelWindow, fresh.program.catalogue().category(k).button));
        std::vector<int> visible;
        for (int k = 1; k <= 28; ++k)
            if (fresh.tk.read_int(ui::kChannelWindow, list_name(k), Prop::Visible)) visible.push_back(k);
        EXPECT_EQ(visible, c.visible) << "presses " << ::testing::PrintToString(c.presses);
    }
}

TEST_F(ChannelWindow, ShowCategoryWritesOnlyItsListAndThoseAfterIt)
{
    // Clears the record so `calls()` holds only what the press writes.
    app.tk.clear_records();
    press(28);
    EXPECT_EQ(app.tk.calls(), (std::vector<std::string>{"write ChannelWindow.树型框28.visible=1"}));
    app.tk.clear_records();
    press(26);
    // Pressing 26 writes 26, 27 and 28 and none of lists 1..25; the earlier press of 28 wrote only
    // its own list.
    EXPECT_EQ(app.tk.calls(), (std::vector<std::string>{"write ChannelWindow.树型框26.visible=1",
                                                        "write ChannelWindow.树型框27.visible=0",
                                                        "write ChannelWindow.树型框28.visible=0"}));
}

TEST_F(ChannelWindow, ClicksInTheListAreaReachTheUppermostVisibleList)
{
    // One list.
    press(3);
    EXPECT_EQ(app.tk.click_at(ui::kChannelWindow, 130, 50, 0), "树型框3");
    EXPECT_EQ(app.now_playing(), "湖北综合频道");

    // Overlapping lists: 树型框9 covers 树型框3 entirely, also at the rectangle's corners.
    press(9);
    ASSERT_EQ(visible_lists(), (std::vector<int>{3, 9}));
    // Together with the misses at x 368 and y 608 below, these points put the covered area's last
    // pixel at (367, 607).
    for (auto [x, y] : {std::pair{120, 40}, std::pair{367, 607}, std::pair{250, 300}})
        EXPECT_EQ(app.tk.control_at(ui::kChannelWindow, x, y), "树型框9");
    EXPECT_EQ(app.tk.click_at(ui::kChannelWindow, 250, 300, 1), "树型框9");
    EXPECT_EQ(app.now_playing(), "新华TV频道");

    // Outside the rectangle, no list.
    EXPECT_EQ(app.tk.control_at(ui::kChannelWindow, 368, 300), "");
    EXPECT_EQ(app.tk.control_at(ui::kChannelWindow, 250, 608), "");
    // The button column and the feedback button.
    EXPECT_EQ(app.tk.control_at(ui::kChannelWindow, 10, 800), app.program.catalogue().category(28).button);
    EXPECT_EQ(app.tk.control_at(ui::kChannelWindow, 300, 810), "超级按钮29");
}

TEST(Bindings, UnknownHandlerOrControlIsCaught)
{
    // One window "W" with two identical buttons named "b", both bound to a handler that does not
    // exist, plus a handler "spare" that nothing uses.
    ui::Definitions defs;
    ui::WindowDef w;
    w.name = "W";
    ui::ControlDef b;
    b.name = "b";
    b.kind = ui::ControlKind::PushButton;
    b.on_click = "missing";
    w.controls = {b, b};
    defs.add(w);
    ui::HandlerRegistry handlers;
    handlers.add("spare", [] {});
    const auto problems = ui::check_bindings(defs, handlers);
    EXPECT_EQ(problems.size(), 4u) << ::testing::PrintToString(problems);  // b twice, missing twice... and spare

    // The headless toolkit accepts these definitions and loads W; the errors appear only when a
    // bad name or binding is used.
    ui::HeadlessToolkit tk(defs, handlers);
    tk.load_window("W");
    EXPECT_THROW(tk.write_property("W", "nope", ui::Prop::Visible, 0), ui::ToolkitError);
    EXPECT_THROW(tk.read_property("W", "b", ui::Prop::Url), ui::ToolkitError);
    EXPECT_THROW(tk.click("W", "b"), ui::ToolkitError);  // its handler does not exist
    // An unknown window name is also a `ToolkitError`, not a silent no-op.
    EXPECT_THROW(tk.load_window("Nowhere"), ui::ToolkitError);
}

}  // namespace
}  // namespace kelvaro::test
