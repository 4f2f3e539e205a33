/*
 * Keeps windows and controls as plain state built from the definitions, runs time on a virtual
 * clock that only advance() moves, and takes user actions by control name or by position. Loading
 * a window copies each control definition's starting values into state and then dispatches its
 * created handler. User actions pass accepts_input and reachable before a handler is dispatched by
 * name through the registry. Timers and background jobs share the clock, and advance() runs them
 * in due order. Most toolkit calls are appended to a call log, and links, message boxes and player
 * addresses are recorded for inspection.
 */
#include "ui/headless/headless_toolkit.h"

#include "ui/toolkit/property_rules.h"

#include <algorithm>
#include <limits>

namespace kelvaro::ui {

namespace {

// Formats a written value for the call log: an int as decimal digits, anything else as the string
// the value must then hold.
std::string value_text(const Value& v)
{
    if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
    return std::get<std::string>(v);
}

}  // namespace

HeadlessToolkit::HeadlessToolkit(const Definitions& defs, const HandlerRegistry& handlers)
    : defs_(defs), handlers_(handlers)
{
}

void HeadlessToolkit::load_window(const std::string& window, const std::optional<std::string>& parent, bool modal)
{
    log("load " + window);
    // A window that is already open is not created again. It only takes a new z to come to the
    // front and becomes visible. on_created is not dispatched, creations_ is not counted, parent
    // and modal are ignored, and no nested loop runs.
    if (auto it = windows_.find(window); it != windows_.end()) {
        it->second.z = ++next_z_;  // to the front; still the one instance
        it->second.visible = true;
        return;
    }
    // The parent is checked only for a new window, so a reload never fails on it.
    if (parent && !window_exists(*parent)) throw ToolkitError(window + " loaded with parent " + *parent + " that is not open");

    const WindowDef& def = defs_.get(window);
    WindowState w;
    w.def = &def;
    w.rect = def.rect;
    w.modal = modal;
    w.parent = parent.value_or("");
    w.z = ++next_z_;
    // The generation tells this instance apart from a later one with the same name. That lets the
    // modal loop below end when the window is destroyed and loaded again while it runs.
    w.generation = ++next_generation_;
    for (const ControlDef& c : def.controls) {
        ControlState s;
        s.def = &c;
        s.rect = c.rect;
        s.visible = c.visible;
        s.text = c.text;
        s.interval = c.interval;
        // Only a timer whose effective interval is positive is scheduled, one interval from now:
        // with now_ = 500 and interval 100, the first tick is at 600. Other controls keep
        // next_tick 0, and advance() skips them.
        if (c.kind == ControlKind::Timer && effective_interval(c.interval) > 0)
            s.next_tick = now_ + effective_interval(c.interval);
        w.controls.push_back(std::move(s));
    }
    windows_.emplace(window, std::move(w));
    ++creations_[window];
    // The handler is dispatched after the state is in windows_, so it can already read and write
    // the window's controls.
    dispatch(def.on_created);

    // A modal window holds its loader until it is gone: the events that arrive
    // meanwhile are handled in a nested loop.
    if (modal) {
        const std::uint64_t generation = windows_.at(window).generation;
        auto alive = [&] {
            const auto it = windows_.find(window);
            return it != windows_.end() && it->second.generation == generation;
        };
        // Posted actions run until this instance is gone or the script is empty. In the latter
        // case load_window returns with the modal window still open.
        while (alive() && !script_.empty()) {
            auto action = std::move(script_.front());
            script_.pop_front();
            action();
        }
    }
}

void HeadlessToolkit::destroy_window(const std::string& window)
{
    // Returns quietly when the window is not open, so destroying a window twice is harmless.
    if (!windows_.erase(window)) return;
    log("destroy " + window);
    // Focus is only dropped here; no other window receives it.
    if (focus_ == window) focus_.clear();
    // Windows loaded with this one as their parent go with it.
    std::vector<std::string> children;
    // Children are collected first because each recursive destroy erases from windows_ and would
    // break this iteration. Grandchildren go in the nested calls.
    for (const auto& [name, w] : windows_)
        if (w.parent == window) children.push_back(name);
    for (const auto& child : children) destroy_window(child);
}

bool HeadlessToolkit::window_exists(const std::string& window) const { return windows_.count(window) != 0; }

void HeadlessToolkit::move_window(const std::string& window, std::optional<int> left, std::optional<int> top,
                                  std::optional<int> width, std::optional<int> height)
{
    // Throws ToolkitError when the window is not open. Each coordinate left unset keeps its
    // current value.
    WindowState& w = open_window(window);
    log("move " + window);
    if (left) w.rect.left = *left;
    if (top) w.rect.top = *top;
    if (width) w.rect.width = *width;
    if (height) w.rect.height = *height;
}

void HeadlessToolkit::set_focus(const std::string& window)
{
    open_window(window);
    log("focus " + window);
    focus_ = window;
}

// The style is ignored and every box counts as confirmed before the call returns.
void HeadlessToolkit::message_box(const std::string& text, int /*style*/, const std::string& title)
{
    log("message_box " + title + "|" + text);
    message_boxes_.push_back({text, title});  // confirmed at once
}

Value HeadlessToolkit::read_property(const std::string& window, const std::string& control, Prop prop) const
{
    const WindowState& w = open_window(window);
    log("read " + property_path(window, control, prop));
    // An empty control name addresses the window itself. Visible comes back as 1 or 0.
    if (control.empty()) {
        require_readable(*w.def, nullptr, prop);
        switch (prop) {
        case Prop::Left: return w.rect.left;
        case Prop::Top: return w.rect.top;
        case Prop::Width: return w.rect.width;
        case Prop::Height: return w.rect.height;
        case Prop::Visible: return w.visible ? 1 : 0;
        case Prop::MusicMode: return w.music_mode;
        default: break;
        }
    } else {
        const ControlState* c = find_control(w, control);
        if (!c) throw ToolkitError("no control " + window + "." + control);
        require_readable(*w.def, c->def, prop);
        switch (prop) {
        case Prop::Left: return c->rect.left;
        case Prop::Top: return c->rect.top;
        case Prop::Width: return c->rect.width;
        case Prop::Height: return c->rect.height;
        case Prop::Visible: return c->visible ? 1 : 0;
        case Prop::Interval: return c->interval;
        case Prop::Text: return c->text;
        case Prop::SelectedIndex: return c->selected_index;
        case Prop::Url: return c->url;
        default: break;
        }
    }
    // A property that passes the readability check but has no case above still throws.
    throw ToolkitError("no property " + property_path(window, control, prop));
}

void HeadlessToolkit::write_property(const std::string& window, const std::string& control, Prop prop,
                                     const Value& value)
{
    WindowState& w = open_window(window);
    log("write " + property_path(window, control, prop) + "=" + value_text(value));
    if (control.empty()) {
        // Every window property handled here is an int. Width and Height fall through to the
        // throw, so a window's size changes only through move_window.
        require_writable(*w.def, nullptr, prop, value);
        const int v = std::get<int>(value);
        switch (prop) {
        case Prop::Left: w.rect.left = v; return;
        case Prop::Top: w.rect.top = v; return;
        case Prop::Visible: w.visible = v != 0; return;
        case Prop::MusicMode: w.music_mode = v; return;
        default: break;
        }
    } else {
        // this-> is needed because the parameter named control hides the member function.
        ControlState& c = this->control(w, window, control);
        require_writable(*w.def, c.def, prop, value);
        switch (prop) {
        case Prop::Left: c.rect.left = std::get<int>(value); return;
        case Prop::Top: c.rect.top = std::get<int>(value); return;
        case Prop::Visible: c.visible = std::get<int>(value) != 0; return;
        case Prop::Interval:
            c.interval = std::get<int>(value);
            // With now_ = 1000 and a new interval of 250, the next tick is at 1250 whatever was
            // due before. Non-timer controls also get next_tick, and advance() ignores it.
            c.next_tick = now_ + effective_interval(c.interval);  // a new interval restarts the count
            return;
        case Prop::Text: c.text = std::get<std::string>(value); return;
        case Prop::Url:
            c.url = std::get<std::string>(value);
            // Every Url write is recorded, repeats included.
            player_urls_.push_back(c.url);
            return;
        default: break;
        }
    }
    throw ToolkitError("property cannot be written: " + property_path(window, control, prop));
}

void HeadlessToolkit::open_url(const std::string& link)
{
    log("open_url " + link);
    opened_urls_.push_back(link);
}

void HeadlessToolkit::run_in_background(BackgroundWork work, std::function<void()> done)
{
    log("background");
    // Ordered by due time; jobs due at the same time keep the order of the calls.
    const std::int64_t due = now_ + background_delay_;
    // upper_bound finds the first job due strictly later, so a new job goes after jobs with the
    // same due time. With jobs due at 5, 5 and 7, a new job due at 5 lands between the second 5
    // and the 7.
    const auto at = std::upper_bound(jobs_.begin(), jobs_.end(), due,
                                     [](std::int64_t d, const BackgroundJob& job) { return d < job.due; });
    jobs_.insert(at, {due, std::move(work), std::move(done)});
}

void HeadlessToolkit::run(const std::string& first_window)
{
    // Reset so that each run reports its own outcome.
    loop_ended_ = false;
    load_window(first_window);
    // Only the first window ends the loop; other windows may still be open when it does.
    while (window_exists(first_window)) {
        if (script_.empty()) return;  // the real loop would wait for the next event here
        auto action = std::move(script_.front());
        script_.pop_front();
        action();
    }
    loop_ended_ = true;
}

void HeadlessToolkit::advance(std::int64_t ms)
{
    // The target is fixed once, though handlers run below may post more work or change timers.
    const std::int64_t target = now_ + ms;
    for (;;) {
        // The earliest tick that falls due; ties in window and definition order.
        std::int64_t due = std::numeric_limits<std::int64_t>::max();
        std::string due_window;
        size_t due_index = 0;
        for (const auto& [name, w] : windows_) {
            for (size_t i = 0; i < w.controls.size(); ++i) {
                const ControlState& c = w.controls[i];
                if (c.def->kind != ControlKind::Timer || effective_interval(c.interval) == 0) continue;
                if (c.next_tick < due) {
                    due = c.next_tick;
                    due_window = name;
                    due_index = i;
                }
            }
        }
        // Background work that falls due first finishes first.
        if (!jobs_.empty() && jobs_.front().due <= target && jobs_.front().due <= due) {
            BackgroundJob job = std::move(jobs_.front());
            jobs_.pop_front();
            now_ = job.due;
            // A default-constructed stop_token can never be stop-requested. done runs right after
            // the work, on the same thread.
            job.work(std::stop_token{});
            if (job.done) job.done();
            continue;
        }
        if (due > target) break;
        now_ = due;
        // next_tick is set before the dispatch, so a handler that writes Interval keeps its own
        // restart. Because each pass fires one tick, an interval of 100 advanced from 0 by 350
        // fires at 100, 200 and 300.
        ControlState& timer = windows_.at(due_window).controls[due_index];
        timer.next_tick = now_ + effective_interval(timer.interval);
        dispatch(timer.def->on_tick);
    }
    // The clock ends exactly at the target even when nothing fired.
    now_ = target;
}

void HeadlessToolkit::set_screen_size(int width, int height)
{
    screen_width_ = width;
    screen_height_ = height;
}

bool HeadlessToolkit::accepts_input(const std::string& window) const
{
    const auto it = windows_.find(window);
    if (it == windows_.end() || !it->second.visible) return false;
    // While a modal window is open, only it and the windows loaded after it take input.
    for (const auto& [name, w] : windows_)
        if (w.modal && w.z > it->second.z) return false;
    return true;
}

const HeadlessToolkit::ControlState* HeadlessToolkit::reachable(const std::string& window,
                                                                const std::string& control) const
{
    // Blocked windows and hidden controls give nullptr, while an unknown control name throws.
    if (!accepts_input(window)) return nullptr;
    const WindowState& w = windows_.at(window);
    const ControlState* c = find_control(w, control);
    if (!c) throw ToolkitError("no control " + window + "." + control);
    if (!c->visible) return nullptr;
    // Only the immediate parent's visibility is checked, and the parent named in the definition
    // must exist.
    if (!c->def->parent.empty() && !find_control(w, c->def->parent)->visible) return nullptr;
    return c;
}

bool HeadlessToolkit::click(const std::string& window, const std::string& control)
{
    const ControlState* c = reachable(window, control);
    // A reachable control without a click handler also gives false.
    if (!c || c->def->on_click.empty()) return false;
    dispatch(c->def->on_click);
    return true;
}

bool HeadlessToolkit::choose_item(const std::string& window, const std::string& list, int index)
{
    const ControlState* c = reachable(window, list);
    // A non-list gives false, but an index out of range throws. The check comes after reachable,
    // so a hidden list never throws for its index.
    if (!c || c->def->kind != ControlKind::List) return false;
    if (index < 0 || index >= static_cast<int>(c->def->items.size()))
        throw ToolkitError(window + "." + list + " has no item " + std::to_string(index));
    // The control is looked up again because reachable returns a const pointer.
    find_control(windows_.at(window), list)->selected_index = index;
    dispatch(c->def->on_item_chosen);
    return true;
}

bool HeadlessToolkit::choose_menu(const std::string& window, const std::string& item)
{
    // Menus have no visibility, so only blocking by a modal window gives false. An unknown item
    // throws.
    if (!accepts_input(window)) return false;
    for (const MenuDef& m : windows_.at(window).def->menus) {
        if (m.item == item) {
            dispatch(m.handler);
            return true;
        }
    }
    throw ToolkitError(window + " has no menu item " + item);
}

bool HeadlessToolkit::move_pointer_over(const std::string& window, const std::string& label)
{
    const ControlState* c = reachable(window, label);
    if (!c || c->def->on_pointer_move.empty()) return false;
    dispatch(c->def->on_pointer_move);
    return true;
}

bool HeadlessToolkit::press_left_on(const std::string& window, const std::string& label)
{
    const ControlState* c = reachable(window, label);
    if (!c || c->def->on_left_press.empty()) return false;
    dispatch(c->def->on_left_press);
    return true;
}

Rect HeadlessToolkit::absolute_rect(const WindowState& w, const ControlState& c) const
{
    // Offsets by the immediate parent only: a child at (5, 5) in a parent at (100, 40) lies at
    // (105, 45).
    Rect r = c.rect;
    if (!c.def->parent.empty()) {
        const ControlState* p = find_control(w, c.def->parent);
        r.left += p->rect.left;
        r.top += p->rect.top;
    }
    return r;
}

std::string HeadlessToolkit::control_at(const std::string& window, int x, int y) const
{
    const WindowState& w = open_window(window);
    // Does not consult accepts_input, so it answers for blocked windows too. Timers,
    // pointer-transparent controls, hidden controls and children of hidden parents are skipped.
    for (const ControlState& c : w.controls) {  // uppermost first
        if (c.def->kind == ControlKind::Timer || c.def->pointer_transparent || !c.visible) continue;
        if (!c.def->parent.empty() && !find_control(w, c.def->parent)->visible) continue;
        if (absolute_rect(w, c).contains(x, y)) return c.def->name;
    }
    return {};
}

std::string HeadlessToolkit::click_at(const std::string& window, int x, int y, int item)
{
    // A blocked window hits nothing, even where a control lies under the point.
    if (!accepts_input(window)) return {};
    const std::string hit = control_at(window, x, y);
    if (hit.empty()) return hit;
    // Whether the action reached a handler is not reported. The hit name is returned anyway, and
    // other control kinds get no event.
    switch (find_control(windows_.at(window), hit)->def->kind) {
    case ControlKind::PushButton: click(window, hit); break;
    case ControlKind::List: choose_item(window, hit, item); break;
    case ControlKind::Label:
    case ControlKind::TransparentLabel: press_left_on(window, hit); break;
    default: break;
    }
    return hit;
}

void HeadlessToolkit::set_selected_index(const std::string& window, const std::string& list, int index)
{
    ControlState& c = control(open_window(window), window, list);
    if (c.def->kind != ControlKind::List) throw ToolkitError(window + "." + list + " is no list");
    // The index is not range-checked, so -1 or any other value is stored as given.
    c.selected_index = index;
}

void HeadlessToolkit::raise_item_chosen(const std::string& window, const std::string& list)
{
    ControlState& c = control(open_window(window), window, list);
    if (c.def->kind != ControlKind::List) throw ToolkitError(window + "." + list + " is no list");
    // Bypasses modal blocking and visibility, unlike choose_item.
    dispatch(c.def->on_item_chosen);
}

// Window state and the creation counts are kept.
void HeadlessToolkit::clear_records()
{
    opened_urls_.clear();
    message_boxes_.clear();
    player_urls_.clear();
    calls_.clear();
}

int HeadlessToolkit::creations(const std::string& window) const
{
    const auto it = creations_.find(window);
    return it == creations_.end() ? 0 : it->second;
}

std::vector<std::string> HeadlessToolkit::window_order() const
{
    std::vector<std::pair<std::uint64_t, std::string>> order;
    for (const auto& [name, w] : windows_) order.emplace_back(w.z, name);
    // Each load takes a fresh z from next_z_, so z values are distinct and names never decide the
    // order.
    std::sort(order.begin(), order.end());
    std::vector<std::string> out;
    for (auto& [z, name] : order) out.push_back(name);
    return out;
}

HeadlessToolkit::WindowState& HeadlessToolkit::open_window(const std::string& window)
{
    const auto it = windows_.find(window);
    if (it == windows_.end()) throw ToolkitError("window not open: " + window);
    return it->second;
}

const HeadlessToolkit::WindowState& HeadlessToolkit::open_window(const std::string& window) const
{
    // The non-const overload only looks up, so casting away const to share it changes nothing.
    return const_cast<HeadlessToolkit*>(this)->open_window(window);
}

// Unlike find_control, a missing control throws here.
HeadlessToolkit::ControlState& HeadlessToolkit::control(WindowState& w, const std::string& window,
                                                        const std::string& control)
{
    ControlState* c = find_control(w, control);
    if (!c) throw ToolkitError("no control " + window + "." + control);
    return *c;
}

HeadlessToolkit::ControlState* HeadlessToolkit::find_control(WindowState& w, const std::string& control)
{
    for (ControlState& c : w.controls)
        if (c.def->name == control) return &c;
    return nullptr;
}

const HeadlessToolkit::ControlState* HeadlessToolkit::find_control(const WindowState& w, const std::string& control)
{
    return find_control(const_cast<WindowState&>(w), control);
}

void HeadlessToolkit::dispatch(const std::string& handler) { handlers_.call(handler); }

}  // namespace kelvaro::ui
