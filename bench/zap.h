// One zap through the real program, as a user makes it: choosing a channel
// opens the playback window and writes the stream address into its player (as
// the channel window's handler does); leaving it closes the window (as the exit
// button's close_player does).
#pragma once

#include <string>

#include "ui/qt/qt_toolkit.h"

namespace kelvaro::bench {

// Ends the benchmark: `what` on standard error, exit code 1.
[[noreturn]] void fail(const std::string& what);

// Opens the playback window, writes `url` and waits for the player's first
// frame; the milliseconds from the opening to firstFrame(). Fails when the
// stream fails or shows nothing within 20 s.
double open_and_wait_first_frame(ui::QtToolkit& tk, const std::string& url);

// Closes the playback window as its exit button does.
void close_player(ui::QtToolkit& tk);

// Lets the event loop run for `ms` milliseconds.
void run_for(int ms);

}  // namespace kelvaro::bench
