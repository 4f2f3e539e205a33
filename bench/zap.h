// One zap through the real program, as a user makes it: choosing a channel
// opens the playback window and writes the stream address into its player (as
// the channel window's handler does); leaving it closes the window (as the exit
// button's close_player does).
#pragma once

#include <cstdint>
#include <string>

#include "ui/qt/qt_toolkit.h"

namespace kelvaro::bench {

// Ends the benchmark: `what` on standard error, exit code 1.
[[noreturn]] void fail(const std::string& what);

struct Zap {
    // When the channel was chosen: CLOCK_MONOTONIC, in microseconds, for
    // comparison with when another process saw the picture on the screen.
    std::int64_t chosen_us = 0;
    // From then to the player's firstFrame(): libmpv's playback restart, which
    // comes before the picture is on the screen.
    double first_frame_ms = 0.0;
};

// Opens the playback window, writes `url` and waits for the player's first
// frame. Fails when the stream fails or shows nothing within 20 s.
Zap open_and_wait_first_frame(ui::QtToolkit& tk, const std::string& url);

// Closes the playback window as its exit button does.
void close_player(ui::QtToolkit& tk);

// Lets the event loop run for `ms` milliseconds.
void run_for(int ms);

}  // namespace kelvaro::bench
