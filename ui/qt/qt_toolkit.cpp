#include "ui/qt/qt_toolkit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "ui/music/midi_music.h"
#include "ui/player/mpv_player.h"

namespace kelvaro::ui {

namespace {

// Installed with the program; stands in for faces that are not.
const QString kDefaultFace = QStringLiteral("WenQuanYi Micro Hei");
constexpr int kDefaultPixelSize = 12;

QString qstr(const std::string& text) { return QString::fromStdString(text); }

QColor qcolor(Color c) { return QColor::fromRgb(c.rgb); }

QRect qrect(const Rect& r) { return {r.left, r.top, r.width, r.height}; }

QString asset_path(const std::string& name) { return QStringLiteral(":/assets/") + qstr(name); }

std::string read_asset(const std::string& name)
{
    QFile file(asset_path(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The icon at the sizes desktops draw it: the window manager is handed every
// size the icon has, and a large picture alone would make megabytes of that.
QIcon window_icon(const std::string& asset)
{
    // The picture is large: scale it once to the largest size the desktop
    // asks for, and the smaller sizes from that.
    const QPixmap largest =
        QPixmap(asset_path(asset)).scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QIcon icon(largest);
    for (const int size : {16, 24, 32, 48, 64})
        icon.addPixmap(largest.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return icon;
}

QFont control_font(const Font& f)
{
    QFont font = QApplication::font();
    if (!f.face.empty()) font.setFamilies({qstr(f.face), kDefaultFace});
    if (f.pixel_height > 0) font.setPixelSize(f.pixel_height);
    font.setWeight(f.weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setUnderline(f.underline);
    return font;
}

Qt::Alignment alignment(Align a)
{
    switch (a) {
    case Align::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// A control's colour pair in the palette roles the widget draws with; `fill`
// paints the background colour behind the widget.
void set_colours(QWidget* widget, const ControlDef& c, QPalette::ColorRole text, QPalette::ColorRole back, bool fill)
{
    QPalette palette = widget->palette();
    if (c.text_color) palette.setColor(text, qcolor(*c.text_color));
    if (c.back_color) palette.setColor(back, qcolor(*c.back_color));
    widget->setPalette(palette);
    widget->setAutoFillBackground(fill && c.back_color);
}

// A flat face in the button's own colours, framed in its caption colour.
QString button_style(const ControlDef& c)
{
    const QColor text = c.text_color ? qcolor(*c.text_color) : QColor(Qt::black);
    const QColor face = c.back_color ? qcolor(*c.back_color) : QColor(Qt::lightGray);
    return QStringLiteral("QPushButton { color: %1; background-color: %2; border: 1px solid %1; padding: 0; }"
                          "QPushButton:pressed { background-color: %3; }")
        .arg(text.name(), face.name(), face.darker(130).name());
}

Qt::WindowFlags window_flags(const WindowDef& def, bool owned)
{
    if (!def.framed) return (owned ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint;
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint;
    if (def.closable) flags |= Qt::WindowCloseButtonHint;
    return flags;
}

// A top-level window. The window manager's close request is left to the toolkit.
class WindowFrame : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        emit closeRequested();
    }
};

// The client area: the background colour under the background picture, which
// is stretched to the area.
class ClientArea : public QWidget {
    Q_OBJECT

public:
    ClientArea(QColor background, QPixmap picture, QWidget* parent)
        : QWidget(parent), background_(background), picture_(std::move(picture))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        if (!picture_.isNull()) scaled_ = picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QWidget::resizeEvent(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), background_);
        if (!scaled_.isNull()) painter.drawPixmap(event->rect(), scaled_, event->rect());
        if (!painted_) {
            painted_ = true;
            QTimer::singleShot(0, this, &ClientArea::firstPainted);
        }
    }

signals:
    // The area has been drawn for the first time.
    void firstPainted();

private:
    bool painted_ = false;
    QColor background_;
    QPixmap picture_;
    QPixmap scaled_;
};

// A label that reports the pointer moving over it and the left button pressed on it.
class EventLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void pointerMoved();
    void leftPressed();

protected:
    void enterEvent(QEnterEvent* event) override
    {
        QLabel::enterEvent(event);
        emit pointerMoved();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        QLabel::mouseMoveEvent(event);
        emit pointerMoved();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        QLabel::mousePressEvent(event);
        if (event->button() == Qt::LeftButton) emit leftPressed();
    }
};

// A list whose current item is chosen with Return or Enter as well as by a click.
class ChoiceList : public QListWidget {
    Q_OBJECT

public:
    using QListWidget::QListWidget;

signals:
    void currentChosen();

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && currentItem()) {
            emit currentChosen();
            return;
        }
        QListWidget::keyPressEvent(event);
    }
};

}  // namespace

struct QtToolkit::OpenWindow {
    const WindowDef* def = nullptr;
    std::optional<std::string> parent;
    // The context of every connection to the window's widgets: deleting it
    // cuts them all at once, while the widgets themselves are deleted later.
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
    WindowFrame* frame = nullptr;  // owned; handed to retire() when the window is destroyed
    ClientArea* client = nullptr;  // below the menu bar
    QMenuBar* menu_bar = nullptr;
    int menu_height = 0;
    bool visible = true;
    std::map<std::string, Control> controls;
    std::unique_ptr<MidiMusic> music;
    std::string midi;  // the music's file
    int music_mode = 0;
    QEventLoop* modal_loop = nullptr;  // the loop its loader waits in, while modal
};

QtToolkit::QtToolkit(const Definitions& defs, const HandlerRegistry& handlers)
    : defs_(defs), handlers_(handlers), results_(std::make_unique<QObject>())
{
    QFont font(kDefaultFace);
    font.setPixelSize(kDefaultPixelSize);
    QApplication::setFont(font);
    // Hidden windows keep the program running; the first window's end ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    auto image_cursor = [](const char* asset) { return QCursor(QPixmap(asset_path(asset)), 0, 0); };
    cursors_.emplace(Pointer::System, QCursor(Qt::ArrowCursor));
    cursors_.emplace(Pointer::Arrow, image_cursor("pointer_arrow.png"));
    cursors_.emplace(Pointer::Move, image_cursor("pointer_move.png"));
    cursors_.emplace(Pointer::IBeam, image_cursor("pointer_ibeam.png"));
}

QtToolkit::~QtToolkit()
{
    // Work still under way is asked to stop; its results are dropped.
    results_.reset();
    for (auto& [job, worker] : workers_) worker.request_stop();
    workers_.clear();
    // A copy of the name: destroy_window erases the entry that holds it.
    while (!windows_.empty()) destroy_window(std::string(windows_.begin()->first));
    // A player's destructor waits for its libmpv to finish shutting down.
    for (const QPointer<QWidget>& frame : retiring_) delete frame.data();
}

// ---------------------------------------------------------------------------
// Windows

void QtToolkit::load_window(const std::string& window, const std::optional<std::string>& parent, bool modal)
{
    if (const auto it = windows_.find(window); it != windows_.end()) {
        OpenWindow& w = *it->second;
        w.visible = true;
        w.frame->show();
        w.frame->raise();
        w.frame->activateWindow();
        return;
    }
    if (parent && !window_exists(*parent))
        throw ToolkitError(window + " loaded with parent " + *parent + " that is not open");

    const WindowDef& def = defs_.get(window);
    std::unique_ptr<OpenWindow> built = build_window(def, parent, modal);
    OpenWindow* const w = built.get();
    windows_.emplace(window, std::move(built));
    dispatch(def.on_created);

    // The created handler may have destroyed the window again.
    const auto it = windows_.find(window);
    if (it == windows_.end() || it->second.get() != w) return;
    if (w->visible) {
        w->frame->show();
        w->frame->activateWindow();
    }
    if (w->music) {
        // The music starts once the window has been drawn: the synthesizer and
        // its soundfont take a while to set up. Without a sound device the
        // window stays silent.
        QObject::connect(w->client, &ClientArea::firstPainted, w->receiver.get(), [w] {
            if (w->music_mode == 0 || w->music_mode == 1) w->music->play(w->midi, w->music_mode == 0);
        });
    }
    if (modal) {
        QEventLoop loop;
        w->modal_loop = &loop;
        loop.exec();  // until destroy_window()
    }
}

std::unique_ptr<QtToolkit::OpenWindow> QtToolkit::build_window(const WindowDef& def,
                                                               const std::optional<std::string>& parent, bool modal)
{
    auto w = std::make_unique<OpenWindow>();
    w->def = &def;
    w->parent = parent;

    QWidget* owner = parent ? windows_.at(*parent)->frame : nullptr;
    w->frame = new WindowFrame(owner, window_flags(def, owner != nullptr));
    w->frame->setWindowTitle(qstr(def.title));
    if (!def.icon.empty()) {
        auto [it, added] = icons_.try_emplace(def.icon);
        if (added) it->second = window_icon(def.icon);
        w->frame->setWindowIcon(it->second);
    }
    if (modal) w->frame->setWindowModality(Qt::ApplicationModal);
    w->frame->setCursor(cursor(def.pointer));
    if (def.closable)
        QObject::connect(w->frame, &WindowFrame::closeRequested, w->receiver.get(),
                         [this, &def] { destroy_window(def.name); });

    const QPixmap background = def.background_picture.empty() ? QPixmap() : QPixmap(asset_path(def.background_picture));
    w->client = new ClientArea(qcolor(def.background), background, w->frame);
    add_menus(*w);
    place(*w, def.rect);
    add_controls(*w);

    if (!def.music.empty()) {
        w->midi = read_asset(def.music);
        w->music = std::make_unique<MidiMusic>();
    }
    return w;
}

void QtToolkit::add_menus(OpenWindow& w)
{
    if (w.def->menus.empty()) return;
    w.menu_bar = new QMenuBar(w.frame);
    w.menu_bar->setNativeMenuBar(false);  // above the client area, whatever the desktop
    std::map<std::string, QMenu*> menus;
    for (const MenuDef& m : w.def->menus) {
        QMenu*& menu = menus[m.caption];
        if (!menu) menu = w.menu_bar->addMenu(qstr(m.caption));
        QAction* action = menu->addAction(qstr(m.item));
        QObject::connect(action, &QAction::triggered, w.receiver.get(), [this, &m] { dispatch(m.handler); });
    }
    w.menu_height = w.menu_bar->sizeHint().height();
}

void QtToolkit::add_controls(OpenWindow& w)
{
    // Group boxes come before the controls they hold.
    for (bool held : {false, true}) {
        for (const ControlDef& c : w.def->controls) {
            if (c.parent.empty() == held) continue;
            QWidget* parent = held ? w.controls.at(c.parent).widget : w.client;
            w.controls.emplace(c.name, make_control(w, c, parent));
        }
    }
    // The first control lies uppermost.
    for (auto it = w.def->controls.rbegin(); it != w.def->controls.rend(); ++it)
        if (QWidget* widget = w.controls.at(it->name).widget) widget->raise();
}

QtToolkit::Control QtToolkit::make_control(OpenWindow& w, const ControlDef& def, QWidget* parent)
{
    Control c{&def};
    if (def.kind == ControlKind::Timer) {
        // Parented to the frame so that it goes with the widgets, after destroy_window has stopped it.
        c.timer = new QTimer(w.frame);
        c.timer->setTimerType(Qt::PreciseTimer);
        c.interval = def.interval;
        QObject::connect(c.timer, &QTimer::timeout, w.receiver.get(), [this, &def] { dispatch(def.on_tick); });
        if (const int ms = effective_interval(def.interval); ms > 0) c.timer->start(ms);
        return c;
    }
    c.widget = make_widget(w, def, parent);
    c.widget->setGeometry(qrect(def.rect));
    c.widget->setCursor(cursor(def.pointer));
    if (def.font) c.widget->setFont(control_font(*def.font));
    c.widget->setVisible(def.visible);
    return c;
}

QWidget* QtToolkit::make_widget(OpenWindow& w, const ControlDef& def, QWidget* parent)
{
    QObject* receiver = w.receiver.get();
    switch (def.kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(qstr(def.text), parent);
        button->setStyleSheet(button_style(def));
        QObject::connect(button, &QPushButton::clicked, receiver, [this, &def] { dispatch(def.on_click); });
        return button;
    }
    case ControlKind::TransparentLabel:
    case ControlKind::Label: {
        auto* label = new EventLabel(qstr(def.text), parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(alignment(def.align));
        label->setWordWrap(def.word_wrap);
        set_colours(label, def, QPalette::WindowText, QPalette::Window, def.kind == ControlKind::Label);
        label->setAttribute(Qt::WA_TransparentForMouseEvents, def.pointer_transparent);
        label->setMouseTracking(!def.on_pointer_move.empty());
        QObject::connect(label, &EventLabel::pointerMoved, receiver, [this, &def] { dispatch(def.on_pointer_move); });
        QObject::connect(label, &EventLabel::leftPressed, receiver, [this, &def] { dispatch(def.on_left_press); });
        return label;
    }
    case ControlKind::EditBox: {
        QWidget* edit = nullptr;
        if (def.multiline)
            edit = new QPlainTextEdit(qstr(def.text), parent);
        else
            edit = new QLineEdit(qstr(def.text), parent);
        set_colours(edit, def, QPalette::Text, QPalette::Base, false);
        return edit;
    }
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(qstr(def.text), parent);
        set_colours(group, def, QPalette::WindowText, QPalette::Window, true);
        return group;
    }
    case ControlKind::PictureBox: {
        auto* picture = new QLabel(parent);
        set_colours(picture, def, QPalette::WindowText, QPalette::Window, true);
        picture->setAlignment(Qt::AlignCenter);
        if (!def.picture.empty())
            picture->setPixmap(QPixmap(asset_path(def.picture))
                                   .scaled(def.rect.width, def.rect.height, Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation));
        return picture;
    }
    case ControlKind::List: {
        auto* list = new ChoiceList(parent);
        for (const std::string& item : def.items) list->addItem(qstr(item));
        list->setFrameShape(QFrame::NoFrame);
        set_colours(list, def, QPalette::Text, QPalette::Base, false);
        QObject::connect(list, &QListWidget::itemClicked, receiver, [this, list, &def](QListWidgetItem* item) {
            list->setCurrentItem(item);
            dispatch(def.on_item_chosen);
        });
        QObject::connect(list, &ChoiceList::currentChosen, receiver, [this, &def] { dispatch(def.on_item_chosen); });
        return list;
    }
    case ControlKind::Player: return new MpvPlayer(parent);
    case ControlKind::Timer: break;
    }
    throw ToolkitError(w.def->name + "." + def.name + " is no widget");
}

const QCursor& QtToolkit::cursor(Pointer pointer) const { return cursors_.at(pointer); }

void QtToolkit::place(OpenWindow& w, const Rect& client)
{
    const int height = client.height + w.menu_height;
    w.frame->setFixedSize(client.width, height);
    w.frame->setGeometry(client.left, client.top - w.menu_height, client.width, height);
    if (w.menu_bar) w.menu_bar->setGeometry(0, 0, client.width, w.menu_height);
    w.client->setGeometry(0, w.menu_height, client.width, client.height);
}

Rect QtToolkit::client_rect(const OpenWindow& w)
{
    const QRect frame = w.frame->geometry();
    return {frame.x(), frame.y() + w.menu_height, w.client->width(), w.client->height()};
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
    const std::unique_ptr<OpenWindow> w = std::move(it->second);
    windows_.erase(it);
    if (window == first_window_) first_window_destroyed_ = true;
    retire(*w);
    if (w->modal_loop) w->modal_loop->quit();
    quit_if_done();
}

// The widgets fall silent and leave the screen at once; they are deleted once
// no player draws into them any more.
void QtToolkit::retire(OpenWindow& w)
{
    w.receiver.reset();  // before hiding, which sends the widgets synthetic pointer events
    std::vector<MpvPlayer*> players;
    for (const auto& [name, c] : w.controls) {
        if (c.timer) c.timer->stop();
        if (c.def->kind == ControlKind::Player) players.push_back(static_cast<MpvPlayer*>(c.widget));
    }
    w.frame->hide();

    std::erase_if(retiring_, [](const QPointer<QWidget>& frame) { return frame.isNull(); });
    retiring_.emplace_back(w.frame);
    if (players.empty()) {
        w.frame->deleteLater();
        return;
    }
    auto waiting = std::make_shared<std::size_t>(players.size());
    for (MpvPlayer* player : players) {
        QObject::connect(player, &MpvPlayer::released, w.frame, [frame = w.frame, waiting] {
            if (--*waiting == 0) frame->deleteLater();
        });
        player->release();
    }
}

bool QtToolkit::window_exists(const std::string& window) const { return windows_.count(window) != 0; }

void QtToolkit::move_window(const std::string& window, std::optional<int> left, std::optional<int> top,
                            std::optional<int> width, std::optional<int> height)
{
    OpenWindow& w = open_window(window);
    Rect r = client_rect(w);
    r.left = left.value_or(r.left);
    r.top = top.value_or(r.top);
    r.width = width.value_or(r.width);
    r.height = height.value_or(r.height);
    place(w, r);
}

void QtToolkit::set_focus(const std::string& window)
{
    QWidget* frame = open_window(window).frame;
    frame->activateWindow();
    frame->setFocus();
}

int QtToolkit::screen_width() const { return QGuiApplication::primaryScreen()->geometry().width(); }

int QtToolkit::screen_height() const { return QGuiApplication::primaryScreen()->geometry().height(); }

void QtToolkit::message_box(const std::string& text, int /*style*/, const std::string& title)
{
    // The program's boxes all use style 0: no icon, one OK button.
    QMessageBox box(QMessageBox::NoIcon, qstr(title), qstr(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtToolkit::open_url(const std::string& link)
{
    if (link.empty()) return;
    QDesktopServices::openUrl(QUrl(qstr(link)));
}

void QtToolkit::run_in_background(BackgroundWork work, std::function<void()> done)
{
    const std::uint64_t job = ++next_job_;
    QObject* results = results_.get();
    workers_.emplace(job, std::jthread([this, job, results, work = std::move(work), done = std::move(done)](
                                           std::stop_token stop) mutable {
        work(stop);
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(results, [this, job, done = std::move(done)] {
            workers_.erase(job);  // joins the thread, which has nothing left to do
            if (done) dispatch_call(done);
        }, Qt::QueuedConnection);
    }));
}

// ---------------------------------------------------------------------------
// Properties

Value QtToolkit::read_property(const std::string& window, const std::string& control, Prop prop) const
{
    const std::string where = window + "." + control + "." + std::string(prop_name(prop));
    const OpenWindow& w = open_window(window);
    if (control.empty()) {
        const Rect r = client_rect(w);
        switch (prop) {
        case Prop::Left: return r.left;
        case Prop::Top: return r.top;
        case Prop::Width: return r.width;
        case Prop::Height: return r.height;
        case Prop::Visible: return w.visible ? 1 : 0;
        case Prop::MusicMode:
            if (w.music) return w.music_mode;
            break;
        default: break;
        }
        throw ToolkitError("no property " + where);
    }

    const Control& c = open_control(window, control);
    if (c.widget) {
        const QRect g = c.widget->geometry();
        switch (prop) {
        case Prop::Left: return g.x();
        case Prop::Top: return g.y();
        case Prop::Width: return g.width();
        case Prop::Height: return g.height();
        case Prop::Visible: return c.widget->isHidden() ? 0 : 1;
        default: break;
        }
    }
    switch (c.def->kind) {
    case ControlKind::Timer:
        if (prop == Prop::Interval) return c.interval;
        break;
    case ControlKind::EditBox:
        if (prop == Prop::Text) {
            if (const auto* line = qobject_cast<const QLineEdit*>(c.widget)) return line->text().toStdString();
            return static_cast<const QPlainTextEdit*>(c.widget)->toPlainText().toStdString();
        }
        break;
    case ControlKind::List:
        if (prop == Prop::SelectedIndex) return static_cast<const QListWidget*>(c.widget)->currentRow();
        break;
    case ControlKind::Player:
        if (prop == Prop::Url) return static_cast<const MpvPlayer*>(c.widget)->current_url();
        break;
    default: break;
    }
    throw ToolkitError("no property " + where);
}

void QtToolkit::write_property(const std::string& window, const std::string& control, Prop prop, const Value& value)
{
    const std::string where = window + "." + control + "." + std::string(prop_name(prop));
    OpenWindow& w = open_window(window);
    if (control.empty()) {
        write_window_property(w, prop, value, where);
        return;
    }

    Control& c = open_control(window, control);
    if (c.widget) {
        switch (prop) {
        case Prop::Left: c.widget->move(as_int(value, where), c.widget->y()); return;
        case Prop::Top: c.widget->move(c.widget->x(), as_int(value, where)); return;
        case Prop::Visible: c.widget->setVisible(as_int(value, where) != 0); return;
        default: break;
        }
    }
    switch (c.def->kind) {
    case ControlKind::Timer:
        if (prop == Prop::Interval) {
            c.interval = as_int(value, where);
            if (const int ms = effective_interval(c.interval); ms > 0)
                c.timer->start(ms);
            else
                c.timer->stop();
            return;
        }
        break;
    case ControlKind::EditBox:
        if (prop == Prop::Text) {
            const QString text = qstr(as_text(value, where));
            if (auto* line = qobject_cast<QLineEdit*>(c.widget))
                line->setText(text);
            else
                static_cast<QPlainTextEdit*>(c.widget)->setPlainText(text);
            return;
        }
        break;
    case ControlKind::Player:
        if (prop == Prop::Url) {
            static_cast<MpvPlayer*>(c.widget)->set_url(as_text(value, where));
            return;
        }
        break;
    default: break;
    }
    throw ToolkitError("property cannot be written: " + where);
}

void QtToolkit::write_window_property(OpenWindow& w, Prop prop, const Value& value, const std::string& where)
{
    switch (prop) {
    case Prop::Left: {
        Rect r = client_rect(w);
        r.left = as_int(value, where);
        place(w, r);
        return;
    }
    case Prop::Top: {
        Rect r = client_rect(w);
        r.top = as_int(value, where);
        place(w, r);
        return;
    }
    case Prop::Visible:
        w.visible = as_int(value, where) != 0;
        w.frame->setVisible(w.visible);
        return;
    case Prop::MusicMode:
        if (!w.music) break;
        w.music_mode = as_int(value, where);
        if (w.music_mode == 0 || w.music_mode == 1)
            w.music->play(w.midi, w.music_mode == 0);
        else
            w.music->stop();
        return;
    default: break;
    }
    throw ToolkitError("property cannot be written: " + where);
}

QtToolkit::OpenWindow& QtToolkit::open_window(const std::string& window) const
{
    const auto it = windows_.find(window);
    if (it == windows_.end()) throw ToolkitError("window not open: " + window);
    return *it->second;
}

QtToolkit::Control& QtToolkit::open_control(const std::string& window, const std::string& control) const
{
    OpenWindow& w = open_window(window);
    const auto it = w.controls.find(control);
    if (it == w.controls.end()) throw ToolkitError("no control " + window + "." + control);
    return it->second;
}

// ---------------------------------------------------------------------------
// The message loop

void QtToolkit::run(const std::string& first_window)
{
    first_window_ = first_window;
    first_window_destroyed_ = false;
    load_window(first_window);
    if (first_window_destroyed_) return;
    running_ = true;
    QApplication::exec();
    running_ = false;
}

void QtToolkit::dispatch(const std::string& handler)
{
    if (handler.empty()) return;
    ++depth_;
    try {
        handlers_.call(handler);
    } catch (const std::exception& e) {
        // Handlers throw only on programming errors, which leave nothing sensible to go on with.
        qFatal("handler %s: %s", handler.c_str(), e.what());
    }
    --depth_;
    quit_if_done();
}

void QtToolkit::dispatch_call(const std::function<void()>& call)
{
    ++depth_;
    try {
        call();
    } catch (const std::exception& e) {
        qFatal("background result: %s", e.what());
    }
    --depth_;
    quit_if_done();
}

void QtToolkit::quit_if_done()
{
    // exit() rather than quit(): quit() would first ask every window to close.
    if (running_ && depth_ == 0 && first_window_destroyed_) QApplication::exit(0);
}

// ---------------------------------------------------------------------------
// For tests

QWidget* QtToolkit::window_widget(const std::string& window) const
{
    const auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second->frame;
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

}  // namespace kelvaro::ui

#include "qt_toolkit.moc"
