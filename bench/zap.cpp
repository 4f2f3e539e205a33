/*
 * Drives one zap through the Qt toolkit. open_and_wait_first_frame stamps the moment of choice,
 * loads the playback window, writes the address into its player and runs a local event loop until
 * the player reports its first frame, reports failure, or the timeout elapses. close_player
 * destroys the window again, and run_for spins the event loop for a fixed time so that queued work
 * can proceed between zaps. Every failure goes through fail, which ends the process.
 */
#include "bench/zap.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "playback/player_window.h"
#include "ui/player/mpv_player.h"
#include "ui/toolkit/names.h"

namespace kelvaro::bench {

namespace {

constexpr int kFirstFrameTimeoutMs = 20000;

}  // namespace

void fail(const std::string& what)
{
    std::cerr << QCoreApplication::applicationName().toStdString() << ": " << what << '\n';
    std::exit(1);
}

Zap open_and_wait_first_frame(ui::QtToolkit& tk, const std::string& url)
{
    // The monotonic clock, as in every process of the benchmark.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point chosen = Clock::now();
    tk.load_window(ui::kPlayerWindow);
    ui::MpvPlayer* player = tk.player(ui::kPlayerWindow, playback::kPlayerControl);
    if (!player) fail("the playback window has no player");

    QEventLoop loop;
    std::optional<Clock::time_point> shown;
    bool failed = false;
    QObject::connect(player, &ui::MpvPlayer::firstFrame, &loop, [&] {
        shown = Clock::now();
        loop.quit();
    });
    QObject::connect(player, &ui::MpvPlayer::failed, &loop, [&] {
        failed = true;
        loop.quit();
    });
    QTimer::singleShot(kFirstFrameTimeoutMs, &loop, &QEventLoop::quit);
    tk.write(ui::kPlayerWindow, playback::kPlayerControl, ui::Prop::Url, url);
    // Both signals are connected before the write, and the write may already have emitted one of
    // them, so the loop only runs while neither has fired.
    if (!shown && !failed) loop.exec();

    if (failed) fail(url + " could not be played");
    if (!shown) fail("no first frame of " + url + " within " + std::to_string(kFirstFrameTimeoutMs / 1000) + " s");
    return {std::chrono::duration_cast<std::chrono::microseconds>(chosen.time_since_epoch()).count(),
            std::chrono::duration<double, std::milli>(*shown - chosen).count()};
}

void close_player(ui::QtToolkit& tk) { tk.destroy_window(ui::kPlayerWindow); }

void run_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace kelvaro::bench
