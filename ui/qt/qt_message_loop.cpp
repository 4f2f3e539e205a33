// The message loop: every handler runs through one dispatcher that counts how
// deeply handlers are nested, and the loop ends only once the first window is
// gone and the outermost handler has returned. Modal windows hold their loader
// in a loop of their own; background work comes back as an event of the loop.
#include <QApplication>
#include <QEventLoop>

#include "ui/qt/qt_toolkit.h"

namespace kelvaro::ui {

void QtToolkit::run(const std::string& first_window)
{
    first_window_ = first_window;
    first_window_destroyed_ = false;
    // The first window is what the user waits for when the program starts: it
    // is shown at once, and its created handler runs once it has been drawn,
    // so that what the handler prepares out of sight does not hold it back.
    OpenWindow& w = *open_new_window(first_window, std::nullopt, false);
    show_loaded(w);
    QObject::connect(w.client, &ClientArea::firstPainted, w.receiver.get(),
                     [this, &created = w.def->on_created] { dispatch(created); });
    if (ending_) return;
    running_ = true;
    QApplication::exec();
    running_ = false;
}

void QtToolkit::end()
{
    ending_ = true;
    // exit() rather than quit(): quit() would first ask every window to close.
    // It ends the nested loops of modal windows and message boxes as well.
    QApplication::exit(0);
}

void QtToolkit::wait_while_modal(OpenWindow& w)
{
    if (ending_) return;
    QEventLoop loop;
    w.modal_loop = &loop;
    const std::string name = w.def->name;
    OpenWindow* const held = &w;
    loop.exec();  // until destroy_window() or the end of the program
    // The loop is gone: a window that outlives it must not keep pointing at it.
    if (const auto it = windows_.find(name); it != windows_.end() && it->second.get() == held)
        held->modal_loop = nullptr;
}

void QtToolkit::run_in_background(BackgroundWork work, std::function<void()> done)
{
    background_.run(std::move(work), std::move(done), [this](const std::function<void()>& call) { dispatch_call(call); });
}

void QtToolkit::dispatch(const std::string& handler)
{
    if (handler.empty()) return;
    dispatch_call([&] { handlers_.call(handler); });
}

void QtToolkit::dispatch_call(const std::function<void()>& call)
{
    ++depth_;
    try {
        call();
    } catch (const std::exception& e) {
        // Handlers throw only on programming errors, which leave nothing sensible to go on with.
        qFatal("handler failed: %s", e.what());
    }
    --depth_;
    quit_if_done();
}

void QtToolkit::quit_if_done()
{
    if (running_ && depth_ == 0 && first_window_destroyed_) QApplication::exit(0);
}

}  // namespace kelvaro::ui
