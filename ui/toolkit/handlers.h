// Handler names bound to functions. Window definitions name their handlers;
// the registry supplies them. `check_bindings` runs at start-up: a definition
// that names an unknown handler, or a handler that no definition binds, is a
// programming error.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/toolkit/window_def.h"

namespace kelvaro::ui {

using Handler = std::function<void()>;

class HandlerRegistry {
public:
    void add(const std::string& name, Handler fn);
    bool contains(const std::string& name) const { return handlers_.count(name) != 0; }
    // Runs the named handler; an empty name is an unbound event and does nothing.
    void call(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Handler> handlers_;
};

// Every window definition the program has, by window name.
class Definitions {
public:
    void add(WindowDef def);
    const WindowDef& get(const std::string& window) const;
    const WindowDef* find(const std::string& window) const;
    const std::map<std::string, WindowDef>& all() const { return defs_; }

private:
    std::map<std::string, WindowDef> defs_;
};

// Problems found between definitions and registry; empty when all is bound.
std::vector<std::string> check_bindings(const Definitions& defs, const HandlerRegistry& handlers);

}  // namespace kelvaro::ui
