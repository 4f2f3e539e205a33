// Which properties a window and each kind of control have, of which type, and
// which of them can be written. Both toolkits obey this one table, so a
// property that one of them accepts the other accepts too.
#pragma once

#include <optional>
#include <string>

#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window_def.h"

namespace kelvaro::ui {

enum class ValueType { Integer, Text };

struct PropertyRule {
    ValueType type = ValueType::Integer;
    bool writable = false;
};

// The rule for `prop` of a window (`control` null) or of one of its controls;
// nullopt when it has no such property.
std::optional<PropertyRule> property_rule(const WindowDef& window, const ControlDef* control, Prop prop);

// "Window.control.property", as errors name a property.
std::string property_path(const std::string& window, const std::string& control, Prop prop);

// Throw ToolkitError unless the property exists (and can be written, with a
// value of its type).
void require_readable(const WindowDef& window, const ControlDef* control, Prop prop);
void require_writable(const WindowDef& window, const ControlDef* control, Prop prop, const Value& value);

}  // namespace kelvaro::ui
