/*
 * Turns definition values into Qt ones: asset names become resource paths, bytes, pictures and a
 * multi-size icon, and fonts, alignment and colours become Qt fonts, alignment flags, palettes and
 * a button style sheet. The icon is built through asset_pixmap, which reads a picture at
 * asset_path.
 */
#include "ui/qt/qt_values.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QWidget>

namespace kelvaro::ui {

QString asset_path(const std::string& name) { return QStringLiteral(":/assets/") + qstr(name); }

std::string read_asset(const std::string& name)
{
    QFile file(asset_path(name));
    // An asset that cannot be opened reads as an empty string, the same as an empty asset.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QPixmap asset_pixmap(const std::string& name)
{
    // The format is the text after the last dot, "logo.png" gives "png"; with no dot, rfind
    // returns npos, npos + 1 wraps to 0, and the whole name is taken as the format.
    QImageReader reader(asset_path(name), QByteArray::fromStdString(name.substr(name.rfind('.') + 1)));
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon window_icon(const std::string& asset)
{
    // The window manager is handed every size the icon has, and the large
    // picture alone would make megabytes of that: scale it once to the largest
    // size desktops ask for, and the smaller sizes from that.
    const QPixmap largest = asset_pixmap(asset).scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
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
    // A weight of 700 or more is bold; everything below, 0 included, is normal.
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
    // Left, and any value the switch does not name, fall through to left alignment.
    return Qt::AlignLeft | Qt::AlignVCenter;
}

void set_colours(QWidget* widget, const ControlDef& c, QPalette::ColorRole text, QPalette::ColorRole back, bool fill)
{
    QPalette palette = widget->palette();
    if (c.text_color) palette.setColor(text, qcolor(*c.text_color));
    if (c.back_color) palette.setColor(back, qcolor(*c.back_color));
    widget->setPalette(palette);
    // The background is painted only when the caller asks for it and the control has a background
    // colour of its own.
    widget->setAutoFillBackground(fill && c.back_color);
}

QString button_style(const ControlDef& c)
{
    const QColor text = c.text_color ? qcolor(*c.text_color) : QColor(Qt::black);
    const QColor face = c.back_color ? qcolor(*c.back_color) : QColor(Qt::lightGray);
    return QStringLiteral("QPushButton { color: %1; background-color: %2; border: 1px solid %1; padding: 0; }"
                          "QPushButton:pressed { background-color: %3; }")
        .arg(text.name(), face.name(), face.darker(130).name());
}

}  // namespace kelvaro::ui
