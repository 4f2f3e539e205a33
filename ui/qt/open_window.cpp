/*
 * Translates between the client area that window definitions use and the Qt frame, whose menu bar
 * sits above it, and starts or stops the window's music by its mode.
 */
#include "ui/qt/open_window.h"

#include <QMenuBar>

namespace kelvaro::ui {

Rect OpenWindow::client_rect() const
{
    const QRect g = frame->geometry();
    // The client top is the frame top plus the menu: a frame at y 100 with a 20-pixel menu gives
    // 120.
    return {g.x(), g.y() + menu_height, client->width(), client->height()};
}

void OpenWindow::place(const Rect& r)
{
    const int height = r.height + menu_height;
    frame->setFixedSize(r.width, height);
    // The inverse of client_rect().
    frame->setGeometry(r.left, r.top - menu_height, r.width, height);
    if (menu_bar) menu_bar->setGeometry(0, 0, r.width, menu_height);
    client->setGeometry(0, menu_height, r.width, r.height);
}

void OpenWindow::apply_music_mode()
{
    if (!music) return;
    if (music_mode == 0 || music_mode == 1)
        music->play(midi, music_mode == 0);
    else
        music->stop();
}

}  // namespace kelvaro::ui
