/*
 * Maps Prop values to their names and pulls a typed int or text out of a Value, throwing
 * ToolkitError with a window.control.property path on a type mismatch. Toolkit's read_int and
 * read_text go through the virtual read_property and then these conversions.
 */
#include "ui/toolkit/toolkit.h"

namespace kelvaro::ui {

std::string_view prop_name(Prop p)
{
    switch (p) {
    case Prop::Left: return "left";
    case Prop::Top: return "top";
    case Prop::Width: return "width";
    case Prop::Height: return "height";
    case Prop::Visible: return "visible";
    case Prop::Interval: return "interval";
    case Prop::Text: return "text";
    case Prop::SelectedIndex: return "selected_index";
    case Prop::Url: return "URL";
    case Prop::MusicMode: return "music_mode";
    }
    // Reached only for a Prop value outside the enumerators.
    return "?";
}

int as_int(const Value& v, const std::string& where)
{
    if (const int* i = std::get_if<int>(&v)) return *i;
    throw ToolkitError(where + " is an integer");
}

const std::string& as_text(const Value& v, const std::string& where)
{
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    throw ToolkitError(where + " is a text");
}

namespace {

std::string where(const std::string& window, const std::string& control, Prop prop)
{
    return window + "." + control + "." + std::string(prop_name(prop));
}

}  // namespace

int Toolkit::read_int(const std::string& window, const std::string& control, Prop prop) const
{
    return as_int(read_property(window, control, prop), where(window, control, prop));
}

std::string Toolkit::read_text(const std::string& window, const std::string& control, Prop prop) const
{
    // as_text returns a reference into the temporary Value, so the result is copied into the
    // returned string before that temporary is destroyed.
    return as_text(read_property(window, control, prop), where(window, control, prop));
}

}  // namespace kelvaro::ui
