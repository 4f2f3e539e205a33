// The widget kinds the window definitions need beyond Qt's own: a top-level
// frame whose close request the toolkit decides on, a client area with its
// background picture, labels that report the pointer, a list chosen by
// keyboard too, and a button that takes its colours when first shown.
#pragma once

#include <string>

#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

namespace kelvaro::ui {

// A top-level window. The window manager's close request (its close box,
// Alt+F4) is refused here and reported, for the toolkit to run the handler
// the window binds to it. A modal window that the window manager minimises
// all the same (openbox offers it whatever the window asks) comes back at
// once: it blocks the program's other windows. A hidden window keeps no
// picture of its contents: it is drawn afresh when shown again (the splash
// window stays hidden for the rest of the run).
class WindowFrame : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

signals:
    void closeRequested();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

// The client area: the background colour under the background picture (an
// asset), which is stretched to the area. The picture is held only while the
// area is shown, at the area's size: a hidden window (the splash window, for
// the rest of the run) keeps none.
class ClientArea : public QWidget {
    Q_OBJECT

public:
    ClientArea(QColor background, std::string picture, QWidget* parent);

signals:
    // The area has been drawn for the first time.
    void firstPainted();

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit_picture();

    bool painted_ = false;
    QColor background_;
    std::string picture_;
    QPixmap scaled_;
};

// A label that reports the pointer moving over it and the left button pressed
// on it. A word-wrapped label sets its lines as far apart as its characters
// are high, from the top, as the windows were laid out: the installed CJK
// face spaces its lines wider, and the last lines of a long text would not
// fit its rectangle.
class EventLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override;

    // No text, picture, frame or background: a pane that only takes the
    // pointer, or lets it through. What lies beneath shows unchanged.
    bool shows_nothing() const;

signals:
    void pointerMoved();
    void leftPressed();

protected:
    // A label that shows nothing is not drawn at all: such a pane lies above
    // the playback window's scrolling line, which repaints it a hundred times a second.
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Lays the word-wrapped text out in `width`, drawing it when `painter` is
    // given; the height it takes.
    int lay_out_wrapped(int width, QPainter* painter) const;
};

// A list whose current item is chosen with Return or Enter as well as by a click.
class ChoiceList : public QListWidget {
    Q_OBJECT

public:
    using QListWidget::QListWidget;

signals:
    void currentChosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A push button in its own colours. The style sheet is applied when the button
// is first shown: styling costs time, and a button hidden at start (the splash
// window's Enter button) need not delay the first picture.
class ColourButton : public QPushButton {
    Q_OBJECT

public:
    ColourButton(const QString& caption, QString style, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString style_;
};

}  // namespace kelvaro::ui
