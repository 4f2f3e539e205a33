/*
 * Drags a window by a handle widget: an event filter on the handle records the pointer's offset
 * from the window's corner on a left press, and on each later move places the window at that
 * offset from the pointer.
 */
#include "ui/qt/window_dragger.h"

#include <QMouseEvent>
#include <QWidget>

namespace kelvaro::ui {

WindowDragger::WindowDragger(QWidget* handle, QWidget* window) : QObject(handle), window_(window)
{
    handle->installEventFilter(this);
}

bool WindowDragger::eventFilter(QObject* /*watched*/, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return false;
        dragging_ = true;
        // With the pointer at (500, 300) and the window at (420, 280), grab_ is (80, 20).
        grab_ = e->globalPosition().toPoint() - window_->pos();
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return false;
        window_->move(e->globalPosition().toPoint() - grab_);
        return true;
    }
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return false;
    default: return false;
    }
}

}  // namespace kelvaro::ui
