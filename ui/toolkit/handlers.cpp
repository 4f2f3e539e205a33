/*
 * Keeps handler functions by name and window definitions by window name, each in an ordered map
 * that rejects a second entry for a key with ToolkitError. check_bindings cross-checks the two and
 * collects problems as text lines instead of throwing. It flags handler names that definitions
 * bind but the registry lacks, and registered handlers no definition binds. It also flags control
 * names repeated within one window and controls whose parent is not a group box of the same
 * window.
 */
#include "ui/toolkit/handlers.h"

#include <set>

#include "ui/toolkit/toolkit.h"

namespace kelvaro::ui {

void HandlerRegistry::add(const std::string& name, Handler fn)
{
    if (name.empty() || !fn) throw ToolkitError("handler without a name or a body");
    // emplace leaves an existing entry in place and reports false, so the first registration is
    // kept and the second throws.
    if (!handlers_.emplace(name, std::move(fn)).second) throw ToolkitError("handler registered twice: " + name);
}

void HandlerRegistry::call(const std::string& name) const
{
    // Callers can route every event here unconditionally, since an unbound event carries an empty
    // name.
    if (name.empty()) return;
    const auto it = handlers_.find(name);
    if (it == handlers_.end()) throw ToolkitError("unknown handler: " + name);
    it->second();
}

std::vector<std::string> HandlerRegistry::names() const
{
    std::vector<std::string> out;
    // The map is ordered, so names come back sorted.
    for (const auto& [name, fn] : handlers_) out.push_back(name);
    return out;
}

void Definitions::add(WindowDef def)
{
    // The name is copied first because def is moved into the map and the error message still needs
    // it.
    const std::string name = def.name;
    if (!defs_.emplace(name, std::move(def)).second) throw ToolkitError("window defined twice: " + name);
}

const WindowDef* Definitions::find(const std::string& window) const
{
    const auto it = defs_.find(window);
    return it == defs_.end() ? nullptr : &it->second;
}

const WindowDef& Definitions::get(const std::string& window) const
{
    if (const WindowDef* d = find(window)) return *d;
    throw ToolkitError("unknown window: " + window);
}

std::vector<std::string> check_bindings(const Definitions& defs, const HandlerRegistry& handlers)
{
    std::vector<std::string> problems;
    std::set<std::string> bound;
    // Every non-empty handler name is recorded as bound even when unknown, so an unknown name
    // yields only the "unknown handler" problem.
    auto need = [&](const std::string& where, const std::string& handler) {
        if (handler.empty()) return;
        bound.insert(handler);
        if (!handlers.contains(handler)) problems.push_back(where + " names unknown handler " + handler);
    };
    for (const auto& [wname, w] : defs.all()) {
        need(wname + " created", w.on_created);
        need(wname + " close box", w.on_close_box);
        for (const auto& m : w.menus) need(wname + " menu " + m.item, m.handler);
        // The set is per window, so two windows may both have a control called "ok".
        std::set<std::string> names;
        for (const auto& c : w.controls) {
            const std::string where = wname + "." + c.name;
            if (!names.insert(c.name).second) problems.push_back(where + " is defined twice");
            if (!c.parent.empty()) {
                // WindowDef::find scans all controls, so a group box listed after the controls it
                // holds still counts as their parent.
                const ControlDef* p = w.find(c.parent);
                if (!p || p->kind != ControlKind::GroupBox) problems.push_back(where + " lies in unknown group box " + c.parent);
            }
            need(where + " clicked", c.on_click);
            need(where + " item chosen", c.on_item_chosen);
            need(where + " tick", c.on_tick);
            need(where + " pointer moved", c.on_pointer_move);
            need(where + " left button", c.on_left_press);
        }
    }
    // Registered handlers that nothing names are problems too, so the empty result means an exact
    // match both ways.
    for (const auto& name : handlers.names())
        if (!bound.count(name)) problems.push_back("handler " + name + " is bound to no event");
    return problems;
}

}  // namespace kelvaro::ui
