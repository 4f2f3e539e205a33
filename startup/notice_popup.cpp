#include "startup/notice_popup.h"

#include <cmath>

#include "playback/marquee.h"
#include "ui/toolkit/names.h"

namespace kelvaro::startup {

using ui::Color;
using ui::kBlack;
using ui::kYellow;
using ui::ControlDef;
using ui::ControlKind;
using ui::Pointer;
using ui::Prop;

namespace {

// Positions are compared with this tolerance, as the slide computes in double precision.
constexpr double kTolerance = 0.0000001;

// Every control of the popup shows the arrow pointer; its timer the system's own.
ControlDef control(const char* name, ControlKind kind, ui::Rect rect)
{
    return ui::control_def(name, kind, rect, Pointer::Arrow);
}

int truncated(double pixels) { return static_cast<int>(std::trunc(pixels)); }

}  // namespace

ui::WindowDef notice_window_definition()
{
    ui::WindowDef w;
    w.name = ui::kNoticeWindow;
    w.rect = {50, 50, 380, 250};
    w.framed = false;
    w.background = kBlack;
    w.background_picture = "notice_background.jpg";
    w.pointer = Pointer::Arrow;

    ControlDef text = control(kNoticeText, ControlKind::TransparentLabel, {9, 24, 320, 152});
    text.parent = kNoticeGroup;
    text.text =
        "本软件可收录电视节目多达650个；并与电视同步播放；软件永久免费观看，采用流媒体形式播放，"
        "播放效果依据个人的网络速度而定。欢迎大家收看，同时可通过留言箱留下您的宝贵意见。另多处广告位招租，"
        "有意者请联系作者本人。";
    text.text_color = kYellow;
    text.word_wrap = true;
    text.font = ui::Font{"经典特宋简", 16, 400, false, "GB2312"};
    w.controls.push_back(text);

    ControlDef group = control(kNoticeGroup, ControlKind::GroupBox, {21, 32, 336, 184});
    group.text = "Kelvaro致广大用户：";
    group.text_color = kYellow;
    group.back_color = kBlack;
    w.controls.push_back(group);

    // Reaches 4 pixels beyond the popup's right edge, as does the close button.
    ControlDef line = control(kAdvertisementLine, ControlKind::TransparentLabel, {0, 232, 384, 16});
    line.text = "流动文字广告招租，点击此处直接发起QQ对话！";
    line.text_color = kYellow;
    line.scrolls = true;
    line.on_pointer_move = "stop_advertisement_line";
    line.on_left_press = "open_chat_link";
    w.controls.push_back(line);

    ControlDef close = control(kCloseNoticeButton, ControlKind::PushButton, {312, 0, 72, 24});
    close.text = "点击关闭";
    close.text_color = ui::kWhite;
    close.back_color = ui::kMaroon;
    close.on_click = "close_notice_popup";
    w.controls.push_back(close);

    ControlDef timer = ui::control_def(kAdvertisementTimer, ControlKind::Timer, {});
    timer.interval = playback::kMarqueeInterval;
    timer.on_tick = "scroll_advertisement_line";
    w.controls.push_back(timer);
    return w;
}

std::string chat_link(const std::string& chat_account) { return "tencent://message/?uin=" + chat_account; }

void prepare_notice_popup(ui::Toolkit& tk)
{
    tk.load_window(ui::kNoticeWindow, std::string(ui::kSplashWindow), false);
    const double screen_width = tk.screen_width();
    const double width = tk.read_int(ui::kNoticeWindow, ui::kTheWindow, Prop::Width);
    const int left = truncated(screen_width - width);
    const int top = tk.screen_height();
    // Flush with the right edge of the screen and just below its bottom: out of sight.
    tk.move_window(ui::kNoticeWindow, left, top);
    // The splash window keeps the keyboard, not the popup it has just opened.
    tk.set_focus(ui::kSplashWindow);
}

void slide_notice_step(ui::Toolkit& tk, const StartupState& state)
{
    // The slide timer outlives a popup the user has closed.
    if (!tk.window_exists(ui::kNoticeWindow)) return;
    if (state.notice_slide_phase != 1) return;
    // The rest position follows the screen's current height on every tick.
    const double screen_height = tk.screen_height();
    const double height = tk.read_int(ui::kNoticeWindow, ui::kTheWindow, Prop::Height);
    const double rest_top = screen_height - height - kSlideMargin;
    const double top = tk.read_int(ui::kNoticeWindow, ui::kTheWindow, Prop::Top);
    // At or above its rest position the popup stays: it never moves down.
    if (top - rest_top <= kTolerance) return;
    const double current = tk.read_int(ui::kNoticeWindow, ui::kTheWindow, Prop::Top);
    tk.move_window(ui::kNoticeWindow, std::nullopt, truncated(current - 1.0));
}

void scroll_advertisement_line(ui::Toolkit& tk)
{
    // The line restarts at the splash window's width, which equals the popup's.
    playback::scroll_marquee(tk, ui::kNoticeWindow, kAdvertisementLine, ui::kSplashWindow);
}

void stop_advertisement_line(ui::Toolkit& tk) { playback::stop_marquee(tk, ui::kNoticeWindow, kAdvertisementTimer); }

void open_chat_link(ui::Toolkit& tk, const std::string& chat_account) { tk.open_url(chat_link(chat_account)); }

void close_notice_popup(ui::Toolkit& tk) { tk.destroy_window(ui::kNoticeWindow); }

void register_notice_popup_handlers(ui::HandlerRegistry& handlers, const ui::Services& services, StartupState& state)
{
    ui::Toolkit& tk = services.tk;
    const ui::Settings& settings = services.settings;
    handlers.add("prepare_notice_popup", [&tk] { prepare_notice_popup(tk); });
    handlers.add("slide_notice_step", [&tk, &state] { slide_notice_step(tk, state); });
    handlers.add("scroll_advertisement_line", [&tk] { scroll_advertisement_line(tk); });
    handlers.add("stop_advertisement_line", [&tk] { stop_advertisement_line(tk); });
    handlers.add("open_chat_link", [&tk, &settings] { open_chat_link(tk, settings.chat_account); });
    handlers.add("close_notice_popup", [&tk] { close_notice_popup(tk); });
}

}  // namespace kelvaro::startup
