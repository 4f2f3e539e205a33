/*
 * Moves a scrolling line one pixel to the left on each call and puts it back at the restart
 * window's width once its right edge reaches the left edge. A line is stopped by setting its
 * timer's interval to zero.
 */
#include "playback/marquee.h"

#include <cmath>

#include "ui/toolkit/names.h"

namespace kelvaro::playback {

using ui::Prop;

namespace {

constexpr double kTolerance = 0.0000001;

}  // namespace

void scroll_marquee(ui::Toolkit& tk, const std::string& line_window, const std::string& line,
                    const std::string& restart_window)
{
    if (!tk.window_exists(line_window) || !tk.window_exists(restart_window)) return;
    const double left = tk.read_int(line_window, line, Prop::Left);
    // The left edge is read as an int, so trunc(left - 1) is exact: 5 becomes 4, and -3 becomes
    // -4.
    tk.write(line_window, line, Prop::Left, static_cast<int>(std::trunc(left - 1.0)));
    const double width = tk.read_int(line_window, line, Prop::Width);
    // Both values are whole numbers. With a width of 1464, the restart happens on the step that
    // brings left to -1464.
    const double moved = tk.read_int(line_window, line, Prop::Left);
    // Equality within the tolerance, not "reached or passed": a line already
    // beyond that point would never restart.
    if (std::fabs(moved + width) <= kTolerance)
        tk.write(line_window, line, Prop::Left, tk.read_int(restart_window, ui::kTheWindow, Prop::Width));
}

void stop_marquee(ui::Toolkit& tk, const std::string& window, const std::string& timer)
{
    tk.write(window, timer, Prop::Interval, 0);
}

}  // namespace kelvaro::playback
