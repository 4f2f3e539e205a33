// A toolkit without a display: windows and controls are kept as state, time is
// a virtual clock that the caller advances, and user actions are injected by
// name or by position. It records what the program hands to the outside (links,
// message boxes, player addresses) and, for tests of ordering, every call the
// handlers make.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/toolkit/handlers.h"
#include "ui/toolkit/toolkit.h"

namespace kelvaro::ui {

class HeadlessToolkit : public Toolkit {
public:
    HeadlessToolkit(const Definitions& defs, const HandlerRegistry& handlers);

    // Toolkit
    void load_window(const std::string& window, const std::optional<std::string>& parent = std::nullopt,
                     bool modal = false) override;
    void destroy_window(const std::string& window) override;
    bool window_exists(const std::string& window) const override;
    void move_window(const std::string& window, std::optional<int> left, std::optional<int> top,
                     std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt) override;
    void set_focus(const std::string& window) override;
    int screen_width() const override { return screen_width_; }
    int screen_height() const override { return screen_height_; }
    void message_box(const std::string& text, int style, const std::string& title) override;
    Value read_property(const std::string& window, const std::string& control, Prop prop) const override;
    void write_property(const std::string& window, const std::string& control, Prop prop, const Value& value) override;
    void open_url(const std::string& link) override;
    // The work and then `done` run together when the virtual clock reaches
    // background_delay() after the call, in the order of the calls.
    void run_in_background(BackgroundWork work, std::function<void()> done) override;
    // Loads the first window, then runs the posted actions one at a time. Returns
    // once the first window has been destroyed and the action that destroyed it
    // has finished (loop_ended() is then true), or when no action is left while
    // it still exists: a real loop would go on waiting there (loop_ended() false).
    void run(const std::string& first_window) override;

    // The message loop's script: actions run in order by run().
    void post(std::function<void()> action) { script_.push_back(std::move(action)); }
    bool loop_ended() const { return loop_ended_; }

    // The virtual clock, in milliseconds since construction. advance() fires every
    // timer tick that falls due, in time order, running its handler.
    std::int64_t now() const { return now_; }
    void advance(std::int64_t ms);
    void set_screen_size(int width, int height);
    // How long background work takes on the virtual clock (default 1 ms).
    void set_background_delay(std::int64_t ms) { background_delay_ = ms; }
    std::int64_t background_delay() const { return background_delay_; }
    std::size_t background_jobs_pending() const { return jobs_.size(); }

    // User actions. Each returns whether the action reached a handler-bearing
    // control (false: hidden, not open, blocked by a modal window, or nothing there).
    bool click(const std::string& window, const std::string& control);
    bool choose_item(const std::string& window, const std::string& list, int index);
    bool choose_menu(const std::string& window, const std::string& item);
    bool move_pointer_over(const std::string& window, const std::string& label);
    bool press_left_on(const std::string& window, const std::string& label);
    // A click at (x, y) of the window's client area goes to the uppermost visible
    // control there; on a list it chooses item `item`. Returns the control hit
    // ("" for none).
    std::string click_at(const std::string& window, int x, int y, int item = 0);
    // The uppermost visible control that takes the pointer at (x, y), or "".
    std::string control_at(const std::string& window, int x, int y) const;
    // Sets a list's current index without raising its event, as a list may report
    // any index (-1 when it has no current item).
    void set_selected_index(const std::string& window, const std::string& list, int index);
    // Raises a list's item-chosen event with whatever its current index is.
    void raise_item_chosen(const std::string& window, const std::string& list);

    // What went out.
    struct MessageBox {
        std::string text;
        std::string title;
    };
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }
    const std::vector<MessageBox>& message_boxes() const { return message_boxes_; }
    // Every address written to a player control, as written.
    const std::vector<std::string>& player_urls() const { return player_urls_; }
    // Every toolkit call of the handlers, one line each ("load PlayerWindow",
    // "read ChannelWindow.树型框1.selected_index", "write ChannelWindow.编辑框1.text=…").
    const std::vector<std::string>& calls() const { return calls_; }
    void clear_records();
    // How many times a window has been created (loaded while not open).
    int creations(const std::string& window) const;
    std::string focused_window() const { return focus_; }
    // Open windows from back to front.
    std::vector<std::string> window_order() const;

private:
    struct ControlState {
        const ControlDef* def = nullptr;
        Rect rect;
        bool visible = true;
        int interval = 0;
        std::int64_t next_tick = 0;  // virtual time of the next tick, when interval > 0
        std::string text;
        int selected_index = -1;
        std::string url;
    };
    struct WindowState {
        const WindowDef* def = nullptr;
        Rect rect;
        bool visible = true;
        bool modal = false;
        std::string parent;  // destroyed with its parent
        int music_mode = 0;
        std::uint64_t z = 0;  // larger: nearer the front
        std::uint64_t generation = 0;
        std::vector<ControlState> controls;  // definition order, uppermost first
    };

    WindowState& open_window(const std::string& window);
    const WindowState& open_window(const std::string& window) const;
    ControlState& control(WindowState& w, const std::string& window, const std::string& control);
    static ControlState* find_control(WindowState& w, const std::string& control);
    static const ControlState* find_control(const WindowState& w, const std::string& control);
    bool accepts_input(const std::string& window) const;
    const ControlState* reachable(const std::string& window, const std::string& control) const;
    Rect absolute_rect(const WindowState& w, const ControlState& c) const;
    void dispatch(const std::string& handler);
    void log(std::string line) const { calls_.push_back(std::move(line)); }

    struct BackgroundJob {
        std::int64_t due = 0;
        BackgroundWork work;
        std::function<void()> done;
    };

    const Definitions& defs_;
    const HandlerRegistry& handlers_;
    std::map<std::string, WindowState> windows_;
    std::map<std::string, int> creations_;
    std::deque<std::function<void()>> script_;
    std::deque<BackgroundJob> jobs_;  // in due order
    std::int64_t background_delay_ = 1;
    std::int64_t now_ = 0;
    std::uint64_t next_z_ = 0;
    std::uint64_t next_generation_ = 0;
    int screen_width_ = 1024;
    int screen_height_ = 768;
    std::string focus_;
    bool loop_ended_ = false;
    std::vector<std::string> opened_urls_;
    std::vector<MessageBox> message_boxes_;
    std::vector<std::string> player_urls_;
    mutable std::vector<std::string> calls_;
};

}  // namespace kelvaro::ui
