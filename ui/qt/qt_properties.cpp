// Reading and writing the properties of windows and controls, as the one
// table of property rules allows.
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

#include "ui/player/mpv_player.h"
#include "ui/qt/marquee_label.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/qt_values.h"
#include "ui/toolkit/property_rules.h"

namespace kelvaro::ui {

namespace {

// The widget must be a QLineEdit or a QPlainTextEdit; anything else is cast to the second
// unchecked.
std::string edit_text(const QWidget* edit)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(edit)) return line->text().toStdString();
    return static_cast<const QPlainTextEdit*>(edit)->toPlainText().toStdString();
}

void set_edit_text(QWidget* edit, const std::string& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->setText(qstr(text));
    else
        static_cast<QPlainTextEdit*>(edit)->setPlainText(qstr(text));
}

}  // namespace

// An empty control name addresses the window itself, whose position and size are those of the
// client area below the menu bar.
Value QtToolkit::read_property(const std::string& window, const std::string& control, Prop prop) const
{
    const OpenWindow& w = open_window(window);
    if (control.empty()) {
        require_readable(*w.def, nullptr, prop);
        const Rect r = w.client_rect();
        switch (prop) {
        case Prop::Left: return r.left;
        case Prop::Top: return r.top;
        case Prop::Width: return r.width;
        case Prop::Height: return r.height;
        // Read from the stored flag, which write_window_property keeps with the frame's
        // visibility.
        case Prop::Visible: return w.visible ? 1 : 0;
        case Prop::MusicMode: return w.music_mode;
        default: break;
        }
    } else {
        const QtControl& c = open_control(window, control);
        require_readable(*w.def, c.def, prop);
        switch (prop) {
        case Prop::Left: return c.widget->x();
        case Prop::Top: return c.widget->y();
        case Prop::Width: return c.widget->width();
        case Prop::Height: return c.widget->height();
        // isHidden rather than isVisible: a control not hidden reads 1 even while its window is
        // hidden.
        case Prop::Visible: return c.widget->isHidden() ? 0 : 1;
        // The interval as last written, not the effective one the timer runs at.
        case Prop::Interval: return c.interval;
        case Prop::Text: return edit_text(c.widget);
        // currentRow() is -1 when the list has no current item.
        case Prop::SelectedIndex: return static_cast<const QListWidget*>(c.widget)->currentRow();
        case Prop::Url: return static_cast<const MpvPlayer*>(c.widget)->current_url();
        default: break;
        }
    }
    // Reached for any property that the switch above does not return.
    throw ToolkitError("no property " + property_path(window, control, prop));
}

// std::get throws std::bad_variant_access if the value holds another type than the property's.
void QtToolkit::write_property(const std::string& window, const std::string& control, Prop prop, const Value& value)
{
    OpenWindow& w = open_window(window);
    if (control.empty()) {
        require_writable(*w.def, nullptr, prop, value);
        write_window_property(w, prop, value);
        return;
    }
    QtControl& c = open_control(window, control);
    require_writable(*w.def, c.def, prop, value);
    switch (prop) {
    case Prop::Left:
        // A scrolling line moves through its own path, which draws only what the step changes;
        // other widgets move as usual.
        if (auto* line = qobject_cast<MarqueeLabel*>(c.widget))
            line->move_left_to(std::get<int>(value));
        else
            c.widget->move(std::get<int>(value), c.widget->y());
        return;
    case Prop::Top: c.widget->move(c.widget->x(), std::get<int>(value)); return;
    case Prop::Visible: c.widget->setVisible(std::get<int>(value) != 0); return;
    case Prop::Interval:
        c.interval = std::get<int>(value);
        // A zero or negative effective interval stops the timer, while the stored interval still
        // reads back as written.
        if (const int ms = effective_interval(c.interval); ms > 0)
            c.timer->start(ms);
        else
            c.timer->stop();
        return;
    // Like edit_text, this takes the widget to be a QLineEdit or a QPlainTextEdit.
    case Prop::Text: set_edit_text(c.widget, std::get<std::string>(value)); return;
    case Prop::Url: static_cast<MpvPlayer*>(c.widget)->set_url(std::get<std::string>(value)); return;
    default: break;
    }
    throw ToolkitError("property cannot be written: " + property_path(window, control, prop));
}

// Left and Top move the client area and keep its size, so the frame sits menu_height above: Top
// 120 with a 20-pixel menu puts the frame at 100.
void QtToolkit::write_window_property(OpenWindow& w, Prop prop, const Value& value)
{
    const int v = std::get<int>(value);
    switch (prop) {
    case Prop::Left:
    case Prop::Top: {
        Rect r = w.client_rect();
        (prop == Prop::Left ? r.left : r.top) = v;
        w.place(r);
        return;
    }
    case Prop::Visible:
        w.visible = v != 0;
        // The frame is hidden or shown along with the flag, so that the two agree.
        w.frame->setVisible(w.visible);
        return;
    case Prop::MusicMode:
        w.music_mode = v;
        // The new mode takes effect at once: 0 or 1 (re)starts the music, anything else stops it.
        w.apply_music_mode();
        return;
    default: break;
    }
    // Width, Height and any other window property end here.
    throw ToolkitError("property cannot be written: " + property_path(w.def->name, "", prop));
}

}  // namespace kelvaro::ui
