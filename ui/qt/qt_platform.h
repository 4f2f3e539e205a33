// How Qt is to run the program's windows, chosen before the QApplication exists.
#pragma once

namespace kelvaro::ui {

// The xcb platform: the embedded player draws into X11 windows and the windows
// are placed absolutely, so on a Wayland desktop the program runs under
// XWayland. Window contents reach the X server over the connection itself,
// not through MIT-SHM shared memory: a scrolling line draws a column or two a
// hundred times a second, and through shared memory Qt waits for the X server
// to have read the last step's pixels before it draws the next one.
void choose_qt_platform();

}  // namespace kelvaro::ui
