// The time a zap takes in the real program: from choosing a channel (the
// playback window opens and its player gets the address) to the player's first
// frame, through the program's definitions, handlers, Qt toolkit and libmpv.
//
//   bench_first_frame URL --zap-per-line
//       Commands on standard input, one per line: "zap" zaps, answered with
//       "chosen_us=… first_frame_ms=…" (see bench::Zap); "close" closes the
//       window again, as a user closes it before choosing the next channel.
//       The picture reaches the screen after the first frame: a caller that
//       watches the screen closes the window once it has seen it. Ends at the
//       end of the input.
//       Lets a caller alternate these zaps with runs of another player.
//   bench_first_frame URL --play-seconds S
//       One zap, then "playing" once the first frame shows, then S seconds of
//       playback with the window's notice line scrolling, so that a caller can
//       measure the process while it plays.
//
// Exits 1 when the stream fails or shows no first frame.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QSocketNotifier>

#include "bench/zap.h"
#include "playback/player_window.h"
#include "startup/program.h"
#include "ui/qt/qt_platform.h"
#include "ui/mail/curl_mail_client.h"
#include "ui/player/mpv_player.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/settings/settings.h"
#include "ui/toolkit/names.h"

namespace {

using kelvaro::ui::QtToolkit;
namespace bench = kelvaro::bench;

void print_zap(const bench::Zap& zap)
{
    std::printf("chosen_us=%lld first_frame_ms=%.1f\n", static_cast<long long>(zap.chosen_us), zap.first_frame_ms);
    std::fflush(stdout);
}

// Zaps or closes the playback window for every line that arrives on standard
// input, while the event loop runs.
int zap_per_line(QtToolkit& tk, const std::string& url)
{
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        pending.append(chunk, static_cast<std::size_t>(n));
        // A zap runs the event loop: no further input is taken meanwhile.
        input.setEnabled(false);
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (command == "zap")
                print_zap(bench::open_and_wait_first_frame(tk, url));
            else if (command == "close")
                bench::close_player(tk);
            else
                bench::fail("unknown command: " + command);
        }
        input.setEnabled(true);
    });
    return QApplication::exec();
}

int play(QtToolkit& tk, const std::string& url, int seconds)
{
    print_zap(bench::open_and_wait_first_frame(tk, url));
    std::printf("playing\n");
    std::fflush(stdout);
    const QObject watching;
    QObject::connect(tk.player(kelvaro::ui::kPlayerWindow, kelvaro::playback::kPlayerControl),
                     &kelvaro::ui::MpvPlayer::failed, &watching, [&url] { bench::fail(url + " stopped playing"); });
    bench::run_for(seconds * 1000);
    bench::close_player(tk);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    // The same Qt platform settings as the program itself.
    kelvaro::ui::choose_qt_platform();
    QApplication app(argc, argv);
    // libmpv reads and writes numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");

    const QStringList args = QApplication::arguments();
    const char* const usage = "usage: bench_first_frame URL --zap-per-line | bench_first_frame URL --play-seconds S";
    if (args.size() < 3) bench::fail(usage);
    const std::string url = args[1].toStdString();

    const kelvaro::startup::Program program(kelvaro::ui::Settings{}, std::make_unique<kelvaro::ui::CurlMailClient>(),
                                            kelvaro::ui::make_qt_toolkit);
    QtToolkit& tk = program.toolkit_as<QtToolkit>();

    if (args.size() == 3 && args[2] == QLatin1String("--zap-per-line")) return zap_per_line(tk, url);
    if (args.size() == 4 && args[2] == QLatin1String("--play-seconds")) {
        bool ok = false;
        const int seconds = args[3].toInt(&ok);
        if (ok && seconds > 0) return play(tk, url, seconds);
    }
    bench::fail(usage);
}
