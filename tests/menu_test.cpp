// The channel window's menu: leaving the program, the website, and the two
// modal information windows with their texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/channel_window.h"
#include "headless_fixture.h"
#include "menu_feedback/information_windows.h"
#include "startup/splash_window.h"

namespace kelvaro::test {
namespace {

using ui::Prop;

// The website the settings carry; tests compare opened URLs against it, and it also appears inside
// kUpdateNotice because the update text splices in the website setting.
const std::string kWebsite = "http://127.0.0.1:8080/kelvaro/";

// Fills every author field, so the expected texts below can be written with the values already in
// place; FixedPartsStandAloneWithoutSettings checks the same texts with these gaps left empty.
ui::Settings author_settings()
{
    ui::Settings s;
    s.website_url = kWebsite;
    s.chat_account = "20240501";
    s.feedback_recipient = "feedback@127.0.0.1";
    s.author_nickname = "夜航船";
    s.author_short_name_1 = "阿航";
    s.author_short_name_2 = "船长";
    s.author_second_account = "88886666";
    s.author_second_email = "design@127.0.0.1";
    s.author_yy_id = "7654321";
    s.author_website = "http://127.0.0.1:8080/author/";
    return s;
}

// Puts CR LF between lines and never after the last, e.g. {"a", "", "b"} gives "a\r\n\r\nb"; an
// empty list gives an empty string.
std::string crlf_joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\r\n") + lines[i];
    return text;
}

// Blanks at the starts of lines are written out: each is one U+0020.
const std::string kUpdateNotice = crlf_joined({
    "温馨提示：",
    "",
    "         由于官方网站尚未建设完善，",
    "         ",
    "         所以暂停在线更新功能。",
    "       ",
    "         请大家密切关注官网动态。",
    " ",
    "         如有疑问的用户可通过留言箱或QQ取得联系",
    "",
    "         我们的官方网站地址：http://127.0.0.1:8080/kelvaro/",
    "",
    "         谢谢大家的一贯支持！",
});

// One string with a leading CR LF rather than a joined list, so it has exactly one line break, at
// its start.
const std::string kAuthorStatement =
    "\r\n首先感谢大家对Kelvaro网络电视中心的大力支持！小生网名：夜航船 网络上的朋友喜欢叫我阿航或者船长！"
    "鄙人首次开发网络电视，如发现不足的地方，欢迎大家前去留言箱一栏中留下您宝贵的意见，或者直接联系本人QQ，"
    "我将在第一时间内进行修复和更新。感谢大家！";

// Fifteen lines joined, so the text holds 14 CR LF pairs; the settings-free test counts the same
// 14.
const std::string kAuthorContacts = crlf_joined({
    "作者联系方式：",
    "",
    "            QQ:20240501 (常用QQ，建议加此QQ号联系)",
    "",
    "               88886666(此号做平面设计业务可联系)",
    "",
    "            E-Mail:feedback@127.0.0.1",
    "",
    "                   design@127.0.0.1",
    "",
    "            YYID：7654321 （歪歪语音平台号）",
    "",
    "            手机：***(女朋友专用号码，暂不公布！)",
    "",
    "            官方网站：http://127.0.0.1:8080/author/",
});

// rfind with position 0 can only match at the start, so this is a prefix test over every recorded
// call.
bool any_call_starts_with(const ui::HeadlessToolkit& tk, const std::string& prefix)
{
    return std::any_of(tk.calls().begin(), tk.calls().end(),
                       [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
}

// Each test gets an app with the author settings and an already open channel window; app is
// declared before tk, so the reference binds to a constructed member.
class Menu : public ::testing::Test {
protected:
    Menu() { app.open_channel_window(); }
    // The control name of the k-th catalogue category's button, used to probe whether the channel
    // window takes clicks.
    std::string category_button(int k) const { return app.program.catalogue().category(k).button; }
    HeadlessApp app{author_settings()};
    ui::HeadlessToolkit& tk = app.tk;
};

// The menu bar of the channel window, from the left: each menu's title, its
// one item and the handler the item runs.
TEST(MenuBar, FourMenusInOrder)
{
    // Default settings: only the menu definitions are read, and the window is never opened.
    HeadlessApp app;
    std::vector<std::vector<std::string>> bar;
    for (const ui::MenuDef& m : app.program.definitions().get(ui::kChannelWindow).menus)
        bar.push_back({m.caption, m.item, m.handler});
    // Compared as whole rows in bar order, so a swapped menu or a handler moved to another item
    // fails here.
    EXPECT_EQ(bar, (std::vector<std::vector<std::string>>{
                       {"菜单", "退出", "exit_program"},
                       {"检测更新", "自动检测是否更新", "show_update_notice"},
                       {"官方网站", "点击打开官网", "open_website"},
                       {"查看信息", "作者信息", "show_author_info"},
                   }));
}

// The posted closures run in order inside the loop that program_entry starts; the exit handler
// must end that loop, so the last closure never runs.
TEST(MenuExit, EndsTheProgramAfterTheFarewellBoxAndTheWebsite)
{
    HeadlessApp app(author_settings());
    auto& tk = app.tk;
    // The same wait the other tests make before Enter is clicked on the splash window.
    tk.post([&] { tk.advance(15000); });
    tk.post([&] { tk.click(ui::kSplashWindow, startup::kEnterButton); });
    tk.post([&] { tk.advance(500); });  // the popup half-way up, its line scrolling
    tk.post([&] {
        // Choosing the first entry of a category list leaves a player window open, which the exit
        // must not destroy.
        tk.click(ui::kChannelWindow, app.program.catalogue().category(1).button);
        tk.choose_item(ui::kChannelWindow, list_name(1), 0);
    });
    tk.post([&] {
        // Records are cleared here so the expected call list below holds only what the exit
        // handler did.
        tk.clear_records();
        EXPECT_TRUE(tk.choose_menu(ui::kChannelWindow, "退出"));
    });
    // Reached only if the loop keeps running after the exit item.
    tk.post([&] { ADD_FAILURE() << "the loop went on after exit_program"; });
    EXPECT_EQ(app.program.program_entry(), 0);
    EXPECT_TRUE(tk.loop_ended());

    // The popup goes with the splash window, its parent; the website only after
    // the box, once.
    EXPECT_EQ(tk.calls(), (std::vector<std::string>{
                              "destroy SplashWindow",
                              "destroy NoticeWindow",
                              "destroy ChannelWindow",
                              "message_box 提示|谢谢观看",
                              "open_url " + kWebsite,
                          }));
    // Exactly one message box, so the farewell is shown once, not per destroyed window.
    ASSERT_EQ(tk.message_boxes().size(), 1u);
    EXPECT_EQ(tk.message_boxes()[0].text, "谢谢观看");
    EXPECT_EQ(tk.message_boxes()[0].title, "提示");
    EXPECT_EQ(tk.opened_urls(), std::vector<std::string>{kWebsite});

    // The player was left to end with the process; the splash and popup timers are gone with their windows.
    EXPECT_TRUE(tk.window_exists(ui::kPlayerWindow));
    // Timers are run for another 20 s after exit to show that no splash or popup timer fires on a
    // destroyed window.
    tk.clear_records();
    tk.advance(20000);
    for (const std::string& call : tk.calls()) {
        EXPECT_EQ(call.find(ui::kSplashWindow), std::string::npos) << call;
        EXPECT_EQ(call.find(ui::kNoticeWindow), std::string::npos) << call;
    }
    // Guards the loop above: with no calls at all it would pass without checking anything.
    EXPECT_FALSE(tk.calls().empty()) << "the player's notice line scrolls on";
}

// With the popup closed by its own button first, the exit destroys one window fewer; the rest of
// the order stays the same.
TEST(MenuExit, WithThePopupClosedBefore)
{
    HeadlessApp app(author_settings());
    auto& tk = app.tk;
    tk.post([&] { tk.advance(15000); });
    tk.post([&] { tk.click(ui::kSplashWindow, startup::kEnterButton); });
    // The popup's close button; after this click no NoticeWindow entry appears in the exit's
    // calls.
    tk.post([&] { tk.click(ui::kNoticeWindow, "超级按钮1"); });
    tk.post([&] {
        tk.clear_records();
        tk.choose_menu(ui::kChannelWindow, "退出");
    });
    EXPECT_EQ(app.program.program_entry(), 0);
    EXPECT_TRUE(tk.loop_ended());
    EXPECT_EQ(tk.calls(), (std::vector<std::string>{"destroy SplashWindow", "destroy ChannelWindow",
                                                    "message_box 提示|谢谢观看", "open_url " + kWebsite}));
}

// The website item opens one URL per choice and, unlike the exit item, destroys nothing and shows
// no box.
TEST_F(Menu, WebsiteOncePerChoiceAndTheProgramRunsOn)
{
    // Loading the splash window lets the test show that this item leaves it standing.
    tk.load_window(ui::kSplashWindow);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(tk.choose_menu(ui::kChannelWindow, "点击打开官网"));
        // After the i-th choice the list holds i copies, e.g. three entries after the third round.
        EXPECT_EQ(tk.opened_urls(), std::vector<std::string>(static_cast<size_t>(i), kWebsite));
    }
    EXPECT_TRUE(tk.window_exists(ui::kSplashWindow));
    EXPECT_TRUE(tk.window_exists(ui::kChannelWindow));
    EXPECT_TRUE(tk.message_boxes().empty());
}

// The posted probes run only while the menu handler waits in the information window, so they see
// the channel window as it is during the modal phase.
TEST_F(Menu, InformationWindowsAreModalAndOpenAgainAfterClosing)
{
    struct Case {
        std::string item;
        std::string window;
        std::string close_button;
    };
    // Each window has its own close button name, matching the on_click controls in the definition
    // tests below.
    for (const Case& c : {Case{"自动检测是否更新", ui::kUpdateNoticeWindow, "超级按钮2"},
                          Case{"作者信息", ui::kAuthorWindow, "超级按钮1"}}) {
        for (int round = 1; round <= 2; ++round) {
            std::vector<std::string> log;
            tk.post([&] {
                log.push_back(tk.window_exists(c.window) ? "open" : "not open");
                // The channel window takes no input while the information window is open.
                log.push_back(tk.click(ui::kChannelWindow, category_button(3)) ? "button took the click" : "button refused");
                log.push_back(tk.choose_menu(ui::kChannelWindow, "点击打开官网") ? "menu answered" : "menu refused");
                // click_at returns the name of the control that took the click, or an empty string
                // when the window refuses it.
                log.push_back(tk.click_at(ui::kChannelWindow, 50, 70).empty() ? "point refused" : "point took the click");
            });
            tk.post([&] { log.push_back(tk.click(c.window, c.close_button) ? "closed" : "close refused"); });
            // Returns only after the second posted closure has closed the window, which is why
            // "closed" comes before "returned" in the log.
            ASSERT_TRUE(tk.choose_menu(ui::kChannelWindow, c.item));
            // The menu handler returns only once the modal window is gone.
            log.push_back(tk.window_exists(c.window) ? "returned, still open" : "returned");
            EXPECT_EQ(log, (std::vector<std::string>{"open", "button refused", "menu refused", "point refused",
                                                     "closed", "returned"}))
                << c.window << " round " << round;
            // The count rises with each round, so closing destroys the window and each choice
            // builds it anew.
            EXPECT_EQ(tk.creations(c.window), round) << c.window;
            EXPECT_TRUE(tk.opened_urls().empty());
        }
        // Once the modal window is gone, the category button takes a click again.
        EXPECT_TRUE(tk.click(ui::kChannelWindow, category_button(3))) << "the channel window answers again";
    }
}

// The update item shows the same text every time and touches no network, mail or background work.
TEST_F(Menu, UpdateNoticeShowsItsFixedTextWithoutLookingAnywhere)
{
    std::vector<std::string> shown;
    tk.post([&] {
        // Read during the first opening; the typed text written next must not survive into the
        // second opening.
        shown.push_back(tk.read_text(ui::kUpdateNoticeWindow, menu_feedback::kUpdateNoticeField, Prop::Text));
        // Whatever is typed into the field is gone with the window.
        tk.write(ui::kUpdateNoticeWindow, menu_feedback::kUpdateNoticeField, Prop::Text, std::string("typed"));
    });
    tk.post([&] { tk.click(ui::kUpdateNoticeWindow, "超级按钮2"); });
    // Second opening: the field shows the fixed text again because the window is built fresh from
    // its definition.
    tk.post([&] { shown.push_back(tk.read_text(ui::kUpdateNoticeWindow, menu_feedback::kUpdateNoticeField, Prop::Text)); });
    tk.post([&] { tk.click(ui::kUpdateNoticeWindow, "超级按钮2"); });
    // Cleared before either choice, so the prefix checks below cover both openings.
    tk.clear_records();
    ASSERT_TRUE(tk.choose_menu(ui::kChannelWindow, "自动检测是否更新"));
    ASSERT_TRUE(tk.choose_menu(ui::kChannelWindow, "自动检测是否更新"));
    EXPECT_EQ(shown, (std::vector<std::string>{kUpdateNotice, kUpdateNotice}));
    EXPECT_FALSE(tk.window_exists(ui::kUpdateNoticeWindow));

    // No network of any kind: nothing opened, no background work, no mail.
    EXPECT_TRUE(tk.opened_urls().empty());
    EXPECT_FALSE(any_call_starts_with(tk, "open_url"));
    EXPECT_FALSE(any_call_starts_with(tk, "background"));
    EXPECT_EQ(tk.background_jobs_pending(), 0u);
    EXPECT_TRUE(app.mail->calls.empty());
    EXPECT_TRUE(tk.message_boxes().empty());
}

// With settings, the update window title ends with chat_account, and the texts carry the website,
// account, mail and ID values in their fixed places.
TEST(InformationTexts, SettingsStandAtTheirFixedPlaces)
{
    HeadlessApp app(author_settings());
    const ui::Definitions& defs = app.program.definitions();
    const ui::WindowDef& update = defs.get(ui::kUpdateNoticeWindow);
    EXPECT_EQ(update.title, "Kelvaro更新系统 作者：20240501");
    EXPECT_EQ(update.find("编辑框")->text, kUpdateNotice);

    const ui::WindowDef& author = defs.get(ui::kAuthorWindow);
    EXPECT_EQ(author.title, "");
    EXPECT_EQ(author.find("透明标签2")->text, kAuthorStatement);
    EXPECT_EQ(author.find("透明标签1")->text, kAuthorContacts);
}

// Without settings, each value slot is left empty while labels, spacing and line breaks stay.
TEST(InformationTexts, FixedPartsStandAloneWithoutSettings)
{
    HeadlessApp app;
    const ui::Definitions& defs = app.program.definitions();
    EXPECT_EQ(defs.get(ui::kUpdateNoticeWindow).title, "Kelvaro更新系统 作者：");
    const std::string notice = defs.get(ui::kUpdateNoticeWindow).find("编辑框")->text;
    // The website line ends right after its label when no website is set.
    EXPECT_NE(notice.find("\r\n         我们的官方网站地址：\r\n"), std::string::npos);
    // The full-width mark takes three bytes in UTF-8, so the last three bytes being that mark
    // proves no CR LF follows.
    EXPECT_EQ(notice.substr(notice.size() - 3), "！");  // no line break after the last line
    const std::string contacts = defs.get(ui::kAuthorWindow).find("透明标签1")->text;
    // The same 14 line breaks as with settings: only the values vary, never the line structure.
    EXPECT_EQ(std::count(contacts.begin(), contacts.end(), '\n'), 14);
    EXPECT_EQ(std::count(contacts.begin(), contacts.end(), '\r'), 14);
    EXPECT_NE(contacts.find("\r\n            QQ: (常用QQ，建议加此QQ号联系)\r\n"), std::string::npos);
}

// The update window's geometry, colours and controls, with the close button as the first of
// exactly two controls.
TEST(InformationDefinitions, UpdateNoticeWindow)
{
    HeadlessApp app;
    const ui::WindowDef& w = app.program.definitions().get(ui::kUpdateNoticeWindow);
    EXPECT_EQ(w.rect.width, 380);
    EXPECT_EQ(w.rect.height, 250);
    EXPECT_TRUE(w.framed);
    EXPECT_EQ(w.icon, "icon.png");
    EXPECT_EQ(w.background, (ui::Color{0x000000}));
    EXPECT_TRUE(w.background_picture.empty());
    EXPECT_TRUE(w.music.empty());
    EXPECT_TRUE(w.on_created.empty());
    EXPECT_EQ(w.pointer, ui::Pointer::Arrow);
    ASSERT_EQ(w.controls.size(), 2u);

    const ui::ControlDef& close = w.controls[0];
    EXPECT_EQ(close.name, "超级按钮2");
    EXPECT_EQ(close.kind, ui::ControlKind::PushButton);
    EXPECT_EQ(close.rect, (ui::Rect{143, 183, 88, 32}));
    EXPECT_EQ(close.text, "关闭此窗口");
    EXPECT_EQ(close.text_color, (ui::Color{0xFFFFFF}));
    EXPECT_EQ(close.back_color, (ui::Color{0x800000}));
    EXPECT_EQ(close.on_click, "close_update_notice");

    const ui::ControlDef& field = w.controls[1];
    EXPECT_EQ(field.name, "编辑框");
    EXPECT_EQ(field.kind, ui::ControlKind::EditBox);
    EXPECT_TRUE(field.multiline);
    EXPECT_EQ(field.rect, (ui::Rect{8, 8, 352, 168}));
    EXPECT_EQ(field.text_color, (ui::Color{0xFFFF00}));
    EXPECT_EQ(field.back_color, (ui::Color{0x000000}));
    for (const auto& c : w.controls) EXPECT_EQ(c.pointer, ui::Pointer::Arrow) << c.name;
}

// The author window is frameless and has no icon; controls are listed in the order the definition
// holds them.
TEST(InformationDefinitions, AuthorWindow)
{
    HeadlessApp app;
    const ui::WindowDef& w = app.program.definitions().get(ui::kAuthorWindow);
    EXPECT_EQ(w.rect.width, 380);
    EXPECT_EQ(w.rect.height, 435);
    EXPECT_FALSE(w.framed);
    EXPECT_TRUE(w.icon.empty());
    EXPECT_EQ(w.background, (ui::Color{0x000000}));
    EXPECT_TRUE(w.on_created.empty());
    EXPECT_EQ(w.pointer, ui::Pointer::Arrow);

    std::vector<std::string> order;
    for (const auto& c : w.controls) order.push_back(c.name);
    EXPECT_EQ(order, (std::vector<std::string>{"透明标签2", "透明标签1", "超级按钮1", "分组框1"}));

    const ui::ControlDef& statement = *w.find("透明标签2");
    EXPECT_EQ(statement.rect, (ui::Rect{24, 38, 328, 154}));
    // The statement stands directly in the window, while the contacts label lies inside the group
    // box.
    EXPECT_TRUE(statement.parent.empty());
    EXPECT_TRUE(statement.word_wrap);
    ASSERT_TRUE(statement.font);
    EXPECT_EQ(statement.font->face, "");
    EXPECT_EQ(statement.font->pixel_height, 16);
    EXPECT_EQ(statement.font->weight, 400);

    const ui::ControlDef& contacts = *w.find("透明标签1");
    EXPECT_EQ(contacts.parent, "分组框1");
    EXPECT_EQ(contacts.rect, (ui::Rect{8, 189, 328, 181}));
    EXPECT_TRUE(contacts.word_wrap);

    const ui::ControlDef& close = *w.find("超级按钮1");
    EXPECT_EQ(close.rect, (ui::Rect{118, 400, 144, 27}));
    EXPECT_EQ(close.text, "关闭窗口");
    ASSERT_TRUE(close.font);
    EXPECT_EQ(close.font->face, "经典繁圆艺");
    EXPECT_EQ(close.font->pixel_height, 20);
    EXPECT_EQ(close.on_click, "close_author_info");

    const ui::ControlDef& group = *w.find("分组框1");
    EXPECT_EQ(group.kind, ui::ControlKind::GroupBox);
    EXPECT_EQ(group.rect, (ui::Rect{16, 8, 344, 384}));
    EXPECT_EQ(group.text, "小生的自白");
    ASSERT_TRUE(group.font);
    EXPECT_EQ(group.font->pixel_height, 29);

    // Every control uses the arrow pointer, every control with a font uses the GB2312 charset, and
    // every non-button has yellow text.
    for (const auto& c : w.controls) {
        EXPECT_EQ(c.pointer, ui::Pointer::Arrow) << c.name;
        if (c.font) {
            EXPECT_EQ(c.font->charset, "GB2312") << c.name;
        }
        if (c.kind != ui::ControlKind::PushButton) {
            EXPECT_EQ(c.text_color, (ui::Color{0xFFFF00})) << c.name;
        }
    }
}

}  // namespace
}  // namespace kelvaro::test
