// Helpers for tests on a real X server: waiting while the GUI runs, real
// pointer and key events through the X server (xdotool), and reading the screen.
#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QPoint>
#include <QStringList>
#include <QTimer>

class QWidget;

namespace kelvaro::test {

// Runs the GUI until `pred` holds or `timeout_ms` has passed; whether it holds.
bool wait_until(const std::function<bool()>& pred, int timeout_ms);
// Runs the GUI for `ms` milliseconds.
void settle(int ms);

// xdotool with the given arguments, the GUI answering meanwhile. A failure
// (an exit code, a crash, 10 s without ending) fails the test with what xdotool
// printed, and gives false.
bool xdotool(const QStringList& args);
void move_to(QPoint global);
void click_at(QPoint global);
QPoint centre_of(QWidget* w);

// How many distinct colours the screen shows in a widget's area.
int distinct_colours(QWidget* w);

// Measures the longest gap between two 10 ms ticks of the GUI thread.
class Heartbeat {
public:
    Heartbeat();
    qint64 worst_gap_ms() const { return worst_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 worst_ = 0;
};

}  // namespace kelvaro::test
