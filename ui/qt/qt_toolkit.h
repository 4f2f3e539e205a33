// The toolkit of the real program: every window definition becomes a Qt
// top-level widget with its controls, under X11 (xcb) so that windows can be
// placed absolutely and the player can embed libmpv.
//
// Where each part lives: qt_toolkit.cpp (windows: load, destroy, move, focus,
// message boxes, links), qt_properties.cpp (reading and writing properties),
// qt_message_loop.cpp (the loop, dispatching handlers, modality, background
// work), window_builder.cpp (widgets from definitions), window_placement.cpp
// (where windows open), frame_extents.cpp (the window manager's frames),
// marquee_label.cpp (scrolling lines).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/player/player_pool.h"
#include "ui/qt/background_runner.h"
#include "ui/qt/frame_extents.h"
#include "ui/qt/open_window.h"
#include "ui/qt/window_builder.h"
#include "ui/toolkit/handlers.h"
#include "ui/toolkit/toolkit.h"

namespace kelvaro::ui {

class MpvPlayer;

class QtToolkit final : public Toolkit {
public:
    // A QApplication must exist already.
    QtToolkit(const Definitions& defs, const HandlerRegistry& handlers);
    // Stops background work, destroys the windows still open and shuts the
    // player down.
    ~QtToolkit() override;
    QtToolkit(const QtToolkit&) = delete;
    QtToolkit& operator=(const QtToolkit&) = delete;

    // Toolkit
    void load_window(const std::string& window, const std::optional<std::string>& parent = std::nullopt,
                     bool modal = false) override;
    void destroy_window(const std::string& window) override;
    bool window_exists(const std::string& window) const override;
    void move_window(const std::string& window, std::optional<int> left, std::optional<int> top,
                     std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt) override;
    void set_focus(const std::string& window) override;
    int screen_width() const override;
    int screen_height() const override;
    void message_box(const std::string& text, int style, const std::string& title) override;
    Value read_property(const std::string& window, const std::string& control, Prop prop) const override;
    void write_property(const std::string& window, const std::string& control, Prop prop, const Value& value) override;
    void open_url(const std::string& link) override;
    void run_in_background(BackgroundWork work, std::function<void()> done) override;
    void run(const std::string& first_window) override;

    // Ends the message loop from outside the program's handlers (a termination
    // signal): modal loops and message boxes return at once, no further link is
    // handed out, and run() returns.
    void end();

    // The widgets behind the names, for tests; nullptr when the window is not
    // open or has no such control (timers have no widget).
    QWidget* window_widget(const std::string& window) const;
    QWidget* control_widget(const std::string& window, const std::string& control) const;
    MpvPlayer* player(const std::string& window, const std::string& control) const;

private:
    OpenWindow& open_window(const std::string& window) const;
    // Builds and places a window that is not open yet, and opens it hidden.
    OpenWindow* open_new_window(const std::string& window, const std::optional<std::string>& parent, bool modal);
    void show_loaded(OpenWindow& w);
    QtControl& open_control(const std::string& window, const std::string& control) const;
    // Where a window's client area opens, with the window manager's `frame`
    // around it: see window_placement.h.
    Rect placement(const OpenWindow& w, const FrameExtents& frame) const;
    void retire(std::unique_ptr<OpenWindow> w);
    void write_window_property(OpenWindow& w, Prop prop, const Value& value);

    // Runs a handler, or a background job's completion; the loop ends here
    // once the first window is gone and the outermost call has returned.
    void dispatch(const std::string& handler);
    void dispatch_call(const std::function<void()>& call);
    void quit_if_done();
    void wait_while_modal(OpenWindow& w);

    const Definitions& defs_;
    const HandlerRegistry& handlers_;
    WindowBuilder builder_;
    std::map<std::string, std::unique_ptr<OpenWindow>> windows_;
    // Destroyed windows, deleted on the loop's next turn.
    std::vector<std::unique_ptr<OpenWindow>> retiring_;
    // One libmpv player, reused by every playback window.
    PlayerPool players_;
    BackgroundRunner background_;

    int depth_ = 0;  // handlers running, nested
    bool running_ = false;
    bool ending_ = false;
    std::string first_window_;
    bool first_window_destroyed_ = false;
    // The context of the toolkit's own deferred calls; declared last, so that
    // none of them can run once the toolkit is being destroyed.
    std::unique_ptr<QObject> lifetime_ = std::make_unique<QObject>();
};

// The factory that startup::Program takes: Qt windows over the program's definitions.
inline std::unique_ptr<Toolkit> make_qt_toolkit(const Definitions& defs, const HandlerRegistry& handlers)
{
    return std::make_unique<QtToolkit>(defs, handlers);
}

}  // namespace kelvaro::ui
