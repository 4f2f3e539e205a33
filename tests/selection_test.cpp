// Choosing a channel: the selection rule over the lists of all categories.
#include <gtest/gtest.h>

#include "catalogue/channel_window.h"
#include "headless_fixture.h"
#include "playback/player_window.h"

namespace kelvaro::test {
namespace {

using ui::Prop;

// Reads the address that the last selection wrote into the player control.
std::string player_url(const ui::HeadlessToolkit& tk)
{
    return tk.read_text(ui::kPlayerWindow, playback::kPlayerControl, Prop::Url);
}

class Selection : public ::testing::Test {
protected:
    Selection() { app.open_channel_window(); }
    const catalogue::ChannelCategory& category(int n) const { return app.program.catalogue().category(n); }
    // Raises the list's chosen event with the given current index.
    void choose(int category, int index)
    {
        // The index is set before the event is raised because the handler reads it back from the
        // list rather than receiving it.
        app.tk.set_selected_index(ui::kChannelWindow, list_name(category), index);
        app.tk.raise_item_chosen(ui::kChannelWindow, list_name(category));
    }
    HeadlessApp app;
};

TEST_F(Selection, IndexThatIsNoPositionDoesNothing)
{
    // none (-1), negative, one past the last position, far beyond
    for (int index : {-1, -2, 31, 1000}) {
        SCOPED_TRACE(index);
        choose(1, index);
        // Category 1 has 31 positions, 0 to 30, so 31 is one past the last. No such index opens
        // the window, fills the field or writes an address.
        EXPECT_FALSE(app.tk.window_exists(ui::kPlayerWindow));
        EXPECT_EQ(app.now_playing(), "");
        EXPECT_TRUE(app.tk.player_urls().empty());
    }
}

TEST_F(Selection, PositionsOfCategoryOne)
{
    struct Case {
        int index;
        std::string text;
    };
    for (const Case& c : {Case{0, "CCTV-1"}, Case{17, "CCTV-阿拉伯语频道"}, Case{30, "读书频道"}}) {
        SCOPED_TRACE(c.index);
        choose(1, c.index);
        ASSERT_TRUE(app.tk.window_exists(ui::kPlayerWindow));
        // Each chosen position plays the stream_url stored for that entry of category 1.
        EXPECT_EQ(player_url(app.tk), category(1).entries[static_cast<size_t>(c.index)].stream_url);
        EXPECT_EQ(app.now_playing(), c.text);
    }
    // The list shows the label; only the field carries the longer name.
    EXPECT_EQ(app.program.definitions().get(ui::kChannelWindow).find("树型框1")->items[17], "CCTV-阿拉伯语");
    // One playback window throughout, each selection replacing the address.
    EXPECT_EQ(app.tk.creations(ui::kPlayerWindow), 1);
    // Three choices write three addresses into the same window.
    EXPECT_EQ(app.tk.player_urls().size(), 3u);

    // A later index that is no position leaves window, address and field alone.
    choose(1, 31);
    // The field still shows the previous valid choice.
    EXPECT_EQ(app.tk.player_urls().size(), 3u);
    EXPECT_EQ(app.now_playing(), "读书频道");
}

TEST_F(Selection, StepsInOrderWithTheIndexReadForEveryPosition)
{
    // Clearing the records first leaves only the calls made by this one choice.
    app.tk.clear_records();
    choose(1, 2);
    const std::string read = "read ChannelWindow.树型框1.selected_index";
    // The handler reads the index once for each position it compares, so position 2 matches on the
    // third read. On the match it loads the player window, writes the address and then writes the
    // field, in that order.
    std::vector<std::string> expected(3, read);  // positions 0, 1, 2
    expected.push_back("load PlayerWindow");
    expected.push_back("write PlayerWindow.播放器1.URL=" + category(1).entries[2].stream_url);
    expected.push_back("write ChannelWindow.编辑框1.text=CCTV-3");
    for (int k = 3; k < 31; ++k) expected.push_back(read);  // a match does not end the loop
    // In all this is 31 reads plus three actions, 34 calls.
    EXPECT_EQ(app.tk.calls(), expected);
}

TEST_F(Selection, FieldKeepsItsTextAfterThePlayerCloses)
{
    choose(1, 5);
    ASSERT_TRUE(app.tk.click(ui::kPlayerWindow, playback::kExitButton));
    EXPECT_FALSE(app.tk.window_exists(ui::kPlayerWindow));
    // The field belongs to the channel window, so closing the player leaves its text in place.
    EXPECT_EQ(app.now_playing(), "CCTV-4 美洲");

    // The next selection opens a new playback window.
    choose(1, 6);
    // The first playback window was destroyed, so this choice creates a second one.
    EXPECT_EQ(app.tk.creations(ui::kPlayerWindow), 2);
    EXPECT_EQ(app.now_playing(), "CCTV-5");
}

TEST_F(Selection, LastPositionOfEveryListPlaysAndOnePastDoesNothing)
{
    for (const auto& c : app.program.catalogue().categories()) {
        SCOPED_TRACE(c.list);
        const int last = static_cast<int>(c.entries.size()) - 1;
        app.tk.clear_records();
        // Neither one past the last position nor -1 writes an address, on any list.
        choose(c.number, last + 1);
        choose(c.number, -1);
        EXPECT_TRUE(app.tk.player_urls().empty());

        choose(c.number, last);
        ASSERT_EQ(app.tk.player_urls().size(), 1u);
        EXPECT_EQ(app.tk.player_urls()[0], c.entries.back().stream_url);
        EXPECT_EQ(app.now_playing(), c.entries.back().now_playing_text);
    }
    // No playback window is closed in this loop, so every category's choice reuses the same one.
    EXPECT_EQ(app.tk.creations(ui::kPlayerWindow), 1);
}

TEST_F(Selection, NowPlayingTextRatherThanLabel)
{
    struct Case {
        int category, position;
        std::string text;
    };
    // Each expected text differs from the list's label, and trailing blanks, as in "美国WHIO ", are
    // kept.
    for (const Case& c : {Case{25, 15, "香港NOW宽频"}, Case{27, 7, "韩国Bloomberg UK"}, Case{27, 33, "日本Japan bloomberg-JP"},
                          Case{28, 7, "法国BFM TV台"}, Case{28, 17, "美国WHIO "}, Case{28, 90, "FOX TV "},
                          Case{28, 92, "RAI NEWS 24"}, Case{28, 109, "Paprika (Slov.)"}, Case{24, 11, "C N 8体育频道"}}) {
        choose(c.category, c.position);
        EXPECT_EQ(app.now_playing(), c.text);
    }
}

TEST(SelectionAddresses, RepeatedLabelsPlayTheirOwnAddressesExactlyAsStored)
{
    ui::Settings s;
    // Overrides are keyed by category and position and replace the stored address of that one
    // entry.
    s.stream_overrides[{8, 8}] = " mms://127.0.0.1:8001/wuxi";  // a leading blank stays
    s.stream_overrides[{8, 25}] = "http://127.0.0.1:8002/无锡 新闻.ts ";
    HeadlessApp app(s);
    app.open_channel_window();
    // The category's button is clicked before an item of its list is chosen.
    ASSERT_TRUE(app.tk.click(ui::kChannelWindow, app.program.catalogue().category(8).button));
    ASSERT_TRUE(app.tk.choose_item(ui::kChannelWindow, "树型框8", 8));
    EXPECT_EQ(app.now_playing(), "无锡新闻综合");
    ASSERT_TRUE(app.tk.choose_item(ui::kChannelWindow, "树型框8", 25));
    // Positions 8 and 25 share one now-playing text, yet each plays its own overridden address
    // exactly.
    EXPECT_EQ(app.now_playing(), "无锡新闻综合");
    EXPECT_EQ(app.tk.player_urls(),
              (std::vector<std::string>{" mms://127.0.0.1:8001/wuxi", "http://127.0.0.1:8002/无锡 新闻.ts "}));

    // "魅力音乐" of categories 9 and 24: two entries, two addresses.
    ASSERT_TRUE(app.tk.click(ui::kChannelWindow, app.program.catalogue().category(9).button));
    ASSERT_TRUE(app.tk.choose_item(ui::kChannelWindow, list_name(9), 20));
    ASSERT_TRUE(app.tk.click(ui::kChannelWindow, app.program.catalogue().category(24).button));
    ASSERT_TRUE(app.tk.choose_item(ui::kChannelWindow, list_name(24), 8));
    const auto& urls = app.tk.player_urls();
    ASSERT_EQ(urls.size(), 4u);
    // Each of the two categories plays its own address for the shared label.
    EXPECT_NE(urls[2], urls[3]);
    EXPECT_EQ(app.now_playing(), "魅力音乐");
}

}  // namespace
}  // namespace kelvaro::test
