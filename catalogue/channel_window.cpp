/*
 * Describes the channel window as a WindowDef and binds its handlers. channel_window_definition
 * gives each category a hidden list in one shared rectangle and a button whose click runs that
 * category's show handler, plus the now-playing field, labels and timers.
 * register_channel_window_handlers binds each category's show and play handler names, as the
 * catalogue builds them, to show_category and play_channel. Choosing an item in a list runs
 * play_channel, which opens the playback window, writes the entry's address into its player and
 * writes its text into the now-playing field.
 */
#include "catalogue/channel_window.h"

#include "playback/player_window.h"
#include "ui/toolkit/names.h"

namespace kelvaro::catalogue {

using ui::Color;
using ui::kBlack;
using ui::kRed;
using ui::kYellow;
using ui::ControlDef;
using ui::ControlKind;
using ui::Prop;

namespace {

constexpr ui::Rect kListArea{120, 40, 248, 568};

// Every control of the window shows the arrow pointer.
ControlDef control(const std::string& name, ControlKind kind, ui::Rect rect)
{
    return ui::control_def(name, kind, rect, ui::Pointer::Arrow);
}

ControlDef category_button(const ChannelCategory& c)
{
    ControlDef b = control(c.button, ControlKind::PushButton, {8, category_button_top(c.number), 96, 24});
    b.text = c.caption;
    b.text_color = kYellow;
    b.back_color = ui::kMaroon;
    b.on_click = c.show_handler;
    return b;
}

ControlDef empty_label(const char* name, ui::Rect rect)
{
    ControlDef l = control(name, ControlKind::Label, rect);
    l.text_color = kRed;
    l.back_color = kBlack;
    return l;
}

ControlDef idle_timer(const char* name, int interval)
{
    ControlDef t = control(name, ControlKind::Timer, {});
    t.interval = interval;
    return t;
}

}  // namespace

// Buttons stack 29 pixels apart from y=8, so button 1 sits at 8 and button 27 at 8 + 29*26 = 762;
// button 28 sits apart at 793.
int category_button_top(int k) { return k == 28 ? 793 : 8 + 29 * (k - 1); }

ui::WindowDef channel_window_definition(const ChannelCatalogue& catalogue, const ui::Settings& settings)
{
    ui::WindowDef w;
    w.name = ui::kChannelWindow;
    w.rect = {50, 50, 389, 880};
    w.framed = true;
    // No close box: the program is left through its menu.
    w.title = "Kelvaro网络电视中心 作者QQ：" + settings.chat_account;
    w.background = Color{0x0000FF};
    w.background_picture = "channel_background.jpg";
    w.icon = "icon.png";
    w.pointer = ui::Pointer::Arrow;
    w.on_created = "init_channel_window";
    w.menus = {
        {"菜单", "退出", "exit_program"},
        {"检测更新", "自动检测是否更新", "show_update_notice"},
        {"官方网站", "点击打开官网", "open_website"},
        {"查看信息", "作者信息", "show_author_info"},
    };

    ControlDef feedback = control(kFeedbackButton, ControlKind::PushButton, {268, 803, 112, 24});
    feedback.text = "点开留言箱→";
    feedback.text_color = kRed;
    feedback.back_color = Color{0x392143};
    feedback.on_click = "open_feedback";
    w.controls.push_back(feedback);

    // The lists share one rectangle; the one of category 28 lies uppermost.
    for (int k = ChannelCatalogue::category_count; k >= 1; --k) {
        const ChannelCategory& c = catalogue.category(k);
        // Every list starts hidden, and its items are the entries' labels in position order, so an
        // item's index equals the entry's position, which play_channel relies on.
        ControlDef list = control(c.list, ControlKind::List, kListArea);
        list.visible = false;
        for (const auto& e : c.entries) list.items.push_back(e.list_label);
        list.text_color = kYellow;
        list.back_color = kBlack;
        list.on_item_chosen = c.play_handler;
        w.controls.push_back(list);
    }

    for (int k = 12; k <= 28; ++k) w.controls.push_back(category_button(catalogue.category(k)));
    for (int k = 1; k <= 11; ++k) w.controls.push_back(category_button(catalogue.category(k)));

    ControlDef field = control(kNowPlayingField, ControlKind::EditBox, {240, 9, 128, 24});
    field.text_color = kYellow;
    field.back_color = kBlack;
    w.controls.push_back(field);

    ControlDef caption = control("透明标签1", ControlKind::TransparentLabel, {120, 8, 120, 24});
    caption.text = "正在播放的节目：";
    caption.text_color = kYellow;
    caption.font = ui::Font{"", 16, 400, false, "GB2312"};
    w.controls.push_back(caption);

    w.controls.push_back(empty_label("标签3", {227, 832, 157, 16}));
    w.controls.push_back(empty_label("标签2", {70, 832, 158, 16}));
    w.controls.push_back(empty_label("标签1", {0, 832, 130, 16}));
    w.controls.push_back(idle_timer(kIdleTimer2, 1000));
    w.controls.push_back(idle_timer(kIdleTimer1, 500));
    return w;
}

void show_category(ui::Toolkit& tk, int k)
{
    // Shows list k and hides only the lists numbered above it, which lie over it; lower lists stay
    // as they are but lie beneath. After showing 5 and then 3, list 5 is still visible, covered by
    // list 3.
    tk.write(ui::kChannelWindow, list_control_name(k), Prop::Visible, 1);
    for (int j = k + 1; j <= ChannelCatalogue::category_count; ++j)
        tk.write(ui::kChannelWindow, list_control_name(j), Prop::Visible, 0);
}

void play_channel(ui::Toolkit& tk, const ChannelCategory& category)
{
    const int n = static_cast<int>(category.entries.size());
    for (int k = 0; k < n; ++k) {
        // The index is read anew for every position: a match does not end the loop.
        if (tk.read_int(ui::kChannelWindow, category.list, Prop::SelectedIndex) != k) continue;
        const ChannelEntry& e = category.entries[static_cast<size_t>(k)];
        // The playback window is loaded before its player is given the address, the same order
        // that open_and_wait_first_frame follows.
        tk.load_window(ui::kPlayerWindow);
        tk.write(ui::kPlayerWindow, playback::kPlayerControl, Prop::Url, e.stream_url);
        tk.write(ui::kChannelWindow, kNowPlayingField, Prop::Text, e.now_playing_text);
    }
}

void register_channel_window_handlers(ui::HandlerRegistry& handlers, const ui::Services& services,
                                      const ChannelCatalogue& catalogue)
{
    ui::Toolkit& tk = services.tk;
    for (const ChannelCategory& c : catalogue.categories()) {
        // Show handlers capture the number by value, while play handlers hold references to the
        // category and the toolkit, so the catalogue and services must outlive the registered
        // handlers.
        handlers.add(c.show_handler, [&tk, k = c.number] { show_category(tk, k); });
        handlers.add(c.play_handler, [&tk, &c] { play_channel(tk, c); });
    }
    // The window's two timers carry no tick handlers; the first is set to the
    // interval it is defined with.
    handlers.add("init_channel_window", [&tk] { tk.write(ui::kChannelWindow, kIdleTimer1, Prop::Interval, 500); });
}

}  // namespace kelvaro::catalogue
