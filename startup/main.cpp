// The program: Qt windows over the program's definitions and handlers.
#include <clocale>
#include <cstdlib>
#include <iostream>

#include <QApplication>

#include "catalogue/catalogue.h"
#include "startup/program.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/settings.h"

int main(int argc, char* argv[])
{
    // The embedded player draws into X11 windows: on a Wayland desktop run under XWayland.
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);

    QApplication app(argc, argv);
    // libmpv reads and writes numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");

    kelvaro::startup::Program program(kelvaro::ui::load_settings(kelvaro::ui::settings_folder(), std::cerr,
                                                                 kelvaro::catalogue::category_entry_count));
    kelvaro::ui::QtToolkit tk(program.definitions(), program.handlers());
    try {
        program.bind(tk);
    } catch (const kelvaro::ui::ToolkitError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return program.program_entry(tk);
}
