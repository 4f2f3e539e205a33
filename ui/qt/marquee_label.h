// A scrolling line: a label that moves sideways one pixel at a time, a hundred
// times a second, for as long as its window is open.
//
// Laid out and drawn afresh on every step, with every control above it, such a
// line cost several times the CPU of the video it runs under; shifted and
// drawn column by column through Qt's repaint machinery, still over a quarter
// of it. A line is therefore drawn once into a picture, which goes to the X
// server together with what its parent shows beneath it: each step then has
// the X server copy the line, where it shows, from there into the window. A
// transparent line's picture has an alpha channel, and the X server lays it
// over the ground (RENDER). Where the window lies off the screen, a step
// draws nothing. Qt's backing store is brought up to date only before Qt next
// draws or shows the window again from it, so that it shows the line where it
// is. Where that cannot be done (not on X11, a scaled screen), an opaque line
// is shifted through Qt where other controls overlap it, and any line is
// moved as any widget otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QString>

#include "ui/qt/qt_widgets.h"

namespace kelvaro::ui {

class X11Pictures;

class MarqueeLabel : public EventLabel {
    Q_OBJECT

public:
    MarqueeLabel(const QString& text, QWidget* parent);
    ~MarqueeLabel() override;

    // Moves the line to `left` in its parent: the same as move(left, y()) to
    // everything that reads the geometry, drawing only what changes.
    void move_left_to(int left);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool opaque() const;
    void draw_picture();
    void forget_picture();
    // Where the line shows within `travel`: less the controls above it that
    // draw. `overlapped`: whether any control above it lies in `travel`.
    QRegion shown_within(const QRect& travel, bool& overlapped) const;
    // Moves the line from `before` to `after` by copies on the X server; false,
    // with nothing done, where that cannot be done.
    bool step_on_x_server(const QRect& before, const QRect& after, const QRegion& shown);
    // The picture and the ground on the X server, for the window the line is in now.
    bool pictures_on_x_server();
    // What the parent shows beneath the line's row, for the pictures.
    bool ground_is_parent_alone() const;
    void forget_x_server();
    void drop_x_picture();
    // Brings Qt's backing store up to date where the X server was drawn on
    // behind its back: the line where it is now, the ground elsewhere.
    void update_backing_store();
    // Shifts the line's pixels through Qt where it shows.
    void step_through_qt(const QRect& before, const QRect& after, const QRegion& shown);

    // The line as QLabel draws it, for the text, font, palette and size it was
    // drawn with: over its background colour, or over nothing (alpha 0) where
    // it is transparent.
    QImage picture_;
    QString picture_text_;
    bool drawing_picture_ = false;

    // The X server's copies: the picture, and the parent's ground along the
    // line's row (ground_row_, in the parent) as the parent alone draws it.
    std::unique_ptr<X11Pictures> x_server_;
    WId x_server_window_ = 0;  // the window x_server_ was sought for
    std::uint32_t x_picture_ = 0;
    bool x_picture_is_overlay_ = false;  // kept with its alpha channel, to be laid over the ground
    std::uint32_t x_ground_ = 0;
    QImage ground_;
    QRect ground_row_;
    // Where the window's backing store, in its own coordinates, still shows
    // the line where it was before steps on the X server.
    QRegion stale_;
    // The window and its QWindow, watched for Qt drawing or showing again.
    std::vector<QPointer<QObject>> watched_;
};

}  // namespace kelvaro::ui
