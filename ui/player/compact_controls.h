// The keys the player answers while the pointer lies over its picture: those
// of compact controls, pausing, the volume and seeking. libmpv's own default
// bindings stay off, since among them are keys that end the player (Ctrl+W,
// Ctrl+C, q, the Stop media key) or write files (screenshots), and one libmpv
// serves every playback window of the run.
#pragma once

#include <utility>

namespace kelvaro::ui {

// Pairs of a key, in libmpv's key names, and the libmpv command it runs.
inline constexpr std::pair<const char*, const char*> kCompactControlKeys[] = {
    {"SPACE", "cycle pause"},
    {"p", "cycle pause"},
    {"PLAYPAUSE", "cycle pause"},
    {"PLAY", "cycle pause"},
    {"PAUSE", "cycle pause"},
    {"PLAYONLY", "set pause no"},
    {"PAUSEONLY", "set pause yes"},
    {"9", "add volume -2"},
    {"/", "add volume -2"},
    {"0", "add volume 2"},
    {"*", "add volume 2"},
    {"VOLUME_DOWN", "add volume -2"},
    {"VOLUME_UP", "add volume 2"},
    {"WHEEL_LEFT", "add volume -2"},
    {"WHEEL_RIGHT", "add volume 2"},
    {"m", "cycle mute"},
    {"MUTE", "cycle mute"},
    {"LEFT", "seek -5"},
    {"RIGHT", "seek 5"},
    {"DOWN", "seek -60"},
    {"UP", "seek 60"},
    {"WHEEL_DOWN", "seek -10"},
    {"WHEEL_UP", "seek 10"},
    {"REWIND", "seek -60"},
    {"FORWARD", "seek 60"},
};

}  // namespace kelvaro::ui
