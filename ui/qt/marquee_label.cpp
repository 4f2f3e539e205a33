#include "ui/qt/marquee_label.h"

#include <cstring>

#include <QBackingStore>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include "ui/qt/x11_pictures.h"

namespace kelvaro::ui {

namespace {

bool has_32_bit_pixels(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
}

// Copies `source` of one 32-bit image to `target` in another.
void copy_pixels(const QImage& from, const QRect& source, QImage& to, const QPoint& target)
{
    constexpr int kBytesPerPixel = 4;
    const auto bytes = static_cast<std::size_t>(source.width()) * kBytesPerPixel;
    for (int row = 0; row < source.height(); ++row)
        std::memcpy(to.scanLine(target.y() + row) + target.x() * kBytesPerPixel,
                    from.constScanLine(source.y() + row) + source.x() * kBytesPerPixel, bytes);
}

}  // namespace

MarqueeLabel::MarqueeLabel(const QString& text, QWidget* parent) : EventLabel(text, parent) {}

MarqueeLabel::~MarqueeLabel() { forget_x_server(); }

void MarqueeLabel::move_left_to(int left)
{
    QWidget* const parent = parentWidget();
    const int dx = left - x();
    if (dx == 0) return;
    const QRect before = geometry();
    const QRect after = before.translated(dx, 0);
    const QRect travel = parent ? (before | after) & parent->rect() : QRect();
    if (travel.isEmpty() || !isVisible()) {
        update_backing_store();
        move(left, y());
        return;
    }
    bool overlapped = false;
    const QRegion shown = shown_within(travel, overlapped);
    if (step_on_x_server(before, after, shown)) return;
    update_backing_store();
    // Qt shifts an opaque widget that nothing overlaps by itself, and draws a
    // transparent one afresh over what lies beneath it.
    if (!overlapped || !opaque()) {
        move(left, y());
        return;
    }
    step_through_qt(before, after, shown);
}

QRegion MarqueeLabel::shown_within(const QRect& travel, bool& overlapped) const
{
    QRegion shown(travel);
    overlapped = false;
    bool above = false;
    for (QObject* child : parentWidget()->children()) {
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
    return shown;
}

bool MarqueeLabel::step_on_x_server(const QRect& before, const QRect& after, const QRegion& shown)
{
    QWidget* const parent = parentWidget();
    QWidget* const top = window();
    QBackingStore* const store = top->backingStore();
    QPaintDevice* const device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || !updatesEnabled() || !parent->updatesEnabled() ||
        !pictures_on_x_server())
        return false;
    const auto& stored = *static_cast<const QImage*>(device);
    const QPoint origin = parent->mapTo(top, QPoint());
    // In the parent: the line where it shows now, and the ground it uncovers there.
    const QRegion line = shown & after;
    const QRegion uncovered = (shown & before) - after;
    const QRegion drawn = (line | uncovered).translated(origin);
    if (!has_32_bit_pixels(stored) || !stored.rect().contains(drawn.boundingRect())) return false;
    // Of that, what lies on the screen: a window parked out of sight draws nothing.
    const QRect screen = top->screen()->virtualGeometry();
    const QRegion visible = QRegion(QRect(top->mapFromGlobal(screen.topLeft()), screen.size())).translated(-origin);

    // Of the move, Qt is to draw nothing, in the line or where it was: its
    // pixels follow here. The move comes first: where Qt shifts an opaque
    // widget that nothing overlaps by itself, what it shifted is drawn over.
    parent->setAttribute(Qt::WA_UpdatesDisabled, true);
    setAttribute(Qt::WA_UpdatesDisabled, true);
    move(after.topLeft());
    setAttribute(Qt::WA_UpdatesDisabled, false);
    parent->setAttribute(Qt::WA_UpdatesDisabled, false);

    stale_ += drawn;
    const QRegion line_seen = line & visible;
    const QRegion uncovered_seen = uncovered & visible;
    if (line_seen.isEmpty() && uncovered_seen.isEmpty()) return true;
    if (x_picture_is_overlay_) {
        // The ground everywhere, and the line's text over it where it is now.
        const QRegion target = (line_seen | uncovered_seen).translated(origin);
        x_server_->copy_with_overlay(x_ground_, target.boundingRect().topLeft() - (ground_row_.topLeft() + origin),
                                     x_picture_, after.topLeft() + origin, target);
    } else {
        for (const QRect& part : line_seen)
            x_server_->copy(x_picture_, part.translated(-after.topLeft()), part.topLeft() + origin);
        for (const QRect& part : uncovered_seen)
            x_server_->copy(x_ground_, part.translated(-ground_row_.topLeft()), part.topLeft() + origin);
    }
    x_server_->flush();
    return true;
}

void MarqueeLabel::update_backing_store()
{
    if (stale_.isEmpty()) return;
    QWidget* const top = window();
    QBackingStore* const store = top->backingStore();
    QPaintDevice* const device = store ? store->paintDevice() : nullptr;
    // Where it still shows: controls above the line may have come since.
    const QPoint origin = parentWidget()->mapTo(top, QPoint());
    bool overlapped = false;
    const QRegion shown = shown_within(parentWidget()->rect(), overlapped).translated(origin) & stale_;
    stale_ = QRegion();
    if (!device || device->devType() != QInternal::Image) return;
    auto& stored = *static_cast<QImage*>(device);
    if (!has_32_bit_pixels(stored) || !stored.rect().contains(shown.boundingRect())) return;
    const QRect line = geometry().translated(origin);
    const QRect row = ground_row_.translated(origin);
    // A line without a picture of its present look is drawn by Qt anew.
    const bool drawn_by_qt = picture_.isNull() || picture_text_ != text() || picture_.size() != size();
    store->beginPaint(shown);
    if (x_picture_is_overlay_) {
        for (const QRect& part : shown) copy_pixels(ground_, part.translated(-row.topLeft()), stored, part.topLeft());
        if (!drawn_by_qt) {
            QPainter painter(&stored);
            painter.setClipRegion(shown & line);
            painter.drawImage(line.topLeft(), picture_);
        }
    } else {
        if (!drawn_by_qt)
            for (const QRect& part : shown & line)
                copy_pixels(picture_, part.translated(-line.topLeft()), stored, part.topLeft());
        for (const QRect& part : shown - line)
            copy_pixels(ground_, part.translated(-row.topLeft()), stored, part.topLeft());
    }
    store->endPaint();
}

// Qt draws and shows the window again from its backing store on these.
bool MarqueeLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose) update_backing_store();
    return EventLabel::eventFilter(watched, event);
}

bool MarqueeLabel::pictures_on_x_server()
{
    // The picture follows the line's first paint; the X server's pixels are device pixels.
    if (picture_.isNull() || picture_text_ != text() || picture_.devicePixelRatio() != 1.0) return false;
    QWidget* const top = window();
    if (const WId id = top->winId(); id != x_server_window_) {
        forget_x_server();
        x_server_ = X11Pictures::for_window(top);
        x_server_window_ = id;
        if (x_server_) {
            watched_ = {top, top->windowHandle()};
            for (QObject* watched : watched_) watched->installEventFilter(this);
        }
    }
    if (!x_server_ || !ground_is_parent_alone()) return false;
    if (!x_picture_) {
        x_picture_is_overlay_ = picture_.hasAlphaChannel();
        x_picture_ = x_picture_is_overlay_ ? x_server_->keep_overlay(picture_) : x_server_->keep(picture_);
    }
    const QRect row(0, y(), parentWidget()->width(), height());
    if (row != ground_row_) {
        update_backing_store();
        ground_ = QImage(row.size(), QImage::Format_RGB32);
        parentWidget()->render(&ground_, QPoint(), QRegion(row), QWidget::DrawWindowBackground);
        if (x_ground_) x_server_->drop(x_ground_);
        x_ground_ = x_server_->keep(ground_);
        ground_row_ = row;
    }
    return x_picture_ && x_ground_;
}

// Beneath the line lies what the parent draws of itself, which it draws
// whole, and no control below the line reaches into its row. The parent's
// look is taken to stay as it is while the line scrolls.
bool MarqueeLabel::ground_is_parent_alone() const
{
    const QWidget* parent = parentWidget();
    if (!parent->testAttribute(Qt::WA_OpaquePaintEvent) &&
        !(parent->autoFillBackground() && parent->palette().brush(parent->backgroundRole()).isOpaque()))
        return false;
    const QRect row(0, y(), parent->width(), height());
    for (QObject* child : parent->children()) {
        if (child == this) return true;
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (sibling && !sibling->isWindow() && sibling->isVisible() && sibling->geometry().intersects(row)) return false;
    }
    return true;
}

void MarqueeLabel::forget_x_server()
{
    for (QObject* watched : watched_)
        if (watched) watched->removeEventFilter(this);
    watched_.clear();
    if (x_server_) {
        drop_x_picture();
        if (x_ground_) x_server_->drop(x_ground_);
    }
    x_server_.reset();
    x_server_window_ = 0;
    x_picture_ = 0;
    x_ground_ = 0;
    ground_ = QImage();
    ground_row_ = QRect();
    stale_ = QRegion();
}

void MarqueeLabel::step_through_qt(const QRect& before, const QRect& after, const QRegion& shown)
{
    QWidget* const parent = parentWidget();
    for (const QRect& part : shown & before) parent->scroll(after.x() - before.x(), 0, part);
    // The shifted pixels are the line's picture at its new place already: of
    // the move, only what it uncovers in the parent is to be drawn.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    move(after.topLeft());
    setAttribute(Qt::WA_UpdatesDisabled, false);
    // What comes into view beyond the old place. The parent draws it, so that
    // a further shift before it is drawn moves that request along.
    parent->update(shown & (QRegion(after) - before));
}

void MarqueeLabel::paintEvent(QPaintEvent* event)
{
    const bool stale = picture_.isNull() || picture_text_ != text();
    if (drawing_picture_ || stale) {
        // QLabel's own drawing: into the picture, or on screen until there is one.
        EventLabel::paintEvent(event);
        // A widget cannot be rendered while it paints: the picture follows.
        if (stale && !drawing_picture_)
            QMetaObject::invokeMethod(this, &MarqueeLabel::draw_picture, Qt::QueuedConnection);
        return;
    }
    // Over what lies beneath, where the picture has an alpha channel.
    const qreal ratio = picture_.devicePixelRatio();
    const QRectF area = event->rect();
    QPainter painter(this);
    painter.drawImage(area, picture_, QRectF(area.topLeft() * ratio, area.size() * ratio));
}

void MarqueeLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange: forget_picture(); break;
    default: break;
    }
    EventLabel::changeEvent(event);
}

void MarqueeLabel::resizeEvent(QResizeEvent* event)
{
    forget_picture();
    EventLabel::resizeEvent(event);
}

bool MarqueeLabel::opaque() const
{
    return autoFillBackground() && palette().brush(backgroundRole()).isOpaque();
}

void MarqueeLabel::draw_picture()
{
    if (!picture_.isNull() && picture_text_ == text()) return;
    const qreal ratio = devicePixelRatioF();
    // A transparent line's text, with the alpha channel that lets what lies
    // beneath show through. Qt gives up subpixel antialiasing there, as it
    // must where it cannot know the colours beneath.
    const bool covers = opaque();
    QImage picture(size() * ratio, covers ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(covers ? palette().color(backgroundRole()) : QColor(Qt::transparent));
    drawing_picture_ = true;
    render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    drawing_picture_ = false;
    forget_picture();
    picture_ = std::move(picture);
    picture_text_ = text();
}

void MarqueeLabel::forget_picture()
{
    picture_ = QImage();
    drop_x_picture();
}

void MarqueeLabel::drop_x_picture()
{
    if (!x_picture_) return;
    if (x_picture_is_overlay_)
        x_server_->drop_overlay(x_picture_);
    else
        x_server_->drop(x_picture_);
    x_picture_ = 0;
}

}  // namespace kelvaro::ui
