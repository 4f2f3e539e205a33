// Background music over FluidSynth.
//
// A MidiMusic owns one FluidSynth chain (settings -> synth -> player -> audio
// driver) while music plays; stop() tears all of it down, soundfont included.
// Nothing is kept in globals but the library itself, loaded when music is
// first played (fluidsynth_library.h): the only process-wide things touched
// are FluidSynth's log handlers (its warnings are dropped so the terminal stays
// clean) and, for the moment an audio output is being opened, ALSA's error
// printer.
//
// The MIDI bytes are checked here before FluidSynth sees them. The player
// loads its file from the audio thread, and when a looping playlist holds a
// file it cannot load, or one that lasts no time at all, it retries forever
// inside that thread; such files never reach it.

#include "ui/music/midi_music.h"

#include "ui/music/fluidsynth_library.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace kelvaro::ui {

namespace {

// ---------------------------------------------------------------------------
// Keeping libraries quiet

void drop_log_message(int, const char*, void*) {}

// FluidSynth reports many harmless things as warnings (missing drum presets,
// no realtime priority, ...). Errors still print, one line each.
void quiet_fluidsynth_warnings(const FluidSynthLibrary& fs)
{
    fs.fluid_set_log_function(FLUID_WARN, drop_log_message, nullptr);
    fs.fluid_set_log_function(FLUID_INFO, drop_log_message, nullptr);
    fs.fluid_set_log_function(FLUID_DBG, drop_log_message, nullptr);
}

// While the audio outputs are tried one after another their failures are
// expected; MidiMusic sums them up in one line of its own.
class FluidErrorsMuted {
public:
    explicit FluidErrorsMuted(const FluidSynthLibrary& fs)
        : fs_(fs), previous_(fs.fluid_set_log_function(FLUID_ERR, drop_log_message, nullptr))
    {
    }
    ~FluidErrorsMuted() { fs_.fluid_set_log_function(FLUID_ERR, previous_, nullptr); }
    FluidErrorsMuted(const FluidErrorsMuted&) = delete;
    FluidErrorsMuted& operator=(const FluidErrorsMuted&) = delete;

private:
    const FluidSynthLibrary& fs_;
    fluid_log_function_t previous_;
};

// alsa-lib prints a screenful of "ALSA lib confmisc.c:..." lines when the
// machine has no sound card. libasound comes with libfluidsynth, so its error
// hook is looked up among FluidSynth's libraries; without it the lines simply
// print.
class AlsaErrorsMuted {
public:
    explicit AlsaErrorsMuted(const FluidSynthLibrary& fs) : set_handler_(fs.snd_lib_error_set_handler)
    {
        if (set_handler_) set_handler_(&drop);
    }
    ~AlsaErrorsMuted()
    {
        if (set_handler_)
            set_handler_(nullptr);  // back to alsa-lib's own printer
    }
    AlsaErrorsMuted(const AlsaErrorsMuted&) = delete;
    AlsaErrorsMuted& operator=(const AlsaErrorsMuted&) = delete;

private:
    static void drop(const char*, int, const char*, int, const char*, ...) {}
    decltype(FluidSynthLibrary::snd_lib_error_set_handler) set_handler_;
};

// ---------------------------------------------------------------------------
// Standard MIDI File check
//
// Follows the way FluidSynth's reader walks the file, so that whatever passes
// here loads there. Returns the tick of the latest event the player would
// schedule (0: the file lasts no time), or nothing for a file FluidSynth
// would refuse.

constexpr unsigned kMaxTracks = 128;  // the player keeps at most this many

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    bool at_end() const { return pos_ >= bytes_.size(); }
    std::size_t left() const { return bytes_.size() - pos_; }
    int peek() const { return at_end() ? -1 : static_cast<unsigned char>(bytes_[pos_]); }
    int next() { return at_end() ? -1 : static_cast<unsigned char>(bytes_[pos_++]); }
    bool skip(std::size_t n)
    {
        if (n > left())
            return false;
        pos_ += n;
        return true;
    }
    std::optional<std::uint32_t> big_endian(int width)
    {
        if (left() < static_cast<std::size_t>(width))
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | static_cast<std::uint32_t>(next());
        return value;
    }
    // A variable-length quantity: at most four bytes.
    std::optional<std::uint32_t> varlen()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = next();
            if (c < 0)
                return std::nullopt;
            value = (value << 7) | static_cast<std::uint32_t>(c & 0x7f);
            if (!(c & 0x80))
                return value;
        }
        return std::nullopt;
    }
    std::string_view take(std::size_t n)
    {
        const std::string_view part = bytes_.substr(pos_, n);
        pos_ += part.size();
        return part;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// One MTrk chunk's events. `running` carries the running status on from the
// previous track, as FluidSynth's reader does. A chunk cut short by the end of
// the file is fine as long as its End of Track event is there.
std::optional<std::uint64_t> track_span(std::string_view chunk, int& running, bool needs_end)
{
    ByteReader in(chunk);
    std::uint64_t now = 0;
    std::uint64_t last_event = 0;
    bool ended = false;

    while (!in.at_end() && !ended) {
        const auto delta = in.varlen();
        if (!delta)
            return std::nullopt;
        now += *delta;

        int status = in.peek();
        if (status < 0)
            return std::nullopt;
        if (status & 0x80)
            in.next();
        else if (running & 0x80)
            status = running;  // the data byte stays for the event to read
        else
            return std::nullopt;
        running = status;

        bool scheduled = true;  // whether the player gets an event for this
        if (status == 0xf0) {   // system exclusive
            const auto length = in.varlen();
            if (!length || !in.skip(*length))
                return std::nullopt;
            scheduled = *length > 0;
        } else if (status == 0xff) {  // meta event
            const int type = in.next();
            const auto length = in.varlen();
            if (type < 0 || !length || *length > in.left())
                return std::nullopt;
            const std::string_view data = in.take(*length);
            switch (type) {
            case 0x01:  // text
            case 0x05:  // lyric
                break;
            case 0x2f:  // end of track
                if (!data.empty())
                    return std::nullopt;
                ended = true;
                break;
            case 0x51:  // tempo; zero would stall the clock
                if (data.size() != 3 || (data[0] == 0 && data[1] == 0 && data[2] == 0))
                    return std::nullopt;
                break;
            case 0x54:  // SMPTE offset
                if (data.size() != 5)
                    return std::nullopt;
                scheduled = false;
                break;
            case 0x58:  // time signature
                if (data.size() != 4)
                    return std::nullopt;
                scheduled = false;
                break;
            case 0x59:  // key signature
                if (data.size() != 2)
                    return std::nullopt;
                scheduled = false;
                break;
            default:  // names, markers and the like are read and dropped
                scheduled = false;
                break;
            }
        } else {  // channel message
            const int kind = status & 0xf0;
            if (kind == 0xf0)
                return std::nullopt;  // system common/real-time: not in files
            const std::size_t data_bytes = (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
            if (!in.skip(data_bytes))
                return std::nullopt;
        }
        if (scheduled)
            last_event = now;
    }

    if (needs_end && !ended)
        return std::nullopt;
    return last_event;
}

std::optional<std::uint64_t> midi_span(std::string_view file)
{
    ByteReader in(file);
    if (in.take(4) != "MThd")
        return std::nullopt;
    const auto header_length = in.big_endian(4);
    const auto format = in.big_endian(2);
    const auto tracks = in.big_endian(2);
    const auto division = in.big_endian(2);
    if (!header_length || *header_length != 6 || !format || *format > 2 || !tracks || *tracks == 0 ||
        *tracks > kMaxTracks || !division || *division == 0 || (*division & 0x8000) != 0)
        return std::nullopt;  // SMPTE time division isn't played either

    int running = 0;
    std::uint64_t span = 0;
    for (std::uint32_t found = 0; found < *tracks;) {
        const std::string_view id = in.take(4);
        const auto length = in.big_endian(4);
        // FluidSynth takes lengths of 2 GiB and up as negative: the track
        // reads as empty, or an unknown chunk sends it backwards.
        if (id.size() != 4 || !length || (*length & 0x80000000u) != 0)
            return std::nullopt;
        if (std::any_of(id.begin(), id.end(), [](char c) { return (c & 0x80) != 0; }))
            return std::nullopt;
        if (id != "MTrk") {  // unknown chunks are skipped
            if (!in.skip(*length))
                return std::nullopt;
            continue;
        }
        const bool cut_short = *length > in.left();
        const auto track = track_span(in.take(*length), running, cut_short);
        if (!track)
            return std::nullopt;
        span = std::max(span, *track);
        ++found;
    }
    return span;
}

// A file worth handing to the player: readable, and lasting some time.
bool playable(const std::string& midi)
{
    const auto span = midi_span(midi);
    return span && *span > 0;
}

// A SoundFont (SF2/SF3) or DLS bank, judged by its RIFF form type. Anything
// else is turned away here: fed to FluidSynth, the DLS loader behind it spills
// GLib warnings onto the terminal.
bool soundfont_present(const std::filesystem::path& soundfont)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(soundfont, error))
        return false;
    std::FILE* file = std::fopen(soundfont.c_str(), "rb");
    if (!file)
        return false;
    char head[12] = {};
    const bool complete = std::fread(head, 1, sizeof head, file) == sizeof head;
    std::fclose(file);
    const std::string_view riff(head, 4);
    const std::string_view form(head + 8, 4);
    return complete && riff == "RIFF" && (form == "sfbk" || form == "DLS ");
}

// ---------------------------------------------------------------------------
// Audio output

void collect_option(void* data, const char*, const char* option)
{
    static_cast<std::vector<std::string>*>(data)->emplace_back(option);
}

// FluidSynth's own choice first, then PulseAudio (which PipeWire desktops
// serve too) and plain ALSA. `tried` lists what was attempted.
fluid_audio_driver_t* open_output(const FluidSynthLibrary& fs, fluid_settings_t* settings, fluid_synth_t* synth,
                                  std::string& tried)
{
    std::vector<std::string> available;
    fs.fluid_settings_foreach_option(settings, "audio.driver", &available, collect_option);

    std::vector<std::string> candidates;
    char* preferred = nullptr;
    if (fs.fluid_settings_dupstr(settings, "audio.driver", &preferred) == FLUID_OK && preferred)
        candidates.emplace_back(preferred);
    fs.fluid_free(preferred);
    for (const char* fallback : {"pulseaudio", "alsa"}) {
        if (std::find(available.begin(), available.end(), fallback) != available.end() &&
            std::find(candidates.begin(), candidates.end(), fallback) == candidates.end())
            candidates.emplace_back(fallback);
    }

    AlsaErrorsMuted alsa_quiet(fs);
    FluidErrorsMuted fluid_quiet(fs);
    for (const std::string& name : candidates) {
        if (fs.fluid_settings_setstr(settings, "audio.driver", name.c_str()) != FLUID_OK)
            continue;
        if (!tried.empty())
            tried += ", ";
        tried += name;
        if (fluid_audio_driver_t* driver = fs.new_fluid_audio_driver(settings, synth))
            return driver;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------

struct MidiMusic::Impl {
    const FluidSynthLibrary* fs = nullptr;  // loaded by the first play()
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    bool reported_no_output = false;
    bool reported_no_soundfont = false;

    // The driver goes first: once it is gone nothing renders in the
    // background and the player and synth can be freed safely.
    void release()
    {
        if (driver) {
            fs->delete_fluid_audio_driver(driver);
            driver = nullptr;
        }
        if (player) {
            fs->delete_fluid_player(player);
            player = nullptr;
        }
        if (synth) {
            fs->delete_fluid_synth(synth);
            synth = nullptr;
        }
        if (settings) {
            fs->delete_fluid_settings(settings);
            settings = nullptr;
        }
    }
};

std::filesystem::path MidiMusic::default_soundfont()
{
    return "/usr/share/sounds/sf2/default-GM.sf2";
}

MidiMusic::MidiMusic() : impl_(std::make_unique<Impl>()) {}

MidiMusic::~MidiMusic()
{
    stop();
}

bool MidiMusic::play(const std::string& midi, bool loop)
{
    stop();
    const std::filesystem::path soundfont = default_soundfont();
    if (!playable(midi))
        return false;
    if (!soundfont_present(soundfont)) {
        if (!impl_->reported_no_soundfont) {
            std::fprintf(stderr, "kelvaro: no General MIDI soundfont at %s, music off (Debian: timgm6mb-soundfont)\n",
                         soundfont.c_str());
            impl_->reported_no_soundfont = true;
        }
        return false;
    }

    Impl& m = *impl_;
    if (!m.fs)
        m.fs = fluidsynth_library();
    if (!m.fs)
        return false;
    const FluidSynthLibrary& fs = *m.fs;
    quiet_fluidsynth_warnings(fs);
    m.settings = fs.new_fluid_settings();
    if (!m.settings)
        return false;
    fs.fluid_settings_setint(m.settings, "synth.lock-memory", 0);
    // Latency doesn't matter for background music; a roomier buffer rides
    // out a busy machine without crackling.
    fs.fluid_settings_setint(m.settings, "audio.period-size", 512);
    fs.fluid_settings_setint(m.settings, "audio.periods", 8);

    m.synth = fs.new_fluid_synth(m.settings);
    if (!m.synth) {
        m.release();
        return false;
    }

    m.player = fs.new_fluid_player(m.synth);
    if (!m.player || fs.fluid_player_add_mem(m.player, midi.data(), midi.size()) != FLUID_OK ||
        fs.fluid_player_set_loop(m.player, loop ? -1 : 1) != FLUID_OK) {
        m.release();
        return false;
    }

    // The soundfont goes in before the output opens: a synth that renders
    // before its first soundfont is loaded hands the device stale memory
    // (noise) rather than silence.
    if (fs.fluid_synth_sfload(m.synth, soundfont.c_str(), 1) == FLUID_FAILED) {
        m.release();
        return false;
    }

    std::string tried;
    m.driver = open_output(fs, m.settings, m.synth, tried);
    if (!m.driver) {
        if (!m.reported_no_output) {
            std::fprintf(stderr, "kelvaro: no audio output (tried %s), music off\n",
                         tried.empty() ? "none" : tried.c_str());
            m.reported_no_output = true;
        }
        m.release();
        return false;
    }

    if (fs.fluid_player_play(m.player) != FLUID_OK) {
        m.release();
        return false;
    }
    return true;
}

void MidiMusic::stop()
{
    impl_->release();
}

bool MidiMusic::playing() const
{
    return impl_->driver && impl_->player &&
           impl_->fs->fluid_player_get_status(impl_->player) == FLUID_PLAYER_PLAYING;
}

bool MidiMusic::render_to_wav(const std::string& midi, const std::filesystem::path& soundfont,
                              const std::filesystem::path& wav, int sample_rate)
{
    if (sample_rate < 8000 || sample_rate > 96000 || !playable(midi) || !soundfont_present(soundfont))
        return false;
    const FluidSynthLibrary* const library = fluidsynth_library();
    if (!library)
        return false;
    const FluidSynthLibrary& fs = *library;
    quiet_fluidsynth_warnings(fs);

    // Everything below is freed on every way out, in the order the library
    // needs: renderer, player, synth, settings.
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    fluid_file_renderer_t* renderer = nullptr;
    bool wav_created = false;
    bool ok = false;

    do {
        settings = fs.new_fluid_settings();
        if (!settings)
            break;
        const std::string wav_name = wav.string();
        fs.fluid_settings_setstr(settings, "audio.file.name", wav_name.c_str());
        fs.fluid_settings_setstr(settings, "audio.file.type", "wav");
        fs.fluid_settings_setstr(settings, "audio.file.format", "s16");
        fs.fluid_settings_setstr(settings, "player.timing-source", "sample");
        fs.fluid_settings_setint(settings, "synth.lock-memory", 0);
        if (fs.fluid_settings_setnum(settings, "synth.sample-rate", sample_rate) != FLUID_OK)
            break;

        synth = fs.new_fluid_synth(settings);
        if (!synth || fs.fluid_synth_sfload(synth, soundfont.c_str(), 1) == FLUID_FAILED)
            break;

        player = fs.new_fluid_player(synth);
        if (!player || fs.fluid_player_add_mem(player, midi.data(), midi.size()) != FLUID_OK ||
            fs.fluid_player_set_loop(player, 1) != FLUID_OK || fs.fluid_player_play(player) != FLUID_OK)
            break;

        renderer = fs.new_fluid_file_renderer(synth);
        if (!renderer)
            break;
        wav_created = true;

        // Fifteen minutes of sound at most: a file that claims to run longer
        // is not background music.
        int block = 64;
        fs.fluid_settings_getint(settings, "audio.period-size", &block);
        const long long max_blocks = 15LL * 60 * sample_rate / std::max(block, 1) + 1;
        bool write_failed = false;
        long long blocks = 0;
        while (fs.fluid_player_get_status(player) == FLUID_PLAYER_PLAYING && blocks < max_blocks) {
            if (fs.fluid_file_renderer_process_block(renderer) != FLUID_OK) {
                write_failed = true;
                break;
            }
            ++blocks;
        }
        ok = !write_failed && fs.fluid_player_get_status(player) != FLUID_PLAYER_PLAYING;
    } while (false);

    if (renderer)
        fs.delete_fluid_file_renderer(renderer);  // finishes the WAV header
    if (player)
        fs.delete_fluid_player(player);
    if (synth)
        fs.delete_fluid_synth(synth);
    if (settings)
        fs.delete_fluid_settings(settings);

    if (!ok && wav_created) {
        std::error_code ignored;
        std::filesystem::remove(wav, ignored);
    }
    return ok;
}

}  // namespace kelvaro::ui
