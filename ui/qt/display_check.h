// Whether an X11 display can be reached, asked before Qt starts: without one,
// Qt would abort the process with advice that does not help.
#pragma once

#include <optional>
#include <string>

namespace kelvaro::ui {

// A one-line explanation when no X11 display can be opened, or the one named
// does not answer within a few seconds; nullopt when one can.
std::optional<std::string> x11_display_problem();

}  // namespace kelvaro::ui
