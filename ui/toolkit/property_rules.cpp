/*
 * Answers, for a window or one of its controls, whether it has a property, of which type, and
 * whether it may be written. property_rule picks window_rule or control_rule by whether control is
 * null, and the require_ functions turn a missing or read-only rule into ToolkitError naming the
 * property's path.
 */
#include "ui/toolkit/property_rules.h"

namespace kelvaro::ui {

namespace {

constexpr PropertyRule kReadInt{ValueType::Integer, false};
constexpr PropertyRule kWriteInt{ValueType::Integer, true};
constexpr PropertyRule kWriteText{ValueType::Text, true};

std::optional<PropertyRule> window_rule(const WindowDef& window, Prop prop)
{
    switch (prop) {
    case Prop::Left:
    case Prop::Top:
    case Prop::Visible: return kWriteInt;
    // A window's size changes only through move_window.
    case Prop::Width:
    case Prop::Height: return kReadInt;
    case Prop::MusicMode:
        // Only a window with a music asset has MusicMode; for others reading or writing it throws.
        if (!window.music.empty()) return kWriteInt;
        return std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<PropertyRule> control_rule(const ControlDef& control, Prop prop)
{
    // A timer is not drawn: it has its interval and nothing else.
    if (control.kind == ControlKind::Timer) {
        if (prop == Prop::Interval) return kWriteInt;
        return std::nullopt;
    }
    switch (prop) {
    case Prop::Left:
    case Prop::Top:
    case Prop::Visible: return kWriteInt;
    case Prop::Width:
    // Control sizes are read-only as well.
    case Prop::Height: return kReadInt;
    case Prop::Text:
        // Other kinds carry text in their definition but expose no Text property.
        if (control.kind == ControlKind::EditBox) return kWriteText;
        return std::nullopt;
    case Prop::SelectedIndex:
        if (control.kind == ControlKind::List) return kReadInt;
        return std::nullopt;
    case Prop::Url:
        if (control.kind == ControlKind::Player) return kWriteText;
        return std::nullopt;
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<PropertyRule> property_rule(const WindowDef& window, const ControlDef* control, Prop prop)
{
    return control ? control_rule(*control, prop) : window_rule(window, prop);
}

std::string property_path(const std::string& window, const std::string& control, Prop prop)
{
    // For the window itself the control part is empty, giving e.g. "SplashWindow..left".
    return window + "." + control + "." + std::string(prop_name(prop));
}

void require_readable(const WindowDef& window, const ControlDef* control, Prop prop)
{
    if (!property_rule(window, control, prop))
        throw ToolkitError("no property " + property_path(window.name, control ? control->name : "", prop));
}

void require_writable(const WindowDef& window, const ControlDef* control, Prop prop, const Value& value)
{
    const std::string where = property_path(window.name, control ? control->name : "", prop);
    const auto rule = property_rule(window, control, prop);
    // A property that exists but is read-only fails here too, with the same message as a missing
    // one.
    if (!rule || !rule->writable) throw ToolkitError("property cannot be written: " + where);
    const bool is_int = std::holds_alternative<int>(value);
    // Writing the text "5" to Left fails: the value holds no int while the rule wants Integer, so
    // it throws "... is an integer".
    if (is_int != (rule->type == ValueType::Integer))
        throw ToolkitError(where + (rule->type == ValueType::Integer ? " is an integer" : " is a text"));
}

}  // namespace kelvaro::ui
