#include "ui/qt/marquee_label.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace kelvaro::ui {

void MarqueeLabel::move_left_to(int left)
{
    QWidget* const parent = parentWidget();
    const int dx = left - x();
    if (dx == 0) return;
    const QRect before = geometry();
    const QRect after = before.translated(dx, 0);
    const QRect travel = parent ? (before | after) & parent->rect() : QRect();
    if (travel.isEmpty() || !isVisible() || !opaque()) {
        move(left, y());
        return;
    }

    // Where the line shows: its travel less the controls stacked above it that draw.
    QRegion shown(travel);
    bool overlapped = false;
    bool above = false;
    for (QObject* child : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (!sibling || sibling->isWindow()) continue;
        if (!above) {
            above = sibling == this;
            continue;
        }
        if (!sibling->isVisible() || !sibling->geometry().intersects(travel)) continue;
        overlapped = true;
        const auto* pane = qobject_cast<const EventLabel*>(sibling);
        if (!pane || !pane->shows_nothing()) shown -= sibling->geometry();
    }
    // Qt shifts an opaque widget that nothing overlaps by itself.
    if (!overlapped) {
        move(left, y());
        return;
    }

    for (const QRect& part : shown & before) parent->scroll(dx, 0, part);
    // The shifted pixels are the line's picture at its new place already: of
    // the move, only what it uncovers in the parent is to be drawn.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    move(left, y());
    setAttribute(Qt::WA_UpdatesDisabled, false);
    // What comes into view beyond the old place. The parent draws it, so that
    // a further shift before it is drawn moves that request along.
    parent->update(shown & (QRegion(after) - before));
}

void MarqueeLabel::paintEvent(QPaintEvent* event)
{
    const bool stale = picture_.isNull() || picture_text_ != text();
    // A transparent line is drawn as any label is: its text could only be
    // kept in a picture with an alpha channel, where Qt gives up subpixel
    // antialiasing.
    if (drawing_picture_ || stale || !opaque()) {
        // QLabel's own drawing: into the picture, or on screen until there is one.
        EventLabel::paintEvent(event);
        // A widget cannot be rendered while it paints: the picture follows.
        if (stale && !drawing_picture_ && opaque())
            QMetaObject::invokeMethod(this, &MarqueeLabel::draw_picture, Qt::QueuedConnection);
        return;
    }
    const qreal ratio = picture_.devicePixelRatio();
    const QRectF area = event->rect();
    QPainter painter(this);
    painter.drawPixmap(area, picture_, QRectF(area.topLeft() * ratio, area.size() * ratio));
}

void MarqueeLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange: picture_ = QPixmap(); break;
    default: break;
    }
    EventLabel::changeEvent(event);
}

void MarqueeLabel::resizeEvent(QResizeEvent* event)
{
    picture_ = QPixmap();
    EventLabel::resizeEvent(event);
}

bool MarqueeLabel::opaque() const
{
    return autoFillBackground() && palette().brush(backgroundRole()).isOpaque();
}

void MarqueeLabel::draw_picture()
{
    if ((!picture_.isNull() && picture_text_ == text()) || !opaque()) return;
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(palette().color(backgroundRole()));
    drawing_picture_ = true;
    render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    drawing_picture_ = false;
    picture_ = std::move(picture);
    picture_text_ = text();
}

}  // namespace kelvaro::ui
