// Lets the user drag a frameless window by its move handles: the controls that
// show the four-way move pointer promise it.
#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace kelvaro::ui {

class WindowDragger : public QObject {
public:
    // Dragging `handle` with the left button moves `window`.
    WindowDragger(QWidget* handle, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QPoint grab_;  // the pointer's offset from the window's corner while dragging
    bool dragging_ = false;
};

}  // namespace kelvaro::ui
