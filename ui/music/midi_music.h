// Background music: a Standard MIDI File played with FluidSynth through the
// desktop's audio. Without a sound device or soundfont the program runs on
// silently.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace kelvaro::ui {

class MidiMusic {
public:
    // The General MIDI soundfont the music is played with.
    static std::filesystem::path default_soundfont();

    MidiMusic();
    ~MidiMusic();
    MidiMusic(const MidiMusic&) = delete;
    MidiMusic& operator=(const MidiMusic&) = delete;

    // Starts playing the MIDI file held in `midi` (the file's bytes), once or
    // looping. False, with nothing playing, when no audio device, soundfont or
    // valid file is at hand.
    bool play(const std::string& midi, bool loop);
    void stop();
    bool playing() const;

    // Renders the MIDI file to a 16-bit stereo WAV file, without a sound device.
    static bool render_to_wav(const std::string& midi, const std::filesystem::path& soundfont,
                              const std::filesystem::path& wav, int sample_rate = 44100);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvaro::ui
