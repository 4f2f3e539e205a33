// The embedded media player: libmpv renders into a native child window of the
// widget. Every call into libmpv from the GUI thread returns at once; loading,
// failing and shutting down happen on libmpv's own threads and come back as
// events. libmpv itself is loaded in the background (libmpv.h): a player made
// before it is there plays its address once it is.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

#include <QWidget>

struct mpv_handle;
struct mpv_event;

namespace kelvaro::ui {

struct LibMpv;

class MpvPlayer : public QWidget {
    Q_OBJECT

public:
    explicit MpvPlayer(QWidget* parent = nullptr);
    ~MpvPlayer() override;
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    // Plays `url`, kept exactly as given for current_url(). Blanks around the
    // address are ignored, and its scheme in any case; an empty address stops
    // playback. Only stream
    // addresses (see stream_address.h) reach libmpv: any other stops playback
    // and fails like a dead stream. An mms:// address that fails is tried once
    // more as MMS over TCP (mmst://). Each address starts playing, also after
    // a pause of the last one. An https address plays only when its server's
    // certificate is trusted and names its host; else it fails, with one line
    // on standard error saying why. The old picture leaves the screen at
    // once; the area stays black until the new address shows its first frame.
    void set_url(const std::string& url);
    const std::string& current_url() const { return url_; }

    // Stops playback for good: a background thread shuts libmpv down, and
    // released() follows once it has. The widget's native window must outlive
    // that, since libmpv draws into it.
    void release();
    // Waits at most `limit` for a release() under way to finish. On false,
    // libmpv is still shutting down and draws into the native window: the
    // widget must then be left alive.
    bool wait_released(std::chrono::milliseconds limit);

    // The state of the current address, for tests: whether its first frame has
    // been shown, whether it is paused and its playback position in seconds
    // (0 before it has one; both read from libmpv on each call), and over the
    // widget's life the number of failed loads, the last failure and the
    // number of files libmpv began to open.
    bool playing_started() const { return playing_started_; }
    bool paused() const;
    double time_pos() const;
    int failures() const { return failures_; }
    const std::string& last_error() const { return last_error_; }
    int files_started() const { return files_started_; }

signals:
    void firstFrame();  // the current address shows its first frame
    void failed();      // the current address could not be played
    void released();    // libmpv has shut down after release()

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lets tests end libmpv behind the player's back, which nothing the user
    // can reach does.
    friend class MpvPlayerTestAccess;

    void on_libmpv_loaded(const LibMpv* library);
    void create_handle();
    void keep_surface_inside();
    void stop();
    void load(const std::string& address);
    void drain_events();
    void handle_event(const mpv_event& event);
    void on_audio_output(const char* name);
    bool current_entry_playing() const;
    void on_load_failed(int error);
    void refuse();
    void replace_ended_handle();

    // The native window libmpv draws into. The player itself stays alien: Qt
    // makes the siblings stacked above a native widget native as well, and a
    // native label no longer lets the pointer through to what lies below.
    // Hidden from a new address until its first frame: libmpv keeps the last
    // picture of the old one on screen until the new one has been opened.
    QWidget* surface_ = nullptr;
    const LibMpv* mpv_ = nullptr;  // set once libmpv has been loaded
    mpv_handle* handle_ = nullptr;
    std::thread terminator_;
    std::future<void> terminated_;

    std::string url_;
    std::string address_;  // what is being played: url_ as libmpv opens it
    bool retried_ = false;  // address_ has been tried again as mmst://
    // Each loadfile carries the next request number; its reply names the
    // playlist entry that events of this load refer to. Events of earlier
    // loads are ignored.
    std::uint64_t request_ = 0;
    std::int64_t entry_ = -1;
    std::int64_t playing_entry_ = -1;  // the entry between its start and its end
    // Why libavformat refused the TLS connection of the current load, if it did.
    std::string tls_refusal_;

    bool playing_started_ = false;
    int failures_ = 0;
    std::string last_error_;
    int files_started_ = 0;
};

}  // namespace kelvaro::ui
