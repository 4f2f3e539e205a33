// A scrolling line: a label that moves sideways one pixel at a time, a hundred
// times a second, for as long as its window is open.
//
// Laid out and drawn afresh on every step, with every control above it, such a
// line cost several times the CPU of the video it runs under. An opaque line is
// drawn once into a picture instead and, where other controls overlap it (Qt
// then repaints it whole), moved by shifting its pixels where it shows: only
// the columns that come into view are drawn. A transparent line is drawn and
// moved as any label.
#pragma once

#include <QPixmap>
#include <QString>

#include "ui/qt/qt_widgets.h"

class QRegion;

namespace kelvaro::ui {

class MarqueeLabel : public EventLabel {
    Q_OBJECT

public:
    using EventLabel::EventLabel;

    // Moves the line to `left` in its parent: the same as move(left, y()) to
    // everything that reads the geometry, drawing only what changes.
    void move_left_to(int left);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool opaque() const;
    void draw_picture();

    // An opaque line as QLabel draws it, for the text, font, palette and size it was drawn with.
    QPixmap picture_;
    QString picture_text_;
    bool drawing_picture_ = false;
};

}  // namespace kelvaro::ui
