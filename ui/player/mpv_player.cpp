#include "ui/player/mpv_player.h"

#include <cctype>
#include <string_view>
#include <utility>

#include <QGuiApplication>
#include <QPalette>

#include <mpv/client.h>

namespace kelvaro::ui {

namespace {

// Set before mpv_initialize. The RTSP demuxer does not see network-timeout,
// hence its own timeout (microseconds).
constexpr std::pair<const char*, const char*> kOptions[] = {
    {"config", "no"},
    {"load-scripts", "no"},
    {"ytdl", "no"},
    {"osc", "yes"},
    {"input-default-bindings", "yes"},
    {"input-vo-keyboard", "yes"},
    {"input-cursor", "yes"},
    {"keepaspect", "no"},
    {"volume", "100"},
    {"keep-open", "no"},
    {"idle", "yes"},
    {"force-window", "no"},
    {"terminal", "no"},
    {"msg-level", "all=warn"},
    {"network-timeout", "10"},
    {"demuxer-lavf-o", "timeout=10000000"},
};

// Default key bindings that would end the player or write files.
constexpr const char* kDisabledKeys[] = {"q", "Q", "CLOSE_WIN", "s", "S", "ctrl+s", "alt+s"};

constexpr std::string_view kMms = "mms://";

std::string trimmed(const std::string& text)
{
    constexpr const char* kBlanks = " \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool is_mms(const std::string& address)
{
    if (address.size() < kMms.size()) return false;
    for (std::size_t i = 0; i < kMms.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(address[i])) != kMms[i]) return false;
    return true;
}

// The playlist entry a loadfile reply names; -1 when it names none.
std::int64_t reply_entry(const mpv_event& event)
{
    const mpv_node& result = static_cast<const mpv_event_command*>(event.data)->result;
    if (result.format != MPV_FORMAT_NODE_MAP) return -1;
    const mpv_node_list& map = *result.u.list;
    for (int i = 0; i < map.num; ++i)
        if (std::string_view(map.keys[i]) == "playlist_entry_id" && map.values[i].format == MPV_FORMAT_INT64)
            return map.values[i].u.int64;
    return -1;
}

}  // namespace

MpvPlayer::MpvPlayer(QWidget* parent) : QWidget(parent), surface_(new QWidget(this))
{
    setContextMenuPolicy(Qt::NoContextMenu);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    surface_->setAttribute(Qt::WA_NativeWindow);
    surface_->setAttribute(Qt::WA_DontCreateNativeAncestors);
    surface_->setAutoFillBackground(true);
    create_handle();
}

MpvPlayer::~MpvPlayer()
{
    if (handle_) {
        mpv_set_wakeup_callback(handle_, nullptr, nullptr);
        mpv_terminate_destroy(handle_);
    }
    if (terminator_.joinable()) terminator_.join();
}

void MpvPlayer::create_handle()
{
    mpv_handle* h = mpv_create();
    if (!h) {
        last_error_ = "libmpv could not be created";
        qWarning("%s", last_error_.c_str());
        return;
    }
    for (const auto& [name, value] : kOptions) mpv_set_option_string(h, name, value);
    // The picture goes into this widget's X11 window; elsewhere only the sound
    // plays. The video output is named explicitly: left to choose, libmpv may
    // end on one that ignores `wid` and opens a window of its own.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto wid = static_cast<std::int64_t>(surface_->winId());
        mpv_set_option(h, "wid", MPV_FORMAT_INT64, &wid);
        // The plain X11 output: it draws into `wid` on every X server, costs
        // little CPU where only a software OpenGL exists (the gpu output there
        // took several times as much), and leaves later players of the same
        // process free to start, which probing the gpu contexts did not.
        mpv_set_option_string(h, "vo", "x11");
    } else {
        mpv_set_option_string(h, "vo", "null");
    }
    if (const int error = mpv_initialize(h); error < 0) {
        last_error_ = mpv_error_string(error);
        qWarning("libmpv could not be initialised: %s", last_error_.c_str());
        mpv_terminate_destroy(h);
        return;
    }
    for (const char* key : kDisabledKeys) {
        const char* args[] = {"keybind", key, "ignore", nullptr};
        mpv_command(h, args);
    }
    mpv_observe_property(h, 0, "time-pos", MPV_FORMAT_DOUBLE);
    handle_ = h;
    // Called on libmpv's threads, which must not call back into libmpv.
    mpv_set_wakeup_callback(
        handle_,
        [](void* player) {
            QMetaObject::invokeMethod(static_cast<MpvPlayer*>(player), &MpvPlayer::drain_events,
                                      Qt::QueuedConnection);
        },
        this);
}

void MpvPlayer::resizeEvent(QResizeEvent* event)
{
    surface_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void MpvPlayer::set_url(const std::string& url)
{
    url_ = url;
    address_ = trimmed(url);
    retried_ = false;
    playing_started_ = false;
    time_pos_ = 0.0;
    if (!handle_) return;
    if (address_.empty()) {
        // Its reply is of no interest: 0 is no request number.
        ++request_;
        entry_ = -1;
        const char* args[] = {"stop", nullptr};
        mpv_command_async(handle_, 0, args);
    } else {
        load(address_);
    }
}

void MpvPlayer::load(const std::string& address)
{
    entry_ = -1;
    const char* args[] = {"loadfile", address.c_str(), "replace", nullptr};
    if (const int error = mpv_command_async(handle_, ++request_, args); error < 0) on_load_failed(error);
}

void MpvPlayer::release()
{
    if (!handle_) return;
    mpv_set_wakeup_callback(handle_, nullptr, nullptr);
    terminator_ = std::thread([this, handle = std::exchange(handle_, nullptr)] {
        mpv_terminate_destroy(handle);
        QMetaObject::invokeMethod(this, [this] { emit released(); }, Qt::QueuedConnection);
    });
}

void MpvPlayer::drain_events()
{
    while (handle_) {
        const mpv_event* event = mpv_wait_event(handle_, 0);
        if (event->event_id == MPV_EVENT_NONE) return;
        handle_event(*event);
    }
}

void MpvPlayer::handle_event(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY:
        if (event.reply_userdata != request_) return;
        if (event.error < 0)
            on_load_failed(event.error);
        else
            entry_ = reply_entry(event);
        return;
    case MPV_EVENT_START_FILE:
        playing_entry_ = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
        return;
    case MPV_EVENT_END_FILE: {
        const auto& end = *static_cast<const mpv_event_end_file*>(event.data);
        if (end.playlist_entry_id == playing_entry_) playing_entry_ = -1;
        if (end.playlist_entry_id == entry_ && end.reason == MPV_END_FILE_REASON_ERROR) on_load_failed(end.error);
        return;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        if (playing_started_ || !current_entry_playing()) return;
        playing_started_ = true;
        emit firstFrame();
        return;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto& change = *static_cast<const mpv_event_property*>(event.data);
        if (change.format == MPV_FORMAT_DOUBLE && current_entry_playing()) time_pos_ = *static_cast<double*>(change.data);
        return;
    }
    default:
        return;
    }
}

bool MpvPlayer::current_entry_playing() const { return entry_ != -1 && playing_entry_ == entry_; }

void MpvPlayer::on_load_failed(int error)
{
    ++failures_;
    last_error_ = mpv_error_string(error);
    entry_ = -1;
    if (!retried_ && is_mms(address_)) {
        // Servers that speak MMS only over TCP refuse the HTTP flavour libmpv tries first.
        retried_ = true;
        load("mmst://" + address_.substr(kMms.size()));
    } else {
        emit failed();
    }
}

}  // namespace kelvaro::ui
