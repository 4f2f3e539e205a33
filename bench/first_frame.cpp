// Time from handing the player window a stream address to its first frame,
// through the real program: its definitions, handlers, the Qt toolkit and the
// embedded libmpv.
//
//   bench_first_frame URL [RUNS]              RUNS cold loads (default 7)
//   bench_first_frame URL --play-seconds S    one load, then S seconds of playback
//
// Every run opens the player window afresh (a new libmpv instance), writes the
// address and waits for firstFrame(); between runs playback is stopped, the
// window destroyed and its libmpv shut down completely. Prints each run and
//   embedded_first_frame_ms median=…
// In the playing mode it prints "playing" once the first frame is shown, so that
// a caller can measure the process while it plays, and "played time_pos=…" at
// the end. Exits 1 when a load fails or times out.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "playback/player_window.h"
#include "startup/program.h"
#include "ui/mail/curl_mail_client.h"
#include "ui/toolkit/names.h"
#include "ui/player/mpv_player.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/settings/settings.h"

namespace {

constexpr const char* kWindow = kelvaro::ui::kPlayerWindow;
constexpr const char* kPlayer = kelvaro::playback::kPlayerControl;
constexpr int kLoadTimeoutMs = 20000;
constexpr int kShutdownTimeoutMs = 10000;

using kelvaro::ui::MpvPlayer;
using kelvaro::ui::Prop;
using kelvaro::ui::QtToolkit;

[[noreturn]] void fail(const std::string& what)
{
    std::cerr << "bench_first_frame: " << what << '\n';
    std::exit(1);
}

void usage()
{
    fail("usage: bench_first_frame URL [RUNS] | bench_first_frame URL --play-seconds S");
}

// Opens the player window, writes the address and waits for the first frame;
// the milliseconds from the write to firstFrame().
double load_and_wait(QtToolkit& tk, const std::string& url)
{
    tk.load_window(kWindow);
    MpvPlayer* player = tk.player(kWindow, kPlayer);
    if (!player) fail("the player window has no player control");

    QEventLoop loop;
    QElapsedTimer clock;
    std::optional<double> elapsed;
    bool failed = false;
    QObject::connect(player, &MpvPlayer::firstFrame, &loop, [&] {
        elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    QObject::connect(player, &MpvPlayer::failed, &loop, [&] {
        failed = true;
        loop.quit();
    });
    QTimer::singleShot(kLoadTimeoutMs, &loop, &QEventLoop::quit);

    clock.start();
    tk.write_property(kWindow, kPlayer, Prop::Url, url);
    if (!elapsed && !failed) loop.exec();

    if (failed) fail("the stream failed to load: " + player->last_error());
    if (!elapsed)
        fail("no first frame within " + std::to_string(kLoadTimeoutMs / 1000) + " s (playing started: " +
             (player->playing_started() ? "yes" : "no") + ", position " + std::to_string(player->time_pos()) + " s)");
    return *elapsed;
}

// Stops playback, destroys the window and waits until its libmpv has shut down.
void stop_and_close(QtToolkit& tk)
{
    tk.write_property(kWindow, kPlayer, Prop::Url, std::string());
    QPointer<QWidget> frame = tk.window_widget(kWindow);
    tk.destroy_window(kWindow);
    QElapsedTimer clock;
    clock.start();
    while (!frame.isNull()) {
        if (clock.elapsed() > kShutdownTimeoutMs) fail("the player did not shut down");
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Lets the event loop run for `ms` milliseconds.
void run_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // libmpv reads and writes numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");

    const QStringList args = QApplication::arguments();
    if (args.size() < 2) usage();
    const std::string url = args[1].toStdString();
    int runs = 7;
    int play_seconds = -1;
    if (args.size() == 3) {
        bool ok = false;
        runs = args[2].toInt(&ok);
        if (!ok || runs < 1) usage();
    } else if (args.size() == 4 && args[2] == QLatin1String("--play-seconds")) {
        bool ok = false;
        play_seconds = args[3].toInt(&ok);
        if (!ok || play_seconds < 1) usage();
    } else if (args.size() != 2) {
        usage();
    }

    const kelvaro::startup::Program program(kelvaro::ui::Settings{}, std::make_unique<kelvaro::ui::CurlMailClient>(),
                                            kelvaro::ui::make_qt_toolkit);
    QtToolkit& tk = program.toolkit_as<QtToolkit>();

    if (play_seconds > 0) {
        const double ms = load_and_wait(tk, url);
        std::printf("first frame %.1f ms\nplaying\n", ms);
        std::fflush(stdout);
        run_for(play_seconds * 1000);
        std::printf("played time_pos=%.1f\n", tk.player(kWindow, kPlayer)->time_pos());
        stop_and_close(tk);
        return 0;
    }

    std::vector<double> times;
    for (int i = 1; i <= runs; ++i) {
        const double ms = load_and_wait(tk, url);
        times.push_back(ms);
        std::printf("run %d: %.1f ms\n", i, ms);
        std::fflush(stdout);
        stop_and_close(tk);
    }
    std::printf("embedded_first_frame_ms median=%.1f\n", median(times));
    return 0;
}
