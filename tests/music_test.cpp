// The splash music: a format-1 MIDI file with eight tracks that FluidSynth renders audibly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "ui/music/midi_music.h"

namespace kelvaro::ui {
namespace {

// Read from the source tree, so these tests need the asset file in place, not a build copy.
const std::filesystem::path kMidi = std::filesystem::path(KELVARO_SOURCE_DIR) / "assets" / "splash_music.mid";

// Reads the whole file as bytes; a missing file reads as an empty string.
std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Big-endian 16-bit value, e.g. bytes 0x01 0x02 give 258.
int be16(const std::string& s, size_t at)
{
    return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
}

TEST(SplashMusic, IsAFormatOneFileWithEightTracks)
{
    const std::string midi = read_file(kMidi);
    ASSERT_GE(midi.size(), 14u);
    EXPECT_EQ(midi.substr(0, 4), "MThd");
    EXPECT_EQ(be16(midi, 8), 1);   // format
    EXPECT_EQ(be16(midi, 10), 8);  // tracks
    size_t tracks = 0;
    // Walks the chunks after the 14-byte header: each track header is 8 bytes with a 32-bit
    // big-endian length built from two be16 halves, and the loop stops once fewer than 8 bytes
    // remain.
    for (size_t at = 14; at + 8 <= midi.size(); ++tracks) {
        ASSERT_EQ(midi.substr(at, 4), "MTrk");
        const size_t len = (static_cast<size_t>(be16(midi, at + 4)) << 16) | static_cast<size_t>(be16(midi, at + 6));
        at += 8 + len;
    }
    EXPECT_EQ(tracks, 8u);
}

TEST(SplashMusic, RendersToAudibleSound)
{
    const auto wav = std::filesystem::temp_directory_path() / "kelvaro-splash-music.wav";
    ASSERT_TRUE(MidiMusic::render_to_wav(read_file(kMidi), MidiMusic::default_soundfont(), wav, 22050));
    const std::string data = read_file(wav);
    std::filesystem::remove(wav);
    const size_t pos = data.find("data");
    ASSERT_NE(pos, std::string::npos);
    // 16-bit samples after the "data" tag and its 4-byte size; two per frame at 22050 Hz, e.g.
    // 1,764,000 samples give 40 s.
    const size_t samples = (data.size() - pos - 8) / 2;
    const double seconds = static_cast<double>(samples) / 2 / 22050;
    EXPECT_GT(seconds, 20.0);
    double sum = 0;
    int peak = 0;
    for (size_t i = 0; i < samples; ++i) {
        const auto lo = static_cast<unsigned char>(data[pos + 8 + 2 * i]);
        const auto hi = static_cast<unsigned char>(data[pos + 9 + 2 * i]);
        const int v = static_cast<std::int16_t>(lo | (hi << 8));
        peak = std::max(peak, std::abs(v));
        sum += static_cast<double>(v) * v;
    }
    // Both a peak and an RMS floor, so a nearly silent render fails.
    EXPECT_GT(peak, 1000);
    EXPECT_GT(std::sqrt(sum / static_cast<double>(samples)), 100.0);
}

TEST(SplashMusic, BrokenInputIsRefused)
{
    const auto wav = std::filesystem::temp_directory_path() / "kelvaro-broken.wav";
    EXPECT_FALSE(MidiMusic::render_to_wav("not a midi file", MidiMusic::default_soundfont(), wav));
    EXPECT_FALSE(MidiMusic::render_to_wav(read_file(kMidi), "/nonexistent/soundfont.sf2", wav));
    std::filesystem::remove(wav);

    // Playing goes on or fails quietly (there may be no sound device); stopping is always safe.
    MidiMusic music;
    // Unreadable MIDI data is refused at once and leaves nothing playing.
    EXPECT_FALSE(music.play("not a midi file", true));
    EXPECT_FALSE(music.playing());
    // Its result is not checked: with no sound device play may fail, but stop must still leave the
    // player stopped.
    music.play(read_file(kMidi), true);
    music.stop();
    EXPECT_FALSE(music.playing());
}

}  // namespace
}  // namespace kelvaro::ui
