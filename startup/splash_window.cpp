/*
 * Defines the splash window and the two handlers that lead out of it. Creating the window runs
 * `prepare_notice_popup`, so the notice popup is parked off screen from the start. The reveal
 * timer, after `kRevealDelay`, swaps the loading line for the hidden Enter button. Pressing Enter
 * sets the shared `StartupState` phase to 1 and gives the slide timer its interval, which starts
 * `slide_notice_step` moving the popup. It then opens the channel window and hides the splash. The
 * state is the same object the notice popup handlers read.
 */
#include "startup/splash_window.h"

#include "ui/toolkit/names.h"

namespace kelvaro::startup {

using ui::Align;
using ui::Color;
using ui::kWhite;
using ui::kYellow;
using ui::ControlDef;
using ui::ControlKind;
using ui::Pointer;
using ui::Prop;

namespace {

constexpr const char* kTitleFace = "时尚中黑简体";

// Every line is a centred transparent label; only the pointer differs, with System for the title
// and subtitle and Arrow for the others.
ControlDef line(const char* name, ui::Rect rect, const char* text, Color colour, ui::Font font, Pointer pointer)
{
    ControlDef c = ui::control_def(name, ControlKind::TransparentLabel, rect, pointer);
    c.text = text;
    c.text_color = colour;
    c.align = Align::Centre;
    c.font = std::move(font);
    return c;
}

// The interval is stored as given; the slide timer is defined with 0 here and only receives a real
// interval in `enter_channel_centre`.
ControlDef timer(const char* name, int interval, const char* on_tick)
{
    ControlDef t = ui::control_def(name, ControlKind::Timer, {});
    t.interval = interval;
    t.on_tick = on_tick;
    return t;
}

}  // namespace

ui::WindowDef splash_window_definition()
{
    ui::WindowDef w;
    w.name = ui::kSplashWindow;
    w.rect = {50, 50, 380, 640};
    w.framed = false;
    w.background = ui::kBlack;
    w.background_picture = "splash_background.jpg";
    w.music = "splash_music.mid";
    w.icon = "icon.png";
    w.pointer = Pointer::Arrow;
    w.on_created = "prepare_notice_popup";

    ControlDef enter = ui::control_def(kEnterButton, ControlKind::PushButton, {128, 528, 128, 24}, Pointer::Arrow);
    // Stays hidden until `reveal_enter_button` runs, so the user cannot enter during the loading
    // delay.
    enter.visible = false;
    enter.text = "进入网络电视中心";
    enter.text_color = ui::kBlack;
    enter.back_color = Color{0xD8D800};
    enter.on_click = "enter_channel_centre";
    w.controls.push_back(enter);

    w.controls.push_back(line(kSubtitleLine, {141, 278, 104, 16}, "网络电视中心", kWhite,
                              {kTitleFace, 16, 400, false, "GB2312"}, Pointer::System));
    w.controls.push_back(
        line(kTitleLine, {115, 252, 152, 24}, "Kelvaro", kWhite, {kTitleFace, 29, 400, false, "GB2312"}, Pointer::System));
    w.controls.push_back(line(kLoadingLine, {0, 520, 400, 48}, "网络电视加载中！请稍候·····", kYellow,
                              {"", 0, 400, false, "GB2312"}, Pointer::Arrow));
    w.controls.push_back(line(kWelcomeLine, {-8, 472, 400, 40}, "欢迎进入Kelvaro网络电视中心", kYellow,
                              {kTitleFace, 20, 700, false, "GB2312"}, Pointer::Arrow));
    // Defined with interval 0; `enter_channel_centre` later writes `kSlideInterval` (1 ms) to it.
    w.controls.push_back(timer(kSlideTimer, 0, "slide_notice_step"));
    w.controls.push_back(timer(kRevealTimer, kRevealDelay, "reveal_enter_button"));
    return w;
}

// Nothing here stops the reveal timer, so each later tick repeats these same two writes and leaves
// the window as it is.
void reveal_enter_button(ui::Toolkit& tk)
{
    tk.write(ui::kSplashWindow, kEnterButton, Prop::Visible, 1);
    tk.write(ui::kSplashWindow, kLoadingLine, Prop::Visible, 0);
}

void enter_channel_centre(ui::Toolkit& tk, StartupState& state)
{
    // The phase is set before the timer gets its interval, so the first slide tick already finds
    // 1; `slide_notice_step` returns at once for any other value.
    state.notice_slide_phase = 1;
    tk.write(ui::kSplashWindow, kSlideTimer, Prop::Interval, kSlideInterval);
    tk.load_window(ui::kChannelWindow);
    // The splash is only hidden, not destroyed, so its slide timer keeps running and driving the
    // popup.
    tk.write(ui::kSplashWindow, ui::kTheWindow, Prop::Visible, 0);
    // The splash music ends with the splash: the first write stops it, the
    // second keeps it silent for the rest of the run.
    tk.write(ui::kSplashWindow, ui::kTheWindow, Prop::MusicMode, -1);
    tk.write(ui::kSplashWindow, ui::kTheWindow, Prop::MusicMode, 2);
}

// Both lambdas capture `tk` and `state` by reference; the registry must not outlive them, which
// `Program` ensures by owning both.
void register_splash_window_handlers(ui::HandlerRegistry& handlers, const ui::Services& services, StartupState& state)
{
    ui::Toolkit& tk = services.tk;
    handlers.add("reveal_enter_button", [&tk] { reveal_enter_button(tk); });
    handlers.add("enter_channel_centre", [&tk, &state] { enter_channel_centre(tk, state); });
}

}  // namespace kelvaro::startup
