/*
 * Defines the playback window: the player fills the upper 680 pixels, and a 24-pixel strip below
 * holds the exit button, the move handle and the notice line. The timer calls scroll_notice_line
 * every kMarqueeInterval ms. A pointer move over the line zeroes that timer's interval, and
 * nothing here sets it back, so once stopped the line stays still while the window stands.
 */
#include "playback/player_window.h"

#include "playback/marquee.h"
#include "ui/toolkit/names.h"

namespace kelvaro::playback {

using ui::Color;
using ui::ControlDef;
using ui::ControlKind;
using ui::Pointer;
using ui::Prop;

ui::WindowDef player_window_definition()
{
    ui::WindowDef w;
    w.name = ui::kPlayerWindow;
    w.rect = {50, 50, 1140, 704};
    w.framed = false;
    w.background = ui::kBlack;
    w.pointer = Pointer::Arrow;

    ControlDef exit = ui::control_def(kExitButton, ControlKind::PushButton, {1051, 680, 88, 24}, Pointer::Arrow);
    exit.text = "退出播放器";
    exit.text_color = ui::kWhite;
    exit.back_color = ui::kBlack;
    exit.on_click = "close_player";
    w.controls.push_back(exit);

    ControlDef handle = ui::control_def(kMoveHandlePicture, ControlKind::PictureBox, {1024, 680, 27, 24}, Pointer::Move);
    handle.back_color = ui::kBlack;
    handle.picture = "pointer_move.png";
    w.controls.push_back(handle);

    // Draws nothing and lets the pointer through to the notice line beneath it.
    ControlDef glass = ui::control_def(kGlassLabel, ControlKind::TransparentLabel, {0, 680, 984, 24}, Pointer::Arrow);
    // It covers the strip from x 0 to 984, over the notice line. With pointer_transparent set,
    // pointer moves still reach the line and can stop it.
    glass.pointer_transparent = true;
    w.controls.push_back(glass);

    ControlDef move = ui::control_def(kMoveHandleLabel, ControlKind::Label, {977, 680, 52, 24}, Pointer::Move);
    move.text = "移动框";
    move.text_color = ui::kRed;
    move.back_color = ui::kBlack;
    w.controls.push_back(move);

    ControlDef timer = ui::control_def(kNoticeTimer, ControlKind::Timer, {}, Pointer::System);
    timer.interval = kMarqueeInterval;
    timer.on_tick = "scroll_notice_line";
    w.controls.push_back(timer);

    // The line starts at -656, already partly off the left. With a width of 1464 its first restart
    // comes after 808 steps, at the player window's width read at that moment: 1140 as defined.
    ControlDef line = ui::control_def(kNoticeLine, ControlKind::Label, {-656, 680, 1464, 24}, Pointer::System);
    line.text =
        "Kelvaro致广大用户：本软件可收录电视节目多达650个；并与电视同步播放；软件永久免费观看，采用流媒体形式播放，"
        "播放效果依据个人的网络速度而定。欢迎大家收看，同时可通过留言箱留下您的宝贵意见。另多处广告位招租，"
        "有意者请联系作者本人。";
    line.text_color = ui::kYellow;
    line.back_color = ui::kBlack;
    line.scrolls = true;
    // Stops the timer through stop_marquee, which sets its interval to zero.
    line.on_pointer_move = "stop_notice_line";
    line.on_left_press = "open_notice_line_link";
    w.controls.push_back(line);

    w.controls.push_back(ui::control_def(kPlayerControl, ControlKind::Player, {0, 0, 1140, 680}, Pointer::Arrow));
    return w;
}

void register_player_window_handlers(ui::HandlerRegistry& handlers, const ui::Services& services)
{
    ui::Toolkit& tk = services.tk;
    handlers.add("close_player", [&tk] { tk.destroy_window(ui::kPlayerWindow); });
    handlers.add("scroll_notice_line",
                 [&tk] { scroll_marquee(tk, ui::kPlayerWindow, kNoticeLine, ui::kPlayerWindow); });
    handlers.add("stop_notice_line", [&tk] { stop_marquee(tk, ui::kPlayerWindow, kNoticeTimer); });
    // The line carries no link of its own: the empty one is handed over.
    handlers.add("open_notice_line_link", [&tk] { tk.open_url(""); });
}

}  // namespace kelvaro::playback
