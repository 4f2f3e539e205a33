#include "ui/qt/window_builder.h"

#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>

#include "ui/qt/marquee_label.h"
#include "ui/qt/qt_values.h"
#include "ui/qt/window_dragger.h"
#include "ui/toolkit/toolkit.h"

namespace kelvaro::ui {

namespace {

// The pointers are the program's own pictures, with the hot spot at the top left.
QCursor make_cursor(Pointer pointer)
{
    auto image_cursor = [](const char* asset) { return QCursor(asset_pixmap(asset), 0, 0); };
    switch (pointer) {
    case Pointer::Arrow: return image_cursor("pointer_arrow.png");
    case Pointer::Move: return image_cursor("pointer_move.png");
    case Pointer::IBeam: return image_cursor("pointer_ibeam.png");
    case Pointer::System: break;
    }
    return QCursor(Qt::ArrowCursor);
}

Qt::WindowFlags window_flags(const WindowDef& def, bool owned, bool modal)
{
    if (!def.framed) {
        // An owned frameless window is a popup of its owner: the window manager
        // neither places it nor gives it the focus or a task-bar entry, so it
        // can wait below the screen and slide in without taking the keyboard.
        if (owned) return Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint;
        return Qt::Window | Qt::FramelessWindowHint;
    }
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    // A modal window blocks the others: minimised, it would leave the program
    // unanswering with nothing on the screen to close (see WindowFrame).
    if (!modal) flags |= Qt::WindowMinimizeButtonHint;
    if (!def.on_close_box.empty()) flags |= Qt::WindowCloseButtonHint;
    return flags;
}

}  // namespace

WindowBuilder::WindowBuilder(Dispatch dispatch, MakePlayer make_player)
    : dispatch_(std::move(dispatch)), make_player_(std::move(make_player))
{
}

const QCursor& WindowBuilder::cursor(Pointer pointer)
{
    // Each made when first needed: decoding all of them held back the first window.
    auto [it, added] = cursors_.try_emplace(pointer);
    if (added) it->second = make_cursor(pointer);
    return it->second;
}

std::unique_ptr<OpenWindow> WindowBuilder::build(const WindowDef& def, OpenWindow* owner, bool modal)
{
    auto w = std::make_unique<OpenWindow>();
    w->def = &def;
    if (owner) w->parent = owner->def->name;
    w->frame = std::make_unique<WindowFrame>(owner ? owner->frame.get() : nullptr,
                                             window_flags(def, owner != nullptr, modal));
    if (owner) w->frame->setAttribute(Qt::WA_ShowWithoutActivating);
    w->frame->setWindowTitle(qstr(def.title));
    if (modal) w->frame->setWindowModality(Qt::ApplicationModal);
    w->frame->setCursor(cursor(def.pointer));

    w->client = new ClientArea(qcolor(def.background), def.background_picture, w->frame.get());
    add_menus(*w);
    w->place(def.rect);
    add_controls(*w);

    OpenWindow* const raw = w.get();
    // The frame refuses the window manager's close request and leaves it to
    // the close box's handler.
    if (!def.on_close_box.empty())
        QObject::connect(raw->frame.get(), &WindowFrame::closeRequested, raw->receiver.get(),
                         [this, raw] { dispatch_(raw->def->on_close_box); });
    if (!def.icon.empty()) {
        // The large icon is scaled once, after the first window has been drawn.
        QObject::connect(raw->client, &ClientArea::firstPainted, raw->receiver.get(),
                         [this, raw] { raw->frame->setWindowIcon(icon(raw->def->icon)); });
    }
    if (!def.music.empty()) {
        w->midi = read_asset(def.music);
        w->music = std::make_unique<MidiMusic>();
        // The music starts once the window has been drawn: the synthesizer and
        // its soundfont take a while to set up.
        QObject::connect(raw->client, &ClientArea::firstPainted, raw->receiver.get(),
                         [raw] { raw->apply_music_mode(); });
    }
    if (def.framed) return w;
    // Frameless windows are dragged by their move handles.
    for (const ControlDef& c : def.controls)
        if (c.pointer == Pointer::Move)
            if (QWidget* handle = w->controls.at(c.name).widget) new WindowDragger(handle, w->frame.get());
    return w;
}

const QIcon& WindowBuilder::icon(const std::string& asset)
{
    auto [it, added] = icons_.try_emplace(asset);
    if (added) it->second = window_icon(asset);
    return it->second;
}

void WindowBuilder::add_menus(OpenWindow& w)
{
    if (w.def->menus.empty()) return;
    w.menu_bar = new QMenuBar(w.frame.get());
    w.menu_bar->setNativeMenuBar(false);  // above the client area, whatever the desktop
    std::map<std::string, QMenu*> menus;
    for (const MenuDef& m : w.def->menus) {
        QMenu*& menu = menus[m.caption];
        if (!menu) menu = w.menu_bar->addMenu(qstr(m.caption));
        QAction* action = menu->addAction(qstr(m.item));
        QObject::connect(action, &QAction::triggered, w.receiver.get(), [this, &m] { dispatch_(m.handler); });
    }
    w.menu_height = w.menu_bar->sizeHint().height();
}

void WindowBuilder::add_controls(OpenWindow& w)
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

QtControl WindowBuilder::make_control(OpenWindow& w, const ControlDef& def, QWidget* parent)
{
    QtControl c{&def};
    if (def.kind == ControlKind::Timer) {
        // Parented to the frame so that it goes with the widgets.
        c.timer = new QTimer(w.frame.get());
        c.timer->setTimerType(Qt::PreciseTimer);
        c.interval = def.interval;
        QObject::connect(c.timer, &QTimer::timeout, w.receiver.get(), [this, &def] { dispatch_(def.on_tick); });
        if (const int ms = effective_interval(def.interval); ms > 0) c.timer->start(ms);
        return c;
    }
    c.widget = make_widget(w, def, parent);
    c.widget->setGeometry(qrect(def.rect));
    c.widget->setCursor(cursor(def.pointer));
    // A multi-line edit box shows its viewport's pointer, which Qt sets to its own I-beam.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(c.widget)) area->viewport()->setCursor(cursor(def.pointer));
    // A control without a font of its own shows the default one, not that of its group box.
    c.widget->setFont(control_font(def.font.value_or(Font{})));
    c.widget->setVisible(def.visible);
    return c;
}

QWidget* WindowBuilder::make_widget(OpenWindow& w, const ControlDef& def, QWidget* parent)
{
    QObject* receiver = w.receiver.get();
    switch (def.kind) {
    case ControlKind::PushButton: {
        auto* button = new ColourButton(qstr(def.text), button_style(def), parent);
        QObject::connect(button, &QPushButton::clicked, receiver, [this, &def] { dispatch_(def.on_click); });
        return button;
    }
    case ControlKind::TransparentLabel:
    case ControlKind::Label: {
        auto* label = def.scrolls ? new MarqueeLabel(qstr(def.text), parent) : new EventLabel(qstr(def.text), parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(alignment(def.align));
        label->setWordWrap(def.word_wrap);
        set_colours(label, def, QPalette::WindowText, QPalette::Window, def.kind == ControlKind::Label);
        label->setAttribute(Qt::WA_TransparentForMouseEvents, def.pointer_transparent);
        label->setMouseTracking(!def.on_pointer_move.empty());
        QObject::connect(label, &EventLabel::pointerMoved, receiver, [this, &def] { dispatch_(def.on_pointer_move); });
        QObject::connect(label, &EventLabel::leftPressed, receiver, [this, &def] { dispatch_(def.on_left_press); });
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
            picture->setPixmap(asset_pixmap(def.picture).scaled(def.rect.width, def.rect.height, Qt::KeepAspectRatio,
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
            dispatch_(def.on_item_chosen);
        });
        QObject::connect(list, &ChoiceList::currentChosen, receiver, [this, &def] { dispatch_(def.on_item_chosen); });
        return list;
    }
    case ControlKind::Player: return make_player_(parent);
    case ControlKind::Timer: break;
    }
    throw ToolkitError(w.def->name + "." + def.name + " is no widget");
}

}  // namespace kelvaro::ui
