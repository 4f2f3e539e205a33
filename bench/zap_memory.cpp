// Resident memory over a long zapping session in the real program: the
// playback window is opened, given the stream address, shows its first frame
// and is closed again, as the user does from the channel window, OPENINGS times.
//
//   bench_zap_memory URL OPENINGS
//
// Prints "openings=N vmrss_kb=…" before the first opening, after every 100th
// and after the last. Exits 1 when a zap fails.
#include <clocale>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>

#include "bench/zap.h"
#include "startup/program.h"
#include "ui/qt/qt_platform.h"
#include "ui/mail/curl_mail_client.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/settings/settings.h"

namespace {

namespace bench = kelvaro::bench;

constexpr int kReportEvery = 100;
// Between closing the window and choosing the next channel a user takes at
// least this long; the closed player shuts down meanwhile.
constexpr int kPauseMs = 100;

// The process's resident set in kB, as the kernel counts it.
long vmrss_kb()
{
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    bench::fail("/proc/self/status has no VmRSS");
}

void report(int openings)
{
    std::printf("openings=%d vmrss_kb=%ld\n", openings, vmrss_kb());
    std::fflush(stdout);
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
    bool ok = false;
    const int openings = args.size() == 3 ? args[2].toInt(&ok) : 0;
    if (!ok || openings < 1) bench::fail("usage: bench_zap_memory URL OPENINGS");
    const std::string url = args[1].toStdString();

    const kelvaro::startup::Program program(kelvaro::ui::Settings{}, std::make_unique<kelvaro::ui::CurlMailClient>(),
                                            kelvaro::ui::make_qt_toolkit);
    auto& tk = program.toolkit_as<kelvaro::ui::QtToolkit>();

    report(0);
    for (int n = 1; n <= openings; ++n) {
        bench::open_and_wait_first_frame(tk, url);
        bench::close_player(tk);
        bench::run_for(kPauseMs);
        if (n % kReportEvery == 0 || n == openings) report(n);
    }
    return 0;
}
