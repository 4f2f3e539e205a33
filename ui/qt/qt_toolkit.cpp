#include "ui/qt/qt_toolkit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "ui/player/libmpv.h"
#include "ui/player/mpv_player.h"
#include "ui/qt/frame_extents.h"
#include "ui/qt/qt_values.h"
#include "ui/qt/window_placement.h"

namespace kelvaro::ui {

QtToolkit::QtToolkit(const Definitions& defs, const HandlerRegistry& handlers)
    : defs_(defs),
      handlers_(handlers),
      builder_([this](const std::string& handler) { dispatch(handler); },
               [this](QWidget* parent) { return players_.acquire(parent, parent->rect()); })
{
    QFont font(kDefaultFace);
    font.setPixelSize(kDefaultPixelSize);
    QApplication::setFont(font);
    // Hidden windows keep the program running; the first window's end ends it.
    QApplication::setQuitOnLastWindowClosed(false);
}

QtToolkit::~QtToolkit()
{
    // Work still under way is asked to stop; its results are dropped.
    background_.stop_all();
    // A copy of the name: destroy_window erases the entry that holds it.
    while (!windows_.empty()) destroy_window(std::string(windows_.begin()->first));
    retiring_.clear();
    // The pool then shuts libmpv down, with a bounded wait.
}

// ---------------------------------------------------------------------------
// Windows

void QtToolkit::load_window(const std::string& window, const std::optional<std::string>& parent, bool modal)
{
    if (const auto it = windows_.find(window); it != windows_.end()) {
        OpenWindow& w = *it->second;
        w.visible = true;
        show_loaded(w);
        w.frame->raise();
        return;
    }
    if (parent && !window_exists(*parent))
        throw ToolkitError(window + " loaded with parent " + *parent + " that is not open");

    OpenWindow* const w = open_new_window(window, parent, modal);
    dispatch(w->def->on_created);

    // The created handler may have destroyed the window again.
    const auto it = windows_.find(window);
    if (it == windows_.end() || it->second.get() != w) return;
    if (w->visible) show_loaded(*w);
    if (modal) wait_while_modal(*w);
}

OpenWindow* QtToolkit::open_new_window(const std::string& window, const std::optional<std::string>& parent, bool modal)
{
    const WindowDef& def = defs_.get(window);
    OpenWindow* owner = parent ? windows_.at(*parent).get() : nullptr;
    std::unique_ptr<OpenWindow> built = builder_.build(def, owner, modal);
    OpenWindow* const w = built.get();
    // libmpv is loaded once the first window has been drawn, in the background:
    // loading it delayed that window, and no stream is chosen so early.
    QObject::connect(w->client, &ClientArea::firstPainted, lifetime_.get(), [] { load_libmpv_in_background(); });
    w->place(placement(*w, w->def->framed ? frame_extents_before_mapping(w->frame.get()) : FrameExtents{}));
    windows_.emplace(window, std::move(built));
    return w;
}

void QtToolkit::show_loaded(OpenWindow& w)
{
    w.frame->show();
    if (!w.parent) w.frame->activateWindow();
}

Rect QtToolkit::placement(const OpenWindow& w, const FrameExtents& frame) const
{
    // The framed windows are the ones the user works in (the channel window):
    // the others open beside them rather than over them.
    std::vector<Rect> open;
    for (const auto& [name, other] : windows_)
        if (other.get() != &w && other->def->framed && other->frame->isVisible())
            open.push_back(from_qrect(other->frame->frameGeometry()));
    const Rect screen = from_qrect(QGuiApplication::primaryScreen()->geometry());
    return place_client_area(w.def->rect, frame, w.menu_height, screen, open);
}

void QtToolkit::destroy_window(const std::string& window)
{
    if (!window_exists(window)) return;
    // The windows it owns go with it.
    std::vector<std::string> owned;
    for (const auto& [name, w] : windows_)
        if (w->parent == window) owned.push_back(name);
    for (const std::string& name : owned) destroy_window(name);

    const auto it = windows_.find(window);
    std::unique_ptr<OpenWindow> w = std::move(it->second);
    windows_.erase(it);
    if (window == first_window_) first_window_destroyed_ = true;
    if (w->modal_loop) w->modal_loop->quit();
    retire(std::move(w));
    quit_if_done();
}

// The widgets fall silent and leave the screen at once; the player goes back
// to the pool, playing nothing, before its window goes. The widgets are
// deleted once control is back in the loop that ran the destroying handler:
// never while one of their own signals is being handled, also when the
// handler goes on to show a message box with a loop of its own (the exit
// item's farewell box, shown while the exit item's menu is still on the stack).
void QtToolkit::retire(std::unique_ptr<OpenWindow> w)
{
    w->receiver.reset();  // before hiding, which sends the widgets synthetic pointer events
    for (const auto& [name, c] : w->controls) {
        if (c.timer) c.timer->stop();
        if (c.def->kind == ControlKind::Player) players_.give_back(static_cast<MpvPlayer*>(c.widget));
    }
    if (w->music) w->music->stop();
    w->frame->hide();
    // An owned window leaves its owner, which may go before it is deleted.
    if (w->parent) w->frame->setParent(nullptr);

    OpenWindow* const raw = w.get();
    retiring_.push_back(std::move(w));
    // deleteLater() is the one deferral that waits for the right loop level.
    auto* marker = new QObject(lifetime_.get());
    QObject::connect(marker, &QObject::destroyed, [this, raw] {
        std::erase_if(retiring_, [raw](const std::unique_ptr<OpenWindow>& r) { return r.get() == raw; });
    });
    marker->deleteLater();
}

bool QtToolkit::window_exists(const std::string& window) const { return windows_.count(window) != 0; }

void QtToolkit::move_window(const std::string& window, std::optional<int> left, std::optional<int> top,
                            std::optional<int> width, std::optional<int> height)
{
    OpenWindow& w = open_window(window);
    Rect r = w.client_rect();
    r.left = left.value_or(r.left);
    r.top = top.value_or(r.top);
    r.width = width.value_or(r.width);
    r.height = height.value_or(r.height);
    w.place(r);
}

void QtToolkit::set_focus(const std::string& window)
{
    QWidget* frame = open_window(window).frame.get();
    frame->activateWindow();
    frame->setFocus();
}

int QtToolkit::screen_width() const { return QGuiApplication::primaryScreen()->geometry().width(); }

int QtToolkit::screen_height() const { return QGuiApplication::primaryScreen()->geometry().height(); }

void QtToolkit::message_box(const std::string& text, int /*style*/, const std::string& title)
{
    if (ending_) return;
    // The program's boxes all use style 0: no icon, one OK button.
    QMessageBox box(QMessageBox::NoIcon, qstr(title), qstr(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtToolkit::open_url(const std::string& link)
{
    if (link.empty() || ending_) return;
    QDesktopServices::openUrl(QUrl(qstr(link)));
}

// ---------------------------------------------------------------------------
// For tests

QWidget* QtToolkit::window_widget(const std::string& window) const
{
    const auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second->frame.get();
}

QWidget* QtToolkit::control_widget(const std::string& window, const std::string& control) const
{
    const auto it = windows_.find(window);
    if (it == windows_.end()) return nullptr;
    const auto c = it->second->controls.find(control);
    return c == it->second->controls.end() ? nullptr : c->second.widget;
}

MpvPlayer* QtToolkit::player(const std::string& window, const std::string& control) const
{
    return qobject_cast<MpvPlayer*>(control_widget(window, control));
}

OpenWindow& QtToolkit::open_window(const std::string& window) const
{
    const auto it = windows_.find(window);
    if (it == windows_.end()) throw ToolkitError("window not open: " + window);
    return *it->second;
}

QtControl& QtToolkit::open_control(const std::string& window, const std::string& control) const
{
    OpenWindow& w = open_window(window);
    const auto it = w.controls.find(control);
    if (it == w.controls.end()) throw ToolkitError("no control " + window + "." + control);
    return it->second;
}

}  // namespace kelvaro::ui
