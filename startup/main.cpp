// The program: Qt windows over the program's definitions and handlers.
#include <malloc.h>

#include <clocale>
#include <iostream>

#include <QApplication>

#include "catalogue/catalogue.h"
#include "startup/program.h"
#include "ui/mail/curl_mail_client.h"
#include "ui/qt/display_check.h"
#include "ui/qt/qt_platform.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/termination_signals.h"
#include "ui/settings/settings.h"

int main(int argc, char* argv[])
{
    using namespace kelvaro;
    // Large blocks are given back to the system when freed. Left to itself,
    // glibc raises the size from which it maps blocks separately each time one
    // such block is freed, and from then on freed pictures and video buffers
    // stay resident in the pools of the threads that used them.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ui::choose_qt_platform();
    if (const auto problem = ui::x11_display_problem()) {
        std::cerr << "kelvaro: " << *problem << '\n';
        return 1;
    }

    QApplication app(argc, argv);
    // libmpv reads and writes numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");

    try {
        startup::Program program(
            ui::load_settings(ui::settings_folder(), std::cerr, catalogue::category_entry_count),
            std::make_unique<ui::CurlMailClient>(), ui::make_qt_toolkit);
        ui::end_on_termination_signals([&program] { program.toolkit_as<ui::QtToolkit>().end(); });
        return program.program_entry();
    } catch (const ui::ToolkitError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
