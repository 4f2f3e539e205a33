/*
 * SIGINT and SIGTERM handlers write one byte into a socket pair; a QSocketNotifier on its other
 * end wakes the GUI thread, which drains the bytes and calls end.
 */
#include "ui/qt/termination_signals.h"

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace kelvaro::ui {

namespace {

int signal_pipe[2] = {-1, -1};

extern "C" void on_termination_signal(int /*signal*/)
{
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &byte, 1);
}

}  // namespace

void end_on_termination_signals(std::function<void()> end)
{
    // If the socket pair cannot be made, no handler is installed and both signals keep their
    // default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) != 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [end = std::move(end)] {
        char bytes[16];
        // The non-blocking reads empty the socket, so signals already queued lead to one call of
        // end.
        while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
        }
        end();
    });
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace kelvaro::ui
