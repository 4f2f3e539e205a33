// The shape of the whole built-in catalogue, checked against an independent table.
#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <set>

#include "catalogue/catalogue.h"
#include "catalogue/channel_window.h"
#include "ui/settings/settings.h"

namespace kelvaro::catalogue {
namespace {

// One row of the independent table: category number, caption, button name, entry count and how
// many stream addresses use each scheme.
struct Expected {
    int number;
    const char* caption;
    const char* button;
    int count;
    std::map<std::string, int> schemes;
};

// Category numbers do not follow button numbers. For example, category 5 uses 超级按钮6 and category
// 18 uses 超级按钮5. The counts add up to the 622 checked below.
const std::vector<Expected> kCategories = {
    {1, "中央电视台", "超级按钮1", 31, {{"mms", 22}, {"http", 5}, {"rtsp", 4}}},
    {2, "湖南电视台", "超级按钮2", 19, {{"mms", 10}, {"http", 9}}},
    {3, "湖北电视台", "超级按钮3", 22, {{"mms", 21}, {"rtsp", 1}}},
    {4, "浙江电视台", "超级按钮4", 47, {{"mms", 45}, {"http", 1}, {"rtsp", 1}}},
    {5, "重庆电视台", "超级按钮6", 9, {{"mms", 8}, {"http", 1}}},
    {6, "四川电视台", "超级按钮7", 18, {{"mms", 16}, {"ms", 1}, {"rtsp", 1}}},
    {7, "江西电视台", "超级按钮8", 11, {{"mms", 11}}},
    {8, "江苏电视台", "超级按钮9", 48, {{"mms", 33}, {"rtsp", 11}, {"http", 4}}},
    {9, "上海电视台", "超级按钮16", 21, {{"mms", 19}, {"http", 2}}},
    {10, "福建电视台", "超级按钮10", 19, {{"mms", 17}, {"rtsp", 2}}},
    {11, "海南电视台", "超级按钮23", 4, {{"mms", 3}, {"rtsp", 1}}},
    {12, "贵州电视台", "超级按钮17", 5, {{"mms", 5}}},
    {13, "安徽电视台", "超级按钮14", 17, {{"mms", 14}, {"http", 3}}},
    {14, "山东电视台", "超级按钮15", 32, {{"mms", 28}, {"rtsp", 3}, {"http", 1}}},
    {15, "河南电视台", "超级按钮13", 12, {{"mms", 10}, {"http", 2}}},
    {16, "河北电视台", "超级按钮12", 13, {{"mms", 13}}},
    {17, "北京电视台", "超级按钮24", 6, {{"mms", 6}}},
    {18, "广东电视台", "超级按钮5", 17, {{"http", 9}, {"mms", 8}}},
    {19, "云南电视台", "超级按钮21", 4, {{"mms", 3}, {"http", 1}}},
    {20, "辽宁电视台", "超级按钮22", 30, {{"http", 15}, {"mms", 15}}},
    {21, "吉林电视台", "超级按钮11", 10, {{"mms", 10}}},
    {22, "甘肃电视台", "超级按钮19", 5, {{"mms", 5}}},
    {23, "内蒙古电视台", "超级按钮18", 7, {{"http", 7}}},
    {24, "各省电视台", "超级按钮20", 16, {{"mms", 10}, {"http", 4}, {"rtsp", 2}}},
    {25, "港澳电视台", "超级按钮25", 25, {{"mms", 18}, {"rtsp", 4}, {"http", 3}}},
    {26, "台湾电视台", "超级按钮26", 27, {{"mms", 21}, {"rtsp", 6}}},
    {27, "日韩电视台", "超级按钮28", 36, {{"mms", 16}, {"http", 12}, {"rtsp", 8}}},
    {28, "欧美电视台", "超级按钮27", 111, {{"mms", 74}, {"http", 19}, {"rtsp", 17}, {"ms", 1}}},
};

std::string scheme_of(const std::string& url) { return url.substr(0, url.find("://")); }

// Converts a copy of the text to GBK. The result is true only when iconv reports no error and has
// consumed every input byte, so any character without a GBK form makes it false.
bool encodable_in_gbk(const std::string& utf8)
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string in = utf8;
    // GBK needs at most two bytes for a character that takes at least one byte in UTF-8, so twice
    // the input size always leaves room.
    std::string out(in.size() * 2 + 8, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size();
    size_t ol = out.size();
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    return r != static_cast<size_t>(-1) && il == 0;
}

TEST(Catalogue, CategoriesCountsPositionsAndSchemes)
{
    const ChannelCatalogue cat;
    // ASSERT rather than EXPECT, because the loop below looks up each category by number and would
    // index past the end if there were fewer.
    ASSERT_EQ(cat.categories().size(), 28u);
    int total = 0;
    std::map<std::string, int> all_schemes;
    std::set<std::string> addresses;
    for (const Expected& x : kCategories) {
        SCOPED_TRACE("category " + std::to_string(x.number));
        const ChannelCategory& c = cat.category(x.number);
        EXPECT_EQ(c.number, x.number);
        EXPECT_EQ(c.caption, x.caption);
        EXPECT_EQ(c.button, x.button);
        // Unlike the button names, list names are derived directly from the category number.
        EXPECT_EQ(c.list, "树型框" + std::to_string(x.number));
        ASSERT_EQ(static_cast<int>(c.entries.size()), x.count);
        EXPECT_EQ(category_entry_count(x.number), x.count);
        std::map<std::string, int> schemes;
        for (int k = 0; k < x.count; ++k) {
            const ChannelEntry& e = c.entries[static_cast<size_t>(k)];
            EXPECT_EQ(e.category, x.number);
            // Each entry's position equals its index, which the override and list tests rely on
            // when they index by position.
            EXPECT_EQ(e.position, k);
            EXPECT_FALSE(e.list_label.empty());
            ++schemes[scheme_of(e.stream_url)];
            // Built-in addresses point at a reserved domain that never resolves.
            EXPECT_NE(e.stream_url.find(".invalid/"), std::string::npos) << e.stream_url;
            // `insert` reports false on a duplicate, so every address in the whole catalogue must
            // be unique, even for the repeated labels checked further down.
            EXPECT_TRUE(addresses.insert(e.stream_url).second) << e.stream_url;
        }
        EXPECT_EQ(schemes, x.schemes);
        for (auto& [s, n] : schemes) all_schemes[s] += n;
        total += x.count;
    }
    EXPECT_EQ(total, 622);
    // These totals are the per-category scheme columns added up; for example, "ms" appears once in
    // category 6 and once in category 28.
    EXPECT_EQ(all_schemes, (std::map<std::string, int>{{"mms", 461}, {"http", 98}, {"rtsp", 61}, {"ms", 2}}));
    EXPECT_EQ(category_entry_count(0), 0);
    EXPECT_EQ(category_entry_count(29), 0);
}

TEST(Catalogue, EightNowPlayingTextsDifferFromTheirLabels)
{
    // Keyed by (category, position). The differences are trailing blanks or a suffix: (1, 17) adds
    // "频道", while (28, 17) has the blank in the now-playing text instead of the label.
    const std::map<std::pair<int, int>, std::pair<std::string, std::string>> expected = {
        {{1, 17}, {"CCTV-阿拉伯语", "CCTV-阿拉伯语频道"}},
        {{25, 15}, {"香港NOW宽频 ", "香港NOW宽频"}},
        {{27, 7}, {"韩国Bloomberg UK ", "韩国Bloomberg UK"}},
        {{27, 33}, {"日本Japan bloomberg-JP ", "日本Japan bloomberg-JP"}},
        {{28, 7}, {"法国BFM TV台 ", "法国BFM TV台"}},
        {{28, 17}, {"美国WHIO", "美国WHIO "}},
        {{28, 90}, {"FOX TV", "FOX TV "}},
        {{28, 92}, {"RAI NEWS 24 ", "RAI NEWS 24"}},
    };
    std::map<std::pair<int, int>, std::pair<std::string, std::string>> found;
    const ChannelCatalogue cat;
    for (const auto& c : cat.categories())
        for (const auto& e : c.entries)
            if (e.now_playing_text != e.list_label) found[{e.category, e.position}] = {e.list_label, e.now_playing_text};
    // Comparing whole maps also fails on any extra entry whose texts differ, not only on the eight
    // listed.
    EXPECT_EQ(found, expected);
}

TEST(Catalogue, RepeatedLabelsAreDistinctEntries)
{
    std::map<std::string, std::vector<std::pair<int, int>>> where;
    const ChannelCatalogue cat;
    for (const auto& c : cat.categories())
        for (const auto& e : c.entries) where[e.list_label].push_back({e.category, e.position});
    std::map<std::string, std::vector<std::pair<int, int>>> repeated;
    for (auto& [label, places] : where)
        if (places.size() > 1) repeated[label] = places;
    // All repeats but one fall within category 8; only 魅力音乐 is shared, by categories 9 and 24.
    const std::map<std::string, std::vector<std::pair<int, int>>> expected = {
        {"无锡新闻综合", {{8, 8}, {8, 25}}}, {"无锡都市资讯", {{8, 9}, {8, 26}}},
        {"无锡娱乐频道", {{8, 5}, {8, 27}}}, {"无锡经济频道", {{8, 7}, {8, 28}}},
        {"无锡生活频道", {{8, 10}, {8, 29}}}, {"盐城法制生活", {{8, 12}, {8, 46}}},
        {"盐城城市公共", {{8, 11}, {8, 47}}}, {"魅力音乐", {{9, 20}, {24, 8}}},
    };
    EXPECT_EQ(repeated, expected);
}

TEST(Catalogue, EveryTextIsEncodableInGbk)
{
    const ChannelCatalogue cat;
    for (const auto& c : cat.categories()) {
        EXPECT_TRUE(encodable_in_gbk(c.caption)) << c.caption;
        for (const auto& e : c.entries) {
            EXPECT_TRUE(encodable_in_gbk(e.list_label)) << e.list_label;
            EXPECT_TRUE(encodable_in_gbk(e.now_playing_text)) << e.now_playing_text;
        }
    }
}

TEST(Catalogue, OverridesReplaceExactlyTheirEntries)
{
    // Leading and trailing blanks plus non-ASCII text show that an override is stored verbatim,
    // not trimmed or encoded.
    const std::string odd = " http://127.0.0.1:8000/频道 一.ts ";
    const ChannelCatalogue base;
    // Overrides map (category, position) to an address; here one is in category 8 and one is the
    // last entry of category 28.
    const ChannelCatalogue cat({{{8, 25}, odd}, {{28, 110}, "rtsp://127.0.0.1:8554/x"}});
    for (const auto& c : cat.categories())
        for (const auto& e : c.entries) {
            const auto& b = base.category(c.number).entries[static_cast<size_t>(e.position)];
            if (c.number == 8 && e.position == 25)
                EXPECT_EQ(e.stream_url, odd);
            else if (c.number == 28 && e.position == 110)
                EXPECT_EQ(e.stream_url, "rtsp://127.0.0.1:8554/x");
            else
                EXPECT_EQ(e.stream_url, b.stream_url);
            // Overrides change addresses only; labels stay as in the built-in catalogue.
            EXPECT_EQ(e.list_label, b.list_label);
        }
}

TEST(Catalogue, EachListShowsItsLabelsInPositionOrderAndNothingElse)
{
    const ChannelCatalogue cat;
    // Default settings are enough; only the lists' items are examined.
    const ui::WindowDef w = channel_window_definition(cat, ui::Settings{});
    for (const auto& c : cat.categories()) {
        const ui::ControlDef* list = w.find(c.list);
        ASSERT_NE(list, nullptr) << c.list;
        ASSERT_EQ(list->items.size(), c.entries.size()) << c.list;
        // The item at index `position` must be that entry's label, so list order follows position
        // order.
        for (const auto& e : c.entries) EXPECT_EQ(list->items[static_cast<size_t>(e.position)], e.list_label);
    }
}

}  // namespace
}  // namespace kelvaro::catalogue
