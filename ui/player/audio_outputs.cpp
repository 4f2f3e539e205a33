/*
 * Builds libmpv's `ao` value once per process by probing the environment and filesystem for a
 * PipeWire socket, a PulseAudio socket and ALSA device nodes, always ending on null. The helpers
 * read paths from the environment and test existence without throwing.
 */
#include "ui/player/audio_outputs.h"

#include <cstdlib>
#include <filesystem>

namespace kelvaro::ui {

namespace {

std::filesystem::path environment_path(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable gives an empty path, which callers treat as absent.
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

bool present(const std::filesystem::path& path)
{
    std::error_code ignored;
    // Errors such as denied access count as absent rather than throwing.
    return std::filesystem::exists(path, ignored);
}

// The places where the servers' clients look for them first.
bool pipewire_running()
{
    std::filesystem::path dir = environment_path("PIPEWIRE_RUNTIME_DIR");
    if (dir.empty()) dir = environment_path("XDG_RUNTIME_DIR");
    const char* remote = std::getenv("PIPEWIRE_REMOTE");
    // PIPEWIRE_REMOTE names the socket inside the directory; without it, pipewire-0.
    return !dir.empty() && present(dir / (remote ? remote : "pipewire-0"));
}

bool pulseaudio_running()
{
    // Any PULSE_SERVER, even an empty one, counts as a running server.
    if (std::getenv("PULSE_SERVER")) return true;
    std::filesystem::path dir = environment_path("PULSE_RUNTIME_PATH");
    if (dir.empty()) {
        dir = environment_path("XDG_RUNTIME_DIR");
        if (!dir.empty()) dir /= "pulse";
    }
    return !dir.empty() && present(dir / "native");
}

bool sound_cards_present() { return present("/dev/snd"); }

}  // namespace

const std::string& audio_output_list()
{
    // Probed only on the first call; later changes to the environment or sockets go unseen.
    static const std::string list = [] {
        std::string outputs;
        if (pipewire_running()) outputs += "pipewire,";
        if (pulseaudio_running()) outputs += "pulse,";
        if (sound_cards_present()) outputs += "alsa,";
        // Example: with only /dev/snd present, the list is "alsa,null".
        return outputs + "null";
    }();
    return list;
}

}  // namespace kelvaro::ui
