// The toolkit of the real program: every window definition becomes a Qt
// top-level widget with its controls, under X11 (xcb) so that windows can be
// placed absolutely and the player can embed libmpv.
//
// Every handler runs through one dispatcher that counts how deeply handlers
// are nested; the message loop ends only once the first window is gone and the
// outermost handler has returned.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <QCursor>
#include <QIcon>
#include <QPointer>

#include "ui/toolkit/handlers.h"
#include "ui/toolkit/toolkit.h"

class QTimer;
class QWidget;

namespace kelvaro::ui {

class MpvPlayer;

class QtToolkit final : public Toolkit {
public:
    // A QApplication must exist already.
    QtToolkit(const Definitions& defs, const HandlerRegistry& handlers);
    // Destroys the windows still open and waits until every player has shut down.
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

    // The widgets behind the names, for tests; nullptr when the window is not
    // open or has no such control (timers have no widget).
    QWidget* window_widget(const std::string& window) const;
    QWidget* control_widget(const std::string& window, const std::string& control) const;
    MpvPlayer* player(const std::string& window, const std::string& control) const;

private:
    struct Control {
        const ControlDef* def = nullptr;
        QWidget* widget = nullptr;  // none for timers
        QTimer* timer = nullptr;    // timers only
        int interval = 0;           // timers: the interval last set, as given
    };
    struct OpenWindow;

    std::unique_ptr<OpenWindow> build_window(const WindowDef& def, const std::optional<std::string>& parent,
                                             bool modal);
    void add_menus(OpenWindow& w);
    void add_controls(OpenWindow& w);
    Control make_control(OpenWindow& w, const ControlDef& def, QWidget* parent);
    QWidget* make_widget(OpenWindow& w, const ControlDef& def, QWidget* parent);
    const QCursor& cursor(Pointer pointer) const;
    static void place(OpenWindow& w, const Rect& client);
    static Rect client_rect(const OpenWindow& w);
    void retire(OpenWindow& w);

    OpenWindow& open_window(const std::string& window) const;
    Control& open_control(const std::string& window, const std::string& control) const;
    void write_window_property(OpenWindow& w, Prop prop, const Value& value, const std::string& where);

    // Runs a handler; the loop ends here once the first window is gone.
    void dispatch(const std::string& handler);
    // Runs a background job's completion the same way.
    void dispatch_call(const std::function<void()>& call);
    void quit_if_done();

    const Definitions& defs_;
    const HandlerRegistry& handlers_;
    std::map<Pointer, QCursor> cursors_;
    std::map<std::string, QIcon> icons_;  // by asset, made once
    std::map<std::string, std::unique_ptr<OpenWindow>> windows_;
    // Destroyed windows whose widgets wait for their players to shut down.
    std::vector<QPointer<QWidget>> retiring_;

    // Background work by job number; a job's thread is joined once its result is back.
    std::map<std::uint64_t, std::jthread> workers_;
    std::uint64_t next_job_ = 0;
    std::unique_ptr<QObject> results_;  // receives the results on the GUI thread

    int depth_ = 0;  // handlers running, nested
    bool running_ = false;
    std::string first_window_;
    bool first_window_destroyed_ = false;
};

// The factory that startup::Program takes: Qt windows over the program's definitions.
inline std::unique_ptr<Toolkit> make_qt_toolkit(const Definitions& defs, const HandlerRegistry& handlers)
{
    return std::make_unique<QtToolkit>(defs, handlers);
}

}  // namespace kelvaro::ui
