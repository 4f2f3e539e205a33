/*
 * Widget subclasses with the program's behaviour. The frame turns close requests into a signal and
 * drops its backing store when hidden. The client area paints its colour and a stretched picture
 * and signals its first paint. The label draws wrapped text at fixed line spacing and signals
 * pointer events, the list signals a Return or Enter choice, and the button styles itself on first
 * show. Several steps use zero-delay single-shot timers so that they run after the current event
 * is done.
 */
#include "ui/qt/qt_widgets.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>

#include "ui/qt/qt_values.h"

namespace kelvaro::ui {

void WindowFrame::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restored once the window manager is done minimising it.
    if (event->type() == QEvent::WindowStateChange && isModal() && isMinimized())
        QTimer::singleShot(0, this, [this] {
            if (isModal() && isMinimized()) showNormal();
        });
}

void WindowFrame::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open; whether it goes is left to whatever handles
    // closeRequested.
    event->ignore();
    emit closeRequested();
}

void WindowFrame::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Emptied once the hiding is over. Qt sizes the backing store to the
    // window again, and repaints all of it, before the window is next drawn.
    QTimer::singleShot(0, this, [this] {
        // A zero-sized backing store frees the hidden window's stored pixels.
        if (!isVisible() && backingStore()) backingStore()->resize(QSize(0, 0));
    });
}

ClientArea::ClientArea(QColor background, std::string picture, QWidget* parent)
    : QWidget(parent), background_(background), picture_(std::move(picture))
{
    // paintEvent fills every rectangle it is given, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClientArea::hideEvent(QHideEvent* event)
{
    scaled_ = QPixmap();
    QWidget::hideEvent(event);
}

void ClientArea::fit_picture()
{
    // Rescaled only when the area's size has changed since the last scaling, or after hideEvent
    // dropped the picture.
    if (picture_.empty() || scaled_.size() == size()) return;
    scaled_ = asset_pixmap(picture_).scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ClientArea::paintEvent(QPaintEvent* event)
{
    // The picture is decoded and scaled when it is first drawn, not when the
    // window is shown: a window goes on the screen before its first paint.
    fit_picture();
    QPainter painter(this);
    painter.fillRect(event->rect(), background_);
    // Source and target rectangles are the same, so only the damaged part of the scaled picture is
    // copied.
    if (!scaled_.isNull()) painter.drawPixmap(event->rect(), scaled_, event->rect());
    if (!painted_) {
        painted_ = true;
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, &ClientArea::firstPainted);
    }
}

bool EventLabel::shows_nothing() const
{
    return text().isEmpty() && pixmap().isNull() && !autoFillBackground() && frameShape() == QFrame::NoFrame;
}

int EventLabel::lay_out_wrapped(int width, QPainter* painter) const
{
    // Lines step by the font's pixel size when it has one, else by the metrics' height: a 12-pixel
    // font puts lines at y = 0, 12, 24, and an empty paragraph adds one step.
    const int step = font().pixelSize() > 0 ? font().pixelSize() : fontMetrics().height();
    int y = 0;
    for (QString paragraph : text().split(QLatin1Char('\n'))) {
        // Drops the carriage return of a CRLF line ending.
        if (paragraph.endsWith(QLatin1Char('\r'))) paragraph.chop(1);
        if (paragraph.isEmpty()) {
            y += step;
            continue;
        }
        QTextLayout layout(paragraph, font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += step;
        }
        layout.endLayout();
        if (painter) layout.draw(painter, QPointF(contentsRect().topLeft()));
    }
    return y;
}

int EventLabel::heightForWidth(int width) const
{
    // Wrapped labels measure with the same layout they paint with, so the height asked for is the
    // height drawn.
    return wordWrap() ? lay_out_wrapped(width, nullptr) : QLabel::heightForWidth(width);
}

void EventLabel::paintEvent(QPaintEvent* event)
{
    if (shows_nothing()) return;
    if (!wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    lay_out_wrapped(contentsRect().width(), &painter);
}

void EventLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    emit pointerMoved();
}

void EventLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    emit pointerMoved();
}

void EventLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit leftPressed();
}

void ChoiceList::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Without a current item, Return and Enter get the list's default handling.
    if (enter && currentItem()) {
        emit currentChosen();
        return;
    }
    QListWidget::keyPressEvent(event);
}

ColourButton::ColourButton(const QString& caption, QString style, QWidget* parent)
    : QPushButton(caption, parent), style_(std::move(style))
{
}

void ColourButton::showEvent(QShowEvent* event)
{
    // std::exchange empties style_, so the sheet is applied on the first show only.
    if (!style_.isEmpty()) setStyleSheet(std::exchange(style_, QString()));
    QPushButton::showEvent(event);
}

}  // namespace kelvaro::ui
