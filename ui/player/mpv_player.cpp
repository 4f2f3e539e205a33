#include "ui/player/mpv_player.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <utility>

#include <QGuiApplication>
#include <QPalette>
#include <QWindow>
#include <xcb/xcb.h>

#include "ui/player/audio_outputs.h"
#include "ui/player/compact_controls.h"
#include "ui/player/libmpv.h"
#include "ui/player/stream_address.h"

namespace kelvaro::ui {

namespace {

// Set before mpv_initialize. The RTSP demuxer does not see network-timeout,
// hence its own timeout (microseconds).
constexpr std::pair<const char*, const char*> kOptions[] = {
    {"config", "no"},
    {"load-scripts", "no"},
    {"ytdl", "no"},
    // Of the built-in scripts only the on-screen controller is wanted, without
    // the window controls it may offer, whose close button ends libmpv.
    {"osc", "yes"},
    {"script-opts", "osc-windowcontrols=no"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    // Keys over the picture run only the bindings of compact_controls.h.
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "yes"},
    {"input-cursor", "yes"},
    {"keepaspect", "no"},
    {"volume", "100"},
    {"keep-open", "no"},
    {"idle", "yes"},
    // The video output stays set up between streams, in the surface's native
    // window, hidden while no stream shows. Set up afresh for every stream it
    // made a channel's picture come about 100 ms later, a window's worth, than
    // on an mpv that keeps its window open.
    {"force-window", "yes"},
    {"terminal", "no"},
    {"msg-level", "all=warn"},
    {"network-timeout", "10"},
    {"demuxer-lavf-o", "timeout=10000000"},
    // https streams are played only from a server whose certificate the
    // system trusts and names the host of the address.
    {"tls-verify", "yes"},
    // A stream is probed on its first 2 MB at most (libavformat's default is
    // 5 MB), five seconds of an SD channel. The MPEG-TS demuxer keeps a buffer
    // of that size for every stream until it has read that much of it.
    {"demuxer-lavf-probesize", "2097152"},
    // Two decoding threads suffice for television pictures. Every stream
    // starts its decoding threads afresh, and the memory they free stays in
    // malloc arenas of their own: with libmpv's default of one thread per
    // core and one more, a player reused for 400 streams on 8 cores grew by
    // 220 MB; with two it stays level after the first few dozen.
    {"vd-lavc-threads", "2"},
    // The picture is scaled to the player's size on one thread. With libmpv's
    // default of a thread per core, a pool of workers is woken for every frame
    // of a picture of 1140x680 at most, which took about a tenth more CPU; one
    // thread still scales 1080p at 50 frames a second without dropping one.
    {"zimg-threads", "1"},
};

constexpr std::string_view kMms = "mms://";

// The certificates an https stream's server is checked against: those named by
// SSL_CERT_FILE, as for other TLS clients, else the system's bundle. Named
// explicitly because a libavformat built on OpenSSL may trust no certificate
// unless told where the bundle lies; one built on GnuTLS, left without a file
// where none is found here, reads the system's certificates itself.
std::string trusted_certificates_file()
{
    if (const char* chosen = std::getenv("SSL_CERT_FILE"); chosen && *chosen) return chosen;
    constexpr const char* kBundles[] = {
        "/etc/ssl/certs/ca-certificates.crt",  // Debian, Ubuntu
        "/etc/pki/tls/certs/ca-bundle.crt",    // Fedora, RHEL
        "/etc/ssl/ca-bundle.pem",              // openSUSE
        "/etc/ssl/cert.pem",                   // Alpine, Arch
    };
    for (const char* bundle : kBundles) {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(bundle, ignored)) return bundle;
    }
    return {};
}

// libavformat's TLS layer reports why a connection was refused (a certificate
// that is not trusted or names another host, a failed handshake) in lines
// that begin so.
constexpr std::string_view kTlsLogPrefix = "tls: ";

// A line of libmpv's log as one line of this program's: without its line end,
// and with control characters (which the host name of an address may bring
// along) shown as '?'.
std::string one_printable_line(std::string_view text)
{
    std::string line(text.substr(0, text.find_last_not_of("\r\n") + 1));
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return line;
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

// The X server fills `surface`'s window with black wherever nothing covers it.
// Qt would otherwise paint that black and send it over the X connection each
// time the window maps, and keep a transfer buffer of the surface's size (3 MB
// in the playback window) for as long as the window lives.
void let_x_server_fill_black(QWidget* surface)
{
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const std::uint32_t black = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->black_pixel;
    xcb_change_window_attributes(connection, static_cast<xcb_window_t>(surface->winId()), XCB_CW_BACK_PIXEL, &black);
}

// Told once per process: every player ends on the same outputs.
void tell_no_sound_device()
{
    static std::once_flag told;
    std::call_once(told, [] { std::fputs("kelvaro: no sound device; streams play without sound\n", stderr); });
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
    // Never painted by Qt: libmpv's own window covers the surface while a
    // picture shows, and the X server fills the rest with black.
    surface_->setUpdatesEnabled(false);
    surface_->hide();
    // A player made before libmpv has been loaded keeps its address until then.
    when_libmpv_loaded(this, [this](const LibMpv* library) { on_libmpv_loaded(library); });
}

MpvPlayer::~MpvPlayer()
{
    if (handle_) {
        mpv_->mpv_set_wakeup_callback(handle_, nullptr, nullptr);
        mpv_->mpv_terminate_destroy(handle_);
    }
    if (terminator_.joinable()) terminator_.join();
}

void MpvPlayer::on_libmpv_loaded(const LibMpv* library)
{
    if (!library) {
        last_error_ = "libmpv could not be loaded";
        return;
    }
    // Released before libmpv was there: it stays without.
    if (terminated_.valid()) return;
    mpv_ = library;
    create_handle();
    if (!url_.empty()) set_url(std::string(url_));
}

void MpvPlayer::create_handle()
{
    const LibMpv& mpv = *mpv_;
    mpv_handle* h = mpv.mpv_create();
    if (!h) {
        last_error_ = "libmpv could not be created";
        qWarning("%s", last_error_.c_str());
        return;
    }
    for (const auto& [name, value] : kOptions) mpv.mpv_set_option_string(h, name, value);
    mpv.mpv_set_option_string(h, "ao", audio_output_list().c_str());
    if (const std::string certificates = trusted_certificates_file(); !certificates.empty())
        mpv.mpv_set_option_string(h, "tls-ca-file", certificates.c_str());
    // The picture goes into this widget's X11 window; elsewhere only the sound
    // plays. The video output is named explicitly: left to choose, libmpv may
    // end on one that ignores `wid` and opens a window of its own.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto wid = static_cast<std::int64_t>(surface_->winId());
        let_x_server_fill_black(surface_);
        mpv.mpv_set_option(h, "wid", MPV_FORMAT_INT64, &wid);
        // The plain X11 output: it draws into `wid` on every X server, costs
        // little CPU where only a software OpenGL exists (the gpu output there
        // took several times as much), and leaves later players of the same
        // process free to start, which probing the gpu contexts did not.
        mpv.mpv_set_option_string(h, "vo", "x11");
    } else {
        mpv.mpv_set_option_string(h, "vo", "null");
    }
    if (const int error = mpv.mpv_initialize(h); error < 0) {
        last_error_ = mpv.mpv_error_string(error);
        qWarning("libmpv could not be initialised: %s", last_error_.c_str());
        mpv.mpv_terminate_destroy(h);
        return;
    }
    for (const auto& [key, command] : kCompactControlKeys) {
        const char* args[] = {"keybind", key, command, nullptr};
        mpv.mpv_command(h, args);
    }
    // Why a stream failed reaches the program only as libmpv's log lines.
    mpv.mpv_request_log_messages(h, "error");
    // Changes once per stream at most: when its sound output opens.
    mpv.mpv_observe_property(h, 0, "current-ao", MPV_FORMAT_STRING);
    handle_ = h;
    // Called on libmpv's threads, which must not call back into libmpv.
    mpv.mpv_set_wakeup_callback(
        handle_,
        [](void* player) {
            QMetaObject::invokeMethod(static_cast<MpvPlayer*>(player), &MpvPlayer::drain_events,
                                      Qt::QueuedConnection);
        },
        this);
}

bool MpvPlayer::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange) keep_surface_inside();
    return QWidget::event(event);
}

// Qt leaves the native window of the surface in the old top-level window when
// the player, an alien widget, moves to another one; that window would take
// the surface (and libmpv's picture) with it when it goes. The surface's
// native window follows the player here, keeping its X window, into which
// libmpv goes on drawing.
void MpvPlayer::keep_surface_inside()
{
    QWindow* native = surface_->windowHandle();
    if (!native || !parentWidget()) return;
    window()->winId();  // the new top-level window may not have been shown yet
    QWidget* host = surface_->nativeParentWidget();
    if (native->parent() != host->windowHandle()) native->setParent(host->windowHandle());
}

void MpvPlayer::resizeEvent(QResizeEvent* event)
{
    surface_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void MpvPlayer::set_url(const std::string& url)
{
    url_ = url;
    address_ = player_address(url);
    retried_ = false;
    playing_started_ = false;
    surface_->hide();
    if (!handle_) return;
    if (address_.empty())
        stop();
    else if (is_playable_address(address_))
        load(address_);
    else
        refuse();
}

void MpvPlayer::stop()
{
    // Its reply is of no interest: 0 is no request number.
    ++request_;
    entry_ = -1;
    const char* args[] = {"stop", nullptr};
    mpv_->mpv_command_async(handle_, 0, args);
}

void MpvPlayer::load(const std::string& address)
{
    entry_ = -1;
    tls_refusal_.clear();
    // Every address starts playing, also after a pause over the last one:
    // libmpv keeps pause across loads. Commands run in the order they are sent.
    const char* resume[] = {"set", "pause", "no", nullptr};
    mpv_->mpv_command_async(handle_, 0, resume);
    const char* args[] = {"loadfile", address.c_str(), "replace", nullptr};
    if (const int error = mpv_->mpv_command_async(handle_, ++request_, args); error < 0) on_load_failed(error);
}

// libmpv would open it, but it is no stream: local files, file descriptors and
// generated sources never reach libmpv. It ends like a dead stream.
void MpvPlayer::refuse()
{
    stop();
    ++failures_;
    last_error_ = "not a stream address";
    QMetaObject::invokeMethod(
        this,
        [this, request = request_] {
            if (request == request_) emit failed();
        },
        Qt::QueuedConnection);
}

bool MpvPlayer::paused() const
{
    int pause = 0;
    return handle_ && mpv_->mpv_get_property(handle_, "pause", MPV_FORMAT_FLAG, &pause) >= 0 && pause;
}

double MpvPlayer::time_pos() const
{
    double position = 0.0;
    if (!handle_ || !current_entry_playing() || mpv_->mpv_get_property(handle_, "time-pos", MPV_FORMAT_DOUBLE, &position) < 0)
        return 0.0;
    return position;
}

void MpvPlayer::release()
{
    if (terminated_.valid()) return;  // under way or done
    mpv_handle* handle = std::exchange(handle_, nullptr);
    if (handle) mpv_->mpv_set_wakeup_callback(handle, nullptr, nullptr);
    std::promise<void> done;
    terminated_ = done.get_future();
    terminator_ = std::thread([this, mpv = mpv_, handle, done = std::move(done)]() mutable {
        if (handle) mpv->mpv_terminate_destroy(handle);
        done.set_value();
        QMetaObject::invokeMethod(this, [this] { emit released(); }, Qt::QueuedConnection);
    });
}

bool MpvPlayer::wait_released(std::chrono::milliseconds limit)
{
    if (!terminated_.valid()) return false;
    if (terminated_.wait_for(limit) != std::future_status::ready) {
        if (terminator_.joinable()) terminator_.detach();
        return false;
    }
    if (terminator_.joinable()) terminator_.join();
    return true;
}

void MpvPlayer::drain_events()
{
    while (handle_) {
        const mpv_event* event = mpv_->mpv_wait_event(handle_, 0);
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
        ++files_started_;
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
        surface_->show();
        emit firstFrame();
        return;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto& message = *static_cast<const mpv_event_log_message*>(event.data);
        if (std::string_view(message.prefix) == "ffmpeg" && std::string_view(message.text).starts_with(kTlsLogPrefix))
            tls_refusal_ = one_printable_line(message.text);
        return;
    }
    case MPV_EVENT_SHUTDOWN:
        replace_ended_handle();
        return;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto& change = *static_cast<const mpv_event_property*>(event.data);
        if (change.format == MPV_FORMAT_STRING) on_audio_output(*static_cast<const char* const*>(change.data));
        return;
    }
    default:
        return;
    }
}

// The list of outputs ends on null, which libmpv takes only when no sound
// device could be opened.
void MpvPlayer::on_audio_output(const char* name)
{
    if (std::string_view(name) == "null") tell_no_sound_device();
}

// libmpv has ended by itself, which no key or control of the player asks for:
// the instance is replaced, so that the next address plays. The current one
// ends like a dead stream.
void MpvPlayer::replace_ended_handle()
{
    mpv_->mpv_set_wakeup_callback(handle_, nullptr, nullptr);
    // Quick: libmpv is ending already, and it stops a hanging connection at once.
    mpv_->mpv_terminate_destroy(std::exchange(handle_, nullptr));
    entry_ = -1;
    playing_entry_ = -1;
    playing_started_ = false;
    surface_->hide();
    create_handle();
    if (!url_.empty()) {
        ++failures_;
        last_error_ = "libmpv ended";
        emit failed();
    }
}

bool MpvPlayer::current_entry_playing() const { return entry_ != -1 && playing_entry_ == entry_; }

void MpvPlayer::on_load_failed(int error)
{
    ++failures_;
    last_error_ = mpv_->mpv_error_string(error);
    entry_ = -1;
    if (!tls_refusal_.empty()) {
        // The address itself stays unprinted: it may carry an account or a token.
        std::fprintf(stderr, "kelvaro: an https stream was not played, its secure connection failed: %s\n",
                     tls_refusal_.c_str());
        tls_refusal_.clear();
    }
    if (!retried_ && address_.starts_with(kMms)) {
        // Servers that speak MMS only over TCP refuse the HTTP flavour libmpv tries first.
        retried_ = true;
        load("mmst://" + address_.substr(kMms.size()));
    } else {
        emit failed();
    }
}

}  // namespace kelvaro::ui
