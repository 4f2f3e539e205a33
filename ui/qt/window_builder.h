// Builds the widgets of a window from its definition: the frame, the client
// area with its picture, the menu bar, every control in its stacking order,
// timers, pointers, move handles and music. Every event of the widgets goes to
// the handler the definition names, through `dispatch`.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QCursor>
#include <QIcon>

#include "ui/qt/open_window.h"

namespace kelvaro::ui {

class WindowBuilder {
public:
    using Dispatch = std::function<void(const std::string& handler)>;
    // Makes the player control's widget inside `parent`.
    using MakePlayer = std::function<QWidget*(QWidget* parent)>;

    // A QApplication must exist already.
    WindowBuilder(Dispatch dispatch, MakePlayer make_player);

    // The window built at its stored place but not yet shown; `owner`: the
    // window that owns it, if any; `modal` blocks the other windows while it is shown.
    std::unique_ptr<OpenWindow> build(const WindowDef& def, OpenWindow* owner, bool modal);

private:
    const QCursor& cursor(Pointer pointer);
    void add_menus(OpenWindow& w);
    void add_controls(OpenWindow& w);
    QtControl make_control(OpenWindow& w, const ControlDef& def, QWidget* parent);
    QWidget* make_widget(OpenWindow& w, const ControlDef& def, QWidget* parent);
    const QIcon& icon(const std::string& asset);

    Dispatch dispatch_;
    MakePlayer make_player_;
    std::map<Pointer, QCursor> cursors_;  // made once each
    std::map<std::string, QIcon> icons_;  // by asset, made once
};

}  // namespace kelvaro::ui
