// Conversions from the window definitions' plain values to Qt's: texts,
// colours, rectangles, fonts, alignment, palettes and the program's assets.
#pragma once

#include <string>

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "ui/toolkit/window_def.h"

class QWidget;

namespace kelvaro::ui {

// Installed with the program; stands in for the faces the definitions name that are not.
inline const QString kDefaultFace = QStringLiteral("WenQuanYi Micro Hei");
inline constexpr int kDefaultPixelSize = 12;

inline QString qstr(const std::string& text) { return QString::fromStdString(text); }
inline QColor qcolor(Color c) { return QColor::fromRgb(c.rgb); }
inline QRect qrect(const Rect& r) { return {r.left, r.top, r.width, r.height}; }
inline Rect from_qrect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The resource path of an asset, by its name in the definitions.
QString asset_path(const std::string& name);
// An asset's bytes; empty when there is none.
std::string read_asset(const std::string& name);
// An asset's picture, decoded afresh by the handler its name's suffix names.
// Not through QPixmap's own loading: that keeps every picture in Qt's pixmap
// cache for the rest of the run (the icon alone is ten megabytes decoded), and
// Qt first offers each PNG file to every image format plugin, loading them all.
QPixmap asset_pixmap(const std::string& name);

// The icon at the sizes desktops draw it.
QIcon window_icon(const std::string& asset);

QFont control_font(const Font& f);
Qt::Alignment alignment(Align a);

// A control's colour pair in the palette roles the widget draws with; `fill`
// paints the background colour behind the widget.
void set_colours(QWidget* widget, const ControlDef& c, QPalette::ColorRole text, QPalette::ColorRole back, bool fill);

// The style of a push button with its own colours: a flat face in the button's
// colour, framed in its caption colour.
QString button_style(const ControlDef& c);

}  // namespace kelvaro::ui
