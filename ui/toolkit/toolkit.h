// The window toolkit as the handlers see it. Two implementations exist: the
// headless one with a virtual clock (tests) and the Qt one (the real program).
// Handlers address windows and controls by name and do everything through this
// interface.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace kelvaro::ui {

enum class Prop {
    Left,
    Top,
    Width,
    Height,
    Visible,        // 1 shown, 0 hidden
    Interval,       // timers: milliseconds, 0 = no ticks
    Text,           // edit boxes
    SelectedIndex,  // lists: 0-based index of the current item, -1 for none
    Url,            // the player control: the address it plays
    MusicMode,      // windows with background music: 0 loop, 1 once, anything else silent
};

std::string_view prop_name(Prop p);

using Value = std::variant<int, std::string>;

// A handler or a test addressed a window, control or property that does not
// exist: a programming error, never a user error.
class ToolkitError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A property value of the expected type, or ToolkitError naming `where`.
int as_int(const Value& v, const std::string& where);
const std::string& as_text(const Value& v, const std::string& where);

class Toolkit {
public:
    virtual ~Toolkit() = default;

    // Opens the window from its definition and shows it. A window that is
    // already open stays the one instance and comes to the front. `modal`
    // blocks the other windows until this one is destroyed.
    virtual void load_window(const std::string& window, const std::optional<std::string>& parent = std::nullopt,
                             bool modal = false) = 0;
    // The window, its controls and its timers are gone. Nothing for a window that is not open.
    virtual void destroy_window(const std::string& window) = 0;
    virtual bool window_exists(const std::string& window) const = 0;
    // An omitted value stays as it is.
    virtual void move_window(const std::string& window, std::optional<int> left, std::optional<int> top,
                             std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt) = 0;
    virtual void set_focus(const std::string& window) = 0;
    virtual int screen_width() const = 0;
    virtual int screen_height() const = 0;
    // A modal box with one confirming button; returns once it is confirmed.
    virtual void message_box(const std::string& text, int style, const std::string& title) = 0;

    // `control` empty: the window itself.
    virtual Value read_property(const std::string& window, const std::string& control, Prop prop) const = 0;
    virtual void write_property(const std::string& window, const std::string& control, Prop prop,
                                const Value& value) = 0;

    // Hands the link to the desktop's handler for its scheme.
    virtual void open_url(const std::string& link) = 0;

    // Runs `work` off the GUI thread, then `done` on the GUI thread, as an event
    // of the message loop. Work that may wait on the network checks `stop`: it is
    // requested when the program ends, and `done` is then never called.
    using BackgroundWork = std::function<void(std::stop_token stop)>;
    virtual void run_in_background(BackgroundWork work, std::function<void()> done) = 0;

    // The same with a result handed from the work to `done`.
    template <typename Work, typename Done>
    void compute_in_background(Work work, Done done)
    {
        using Result = std::invoke_result_t<Work&, std::stop_token>;
        auto result = std::make_shared<Result>();
        run_in_background([work = std::move(work), result](std::stop_token stop) { *result = work(stop); },
                          [done = std::move(done), result] { done(std::move(*result)); });
    }

    // Loads the first window and runs the message loop until that window has been
    // destroyed and the handler that destroyed it has returned.
    virtual void run(const std::string& first_window) = 0;

    // Conveniences over read/write_property.
    int read_int(const std::string& window, const std::string& control, Prop prop) const;
    std::string read_text(const std::string& window, const std::string& control, Prop prop) const;
    void write(const std::string& window, const std::string& control, Prop prop, const Value& value)
    {
        write_property(window, control, prop, value);
    }
};

// A timer interval as the toolkit applies it: window timers never tick faster
// than every 10 ms; 0 (or less) means no ticks.
constexpr int effective_interval(int interval_ms) { return interval_ms <= 0 ? 0 : (interval_ms < 10 ? 10 : interval_ms); }

}  // namespace kelvaro::ui
