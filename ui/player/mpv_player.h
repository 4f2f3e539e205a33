// The embedded media player: libmpv renders into a native child window of the
// widget. Every call into libmpv from the GUI thread returns at once; loading,
// failing and shutting down happen on libmpv's own threads and come back as
// events.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include <QWidget>

struct mpv_handle;
struct mpv_event;

namespace kelvaro::ui {

class MpvPlayer : public QWidget {
    Q_OBJECT

public:
    explicit MpvPlayer(QWidget* parent = nullptr);
    ~MpvPlayer() override;
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    // Plays `url`, kept exactly as given for current_url(). Blanks around the
    // address are ignored; an empty address stops playback. An mms:// address
    // that fails is tried once more as MMS over TCP (mmst://).
    void set_url(const std::string& url);
    const std::string& current_url() const { return url_; }

    // Stops playback for good: a background thread shuts libmpv down, and
    // released() follows once it has. The widget's native window must outlive
    // that, since libmpv draws into it.
    void release();

    // The state of the current address, for tests: whether its first frame has
    // been shown, its playback position in seconds (0 before it has one), and
    // over the widget's life the number of failed loads and the last failure.
    bool playing_started() const { return playing_started_; }
    double time_pos() const { return time_pos_; }
    int failures() const { return failures_; }
    const std::string& last_error() const { return last_error_; }

signals:
    void firstFrame();  // the current address shows its first frame
    void failed();      // the current address could not be played
    void released();    // libmpv has shut down after release()

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void create_handle();
    void load(const std::string& address);
    void drain_events();
    void handle_event(const mpv_event& event);
    bool current_entry_playing() const;
    void on_load_failed(int error);

    // The native window libmpv draws into. The player itself stays alien: Qt
    // makes the siblings stacked above a native widget native as well, and a
    // native label no longer lets the pointer through to what lies below.
    QWidget* surface_ = nullptr;
    mpv_handle* handle_ = nullptr;
    std::thread terminator_;

    std::string url_;
    std::string address_;  // what is being played: url_ without the blanks around it
    bool retried_ = false;  // address_ has been tried again as mmst://
    // Each loadfile carries the next request number; its reply names the
    // playlist entry that events of this load refer to. Events of earlier
    // loads are ignored.
    std::uint64_t request_ = 0;
    std::int64_t entry_ = -1;
    std::int64_t playing_entry_ = -1;  // the entry between its start and its end

    bool playing_started_ = false;
    double time_pos_ = 0.0;
    int failures_ = 0;
    std::string last_error_;
};

}  // namespace kelvaro::ui
