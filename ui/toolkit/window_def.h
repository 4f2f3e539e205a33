// Window definitions as plain data: every window of the program and its controls,
// with kind, name, rectangle, initial visibility, texts, colours, fonts, pointer
// and the name of the handler bound to each event. Shared by the headless and the
// Qt toolkit; neither the handlers nor these definitions know anything of Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvaro::ui {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool contains(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
    bool operator==(const Rect&) const = default;
};

// #RRGGBB
struct Color {
    std::uint32_t rgb = 0;
    bool operator==(const Color&) const = default;
};

// The colours the window definitions use again and again.
inline constexpr Color kBlack{0x000000};
inline constexpr Color kWhite{0xFFFFFF};
inline constexpr Color kYellow{0xFFFF00};
inline constexpr Color kRed{0xFF0000};
inline constexpr Color kMaroon{0x800000};

struct Font {
    std::string face;  // empty: the toolkit's default face
    int pixel_height = 0;  // character height in pixels; 0: the default size
    int weight = 400;  // 400 normal, 700 bold
    bool underline = false;
    std::string charset;  // as stored in the definition ("GB2312", "Big5")
};

enum class ControlKind {
    PushButton,        // push button with its own colour pair
    TransparentLabel,  // draws only its text
    Label,             // text on its own background colour
    EditBox,
    GroupBox,
    PictureBox,
    List,              // tree box used as a flat list
    Timer,
    Player,            // the embedded media player
};

enum class Pointer { System, Arrow, Move, IBeam };

enum class Align { Left, Centre, Right };

struct ControlDef {
    std::string name;
    ControlKind kind = ControlKind::Label;
    Rect rect;                // relative to the client area, or to `parent`
    std::string parent;       // the group box that holds this control, if any
    bool visible = true;
    std::string text;         // caption, label text or edit box text
    std::vector<std::string> items;  // list items, in index order
    std::optional<Color> text_color;
    std::optional<Color> back_color;  // push button face, label/list/edit background
    std::optional<Font> font;
    Align align = Align::Left;
    bool multiline = false;
    bool word_wrap = false;
    Pointer pointer = Pointer::System;
    bool pointer_transparent = false;  // takes no pointer events; they go to what lies below
    bool scrolls = false;     // a label moved sideways a pixel at a time, for as long as it is open
    std::string picture;      // asset name of a picture box's image
    int interval = 0;         // timers, in milliseconds

    // Handler names bound to the control's events; empty: not bound.
    std::string on_click;          // push button clicked
    std::string on_item_chosen;    // list item chosen
    std::string on_tick;           // timer tick
    std::string on_pointer_move;   // pointer moved over a label
    std::string on_left_press;     // left button pressed on a label
};

// A control with its name, kind, rectangle and pointer; the rest as defaulted.
inline ControlDef control_def(std::string name, ControlKind kind, Rect rect, Pointer pointer = Pointer::System)
{
    ControlDef c;
    c.name = std::move(name);
    c.kind = kind;
    c.rect = rect;
    c.pointer = pointer;
    return c;
}

struct MenuDef {
    std::string caption;
    std::string item;
    std::string handler;
};

struct WindowDef {
    std::string name;
    Rect rect;                 // stored position and client size
    bool framed = false;       // frame with a title bar
    // The handler of the title bar's close box, which the window manager's
    // close request (Alt+F4) runs as well; empty: no close box, and such a
    // request is refused.
    std::string on_close_box;
    std::string title;
    Color background;
    std::string background_picture;  // asset name; drawn scaled to the client area
    std::string icon;                // asset name
    std::string music;               // asset name of the background MIDI music
    Pointer pointer = Pointer::System;
    std::string on_created;
    std::vector<MenuDef> menus;
    std::vector<ControlDef> controls;  // uppermost first

    const ControlDef* find(const std::string& control) const
    {
        for (const auto& c : controls)
            if (c.name == control) return &c;
        return nullptr;
    }
};

}  // namespace kelvaro::ui
