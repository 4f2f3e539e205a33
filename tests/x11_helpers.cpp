#include "x11_helpers.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QWidget>

namespace kelvaro::test {

bool wait_until(const std::function<bool()>& pred, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void settle(int ms)
{
    wait_until([] { return false; }, ms);
}

bool xdotool(const QStringList& args)
{
    QProcess p;
    // xdotool reads the text it types in the locale's character set, and a
    // fresh system sets no locale: it would stop at the first non-ASCII
    // character. C.UTF-8 is there on every Debian system.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("xdotool", args);
    // Keep the GUI answering while xdotool waits for the pointer to arrive.
    const bool ended = wait_until([&] { return p.state() == QProcess::NotRunning; }, 10000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    std::string failure;
    if (!ended)
        failure = "still running after 10 s";
    else if (p.error() == QProcess::FailedToStart)
        failure = "could not be started";
    else if (p.exitStatus() == QProcess::CrashExit)
        failure = "crashed";
    else if (p.exitCode() != 0)
        failure = "exit code " + std::to_string(p.exitCode());
    if (failure.empty()) return true;
    ADD_FAILURE() << "xdotool " << args.join(' ').toStdString() << ": " << failure << "; it printed:\n"
                  << QString::fromLocal8Bit(p.readAll()).toStdString();
    return false;
}

void move_to(QPoint global)
{
    // --sync waits for a motion, which never comes when the pointer is already there.
    if (QCursor::pos() == global) return;
    xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

void click_at(QPoint global)
{
    move_to(global);
    xdotool({"click", "1"});
    settle(150);
}

QPoint centre_of(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

int distinct_colours(QWidget* w)
{
    const QPoint g = w->mapToGlobal(QPoint(0, 0));
    const QImage img = QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), w->width(), w->height()).toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4) colours.insert(img.pixel(x, y));
    return static_cast<int>(colours.size());
}

Heartbeat::Heartbeat()
{
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { worst_ = std::max(worst_, clock_.restart()); });
    clock_.start();
    timer_.start(10);
}

}  // namespace kelvaro::test
