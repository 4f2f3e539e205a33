// One open window of the Qt toolkit: its widgets, timers, music and state, by
// the names of its definition.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "ui/music/midi_music.h"
#include "ui/qt/qt_widgets.h"
#include "ui/toolkit/window_def.h"

class QEventLoop;
class QMenuBar;
class QTimer;

namespace kelvaro::ui {

struct QtControl {
    const ControlDef* def = nullptr;
    QWidget* widget = nullptr;  // owned by the frame; none for timers
    QTimer* timer = nullptr;    // timers only, owned by the frame
    int interval = 0;           // timers: the interval last set, as given
};

struct OpenWindow {
    const WindowDef* def = nullptr;
    std::optional<std::string> parent;
    std::unique_ptr<WindowFrame> frame;
    // The context of every connection to the window's widgets: resetting it
    // cuts them all at once, while the widgets themselves may live a little
    // longer. Declared after the frame, so that it goes first.
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
    ClientArea* client = nullptr;  // below the menu bar
    QMenuBar* menu_bar = nullptr;
    int menu_height = 0;
    bool visible = true;
    std::map<std::string, QtControl> controls;
    std::unique_ptr<MidiMusic> music;
    std::string midi;  // the music's file
    int music_mode = 0;
    // The loop its loader waits in while the window is modal; set only while
    // that loop runs.
    QEventLoop* modal_loop = nullptr;

    // The client area on the screen.
    Rect client_rect() const;
    // Moves and sizes the window so that its client area covers `client`.
    void place(const Rect& client);
    // Starts or stops the music as its mode says: 0 loops, 1 plays once, anything else is silent.
    void apply_music_mode();
};

}  // namespace kelvaro::ui
