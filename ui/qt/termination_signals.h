// Ctrl+C and SIGTERM end the program through its normal teardown: the signal
// handler only writes a byte into a pipe, and the GUI thread, woken by it,
// runs `end`.
#pragma once

#include <functional>

namespace kelvaro::ui {

// Call once, after the QApplication exists.
void end_on_termination_signals(std::function<void()> end);

}  // namespace kelvaro::ui
