// The embedded player and its pool on a real X server, against real peers on
// 127.0.0.1: the test stream over HTTP, a server that never answers, one that
// records what the player sends, and a closed port.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <set>
#include <thread>
#include <vector>

#include "peers.h"
#include "x11_helpers.h"
#include "ui/player/libmpv.h"
#include "ui/player/mpv_player.h"
#include "ui/player/player_pool.h"

namespace kelvaro::ui {

// Ends libmpv as its own quit command does.
class MpvPlayerTestAccess {
public:
    static void quit(MpvPlayer& player)
    {
        const char* args[] = {"quit", nullptr};
        player.mpv_->mpv_command(player.handle_, args);
    }
};

}  // namespace kelvaro::ui

namespace kelvaro::test {
namespace {

using ui::MpvPlayer;
using ui::PlayerPool;

// How many distinct colours the screen shows in a widget's area, or in a part
// of it.
int distinct_colours(QWidget* w, QRect part = {})
{
    if (part.isNull()) part = w->rect();
    const QPoint g = w->mapToGlobal(part.topLeft());
    const QImage img =
        QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), part.width(), part.height()).toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4) colours.insert(img.pixel(x, y));
    return static_cast<int>(colours.size());
}

// A frameless top-level window on screen, as the playback window is.
std::unique_ptr<QWidget> shown_window(QPoint at)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    window->setGeometry(QRect(at, QSize(660, 380)));
    window->setStyleSheet("background: #204060");
    window->show();
    return window;
}

const QRect kPlayerArea(10, 10, 640, 360);

// Counts failed() of the player from now on.
class FailureCount {
public:
    explicit FailureCount(MpvPlayer* player)
        : connection_(QObject::connect(player, &MpvPlayer::failed, [this] { ++count_; }))
    {
    }
    ~FailureCount() { QObject::disconnect(connection_); }
    int count() const { return count_; }

private:
    int count_ = 0;
    QMetaObject::Connection connection_;
};

// Keeps the GUI thread from handling any event until `pred` holds, so that
// what libmpv reports meanwhile waits in the queue; whether it came to hold
// within `timeout_ms`.
bool block_gui_until(const std::function<bool()>& pred, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class Player : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = shown_window(QPoint(0, 0));
        player = pool.acquire(window.get(), kPlayerArea);
        ASSERT_TRUE(wait_until([&] { return window->isVisible(); }, 5000));
    }
    void TearDown() override
    {
        pool.give_back(player);
        window.reset();
    }
    // Plays the test stream until its picture moves on screen.
    void play_test_stream()
    {
        player->set_url(http.url(kTestStreamName));
        ASSERT_TRUE(wait_until([&] { return player->time_pos() > 1.0; }, 20000)) << player->last_error();
        EXPECT_TRUE(player->playing_started());
        EXPECT_GT(distinct_colours(player), 20);
    }

    HttpServer http{test_stream_folder()};
    PlayerPool pool;
    std::unique_ptr<QWidget> window;
    MpvPlayer* player = nullptr;
};

// libmpv would open local files, file descriptors (fdclose://3 is the X
// connection) and generated pictures; none of them reaches it.
TEST_F(Player, RefusesWhatIsNoStreamAddress)
{
    play_test_stream();
    const std::string closed = std::to_string(closed_port());
    const std::vector<std::string> refused = {"fdclose://3",        "fd://0", "file:///etc/hostname", "/etc/hostname",
                                              "av://lavfi:testsrc", "ms://127.0.0.1:" + closed + "/x"};
    for (const std::string& address : refused) {
        SCOPED_TRACE(address);
        const int files_before = player->files_started();
        FailureCount failures(player);
        player->set_url(address);
        EXPECT_EQ(player->current_url(), address);
        EXPECT_TRUE(wait_until([&] { return failures.count() > 0; }, 5000));
        settle(300);
        EXPECT_EQ(failures.count(), 1);
        EXPECT_EQ(player->files_started(), files_before);
        EXPECT_FALSE(player->playing_started());
        EXPECT_EQ(player->time_pos(), 0.0);
        EXPECT_EQ(distinct_colours(player), 1);  // the old stream has stopped
    }
    // The X connection and libmpv still serve.
    play_test_stream();
}

// Stream addresses as the catalogue may hold them, blanks and capitals
// included, play.
TEST_F(Player, PlaysAddressesWithBlanksAndCapitals)
{
    const std::string path = "127.0.0.1:" + std::to_string(http.port()) + "/" + kTestStreamName;
    for (const std::string& address : {" http://" + path + " ", "HTTP://" + path, "\tHttp://" + path + "\r\n"}) {
        SCOPED_TRACE(address);
        player->set_url(address);
        EXPECT_TRUE(wait_until([&] { return player->time_pos() > 1.0; }, 20000)) << player->last_error();
        EXPECT_EQ(player->current_url(), address);
    }
}

// The MMS schemes, in any case: mms:// is tried as MMS over HTTP, then, for
// servers that speak MMS only over TCP, once more over TCP; mmsh:// and mmst://
// name one flavour each. The peer records a request before the player can see
// its connection closed, so all of them are there when the player gives up.
TEST_F(Player, MmsSchemesReachTheServerInTheirFlavours)
{
    const std::string http_request = "GET /live HTTP/1.";
    // An MMS command: its signature 0xB00BFACE after a 32-bit field.
    const std::string mms_command("\x01\0\0\0\xce\xfa\x0b\xb0", 8);
    const struct {
        const char* scheme;
        std::vector<std::string> requests;  // how each connection begins, in order
    } cases[] = {
        {"mms://", {http_request, mms_command}},  {" MMS://", {http_request, mms_command}},
        {"mmsh://", {http_request}},              {"MMSH://", {http_request}},
        {"mmst://", {mms_command}},               {"Mmst://", {mms_command}},
    };
    for (const auto& [scheme, requests] : cases) {
        SCOPED_TRACE(scheme);
        RecordingServer server;
        FailureCount failures(player);
        player->set_url(scheme + std::string("127.0.0.1:") + std::to_string(server.port()) + "/live ");
        ASSERT_TRUE(wait_until([&] { return failures.count() > 0; }, 30000)) << player->last_error();
        EXPECT_EQ(failures.count(), 1);
        const std::vector<std::string> received = server.received();
        ASSERT_EQ(received.size(), requests.size());
        for (std::size_t i = 0; i < requests.size(); ++i)
            EXPECT_TRUE(received[i].starts_with(requests[i])) << i << ": " << received[i];
    }
}

// The GUI thread is kept busy after the first address until its peer shows
// that libmpv has connected: libmpv's reply to that address and its start (and,
// with the peer that closes the connection, soon its failure) are then waiting
// when the next address is written. None of them may count for that one.
TEST_F(Player, EventsOfAReplacedAddressAreIgnored)
{
    SilentServer silent;
    RecordingServer closing;
    const struct {
        std::string address;
        std::function<bool()> reached;
    } first_addresses[] = {
        {"http://127.0.0.1:" + std::to_string(closing.port()) + "/none.ts",
         [&] { return closing.received().size() == 1; }},
        {"rtsp://127.0.0.1:" + std::to_string(silent.port()) + "/live", [&] { return silent.accepted() == 1; }},
        {"http://127.0.0.1:" + std::to_string(silent.port()) + "/live.ts", [&] { return silent.accepted() == 2; }},
    };
    for (const auto& [first, reached] : first_addresses) {
        SCOPED_TRACE(first);
        player->set_url(first);
        ASSERT_TRUE(block_gui_until(reached, 10000));
        FailureCount failures(player);
        bool shown = false;
        auto conn = QObject::connect(player, &MpvPlayer::firstFrame, [&] { shown = true; });
        player->set_url(http.url(kTestStreamName));
        EXPECT_TRUE(wait_until([&] { return player->time_pos() > 1.0; }, 20000)) << player->last_error();
        QObject::disconnect(conn);
        EXPECT_TRUE(shown);
        EXPECT_EQ(failures.count(), 0) << player->last_error();
        player->set_url({});
    }
}

// Keys pressed over the picture: those that end or stop a libmpv player of its
// own (one libmpv serves every playback window) do nothing; the pause key,
// pressed after them, shows that all of them have been handled, and the same
// libmpv plays on.
TEST_F(Player, KeysOverThePictureLeaveThePlayerPlaying)
{
    play_test_stream();
    FailureCount failures(player);
    move_to(centre_of(player));
    for (const char* key : {"ctrl+w", "ctrl+c", "q", "shift+q", "XF86AudioStop", "XF86PowerOff", "Escape", "s",
                            "ctrl+s", "shift+s", "alt+s", "ctrl+q", "XF86Close"})
        ASSERT_TRUE(xdotool({"key", key})) << key;
    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(wait_until([&] { return player->paused(); }, 5000));
    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(wait_until([&] { return !player->paused(); }, 5000));
    const double position = player->time_pos();
    EXPECT_TRUE(wait_until([&] { return player->time_pos() > position + 1.0; }, 10000));
    EXPECT_EQ(failures.count(), 0) << player->last_error();
    EXPECT_GT(distinct_colours(player), 20);
}

// The compact controls drawn over the picture answer the mouse: their pause
// button pauses and resumes.
TEST_F(Player, CompactControlsPauseAndResume)
{
    play_test_stream();
    // The controls show while the pointer moves over the picture; their pause
    // button lies at the left end of their bar along the bottom edge.
    const QPoint pause_button = player->mapToGlobal(QPoint(8, player->height() - 8));
    move_to(pause_button - QPoint(0, 40));
    move_to(pause_button);
    // The bar darkens the white stripe of the test picture at the right end.
    const auto bar_shown = [&] {
        const QPoint corner = player->mapToGlobal(QPoint(player->width() - 80, player->height() - 30));
        const QImage strip = QGuiApplication::primaryScreen()->grabWindow(0, corner.x(), corner.y(), 70, 28).toImage();
        int white = 0;
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x)
                white += qGray(strip.pixel(x, y)) > 240;
        return white < strip.width() * strip.height() / 2;
    };
    ASSERT_TRUE(wait_until(bar_shown, 5000));
    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused);
        ASSERT_TRUE(xdotool({"click", "1"}));
        EXPECT_TRUE(wait_until([&] { return player->paused() == paused; }, 5000));
    }
}

// A pause by a key over the picture holds the current address only: the next
// one starts playing.
TEST_F(Player, EachAddressStartsPlayingAfterAPause)
{
    for (const char* key : {"space", "p"}) {
        SCOPED_TRACE(key);
        play_test_stream();
        move_to(centre_of(player));
        ASSERT_TRUE(xdotool({"key", key}));
        ASSERT_TRUE(wait_until([&] { return player->paused(); }, 5000));
        player->set_url(http.url(kTestStreamName));
        EXPECT_TRUE(wait_until([&] { return player->time_pos() > 1.0; }, 20000)) << player->last_error();
        EXPECT_FALSE(player->paused());
    }
}

// libmpv keeps the last picture of the old stream until the new one has been
// opened, which a server that never answers delays by its whole timeout.
TEST_F(Player, NewAddressClearsTheOldPictureAtOnce)
{
    SilentServer silent;
    const std::vector<std::string> next_addresses = {"http://127.0.0.1:" + std::to_string(silent.port()) + "/live.ts",
                                                     ""};
    for (const std::string& next : next_addresses) {
        SCOPED_TRACE(next);
        play_test_stream();
        player->set_url(next);
        EXPECT_TRUE(wait_until([&] { return distinct_colours(player) == 1; }, 300));
    }
}

// A stream without a picture leaves the player black, also where another
// window has lain over it meanwhile: no window of libmpv covers the area then.
TEST_F(Player, StreamWithoutPictureLeavesTheAreaBlack)
{
    const std::string sound = "sound-only.ts";
    const std::string make = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440 -t 20 -c:a aac -f mpegts '" +
                             (test_stream_folder() / sound).string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    player->set_url(http.url(sound));
    ASSERT_TRUE(wait_until([&] { return player->time_pos() > 1.0; }, 20000)) << player->last_error();
    const auto black = [&] {
        const QPoint g = player->mapToGlobal(QPoint(0, 0));
        const QImage img = QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), 1, 1).toImage();
        return distinct_colours(player) == 1 && img.pixel(0, 0) == qRgb(0, 0, 0);
    };
    EXPECT_TRUE(black());
    auto cover = shown_window(player->mapToGlobal(QPoint(-100, -100)));
    ASSERT_TRUE(wait_until([&] { return distinct_colours(player) > 1; }, 5000));
    cover.reset();
    EXPECT_TRUE(wait_until(black, 2000));
}

// The next playback window gets the same libmpv, at the place and size it
// asks for, stopped and no longer paused.
TEST(PlayerPool, ReusesOneLibmpvAcrossWindows)
{
    HttpServer http(test_stream_folder());
    PlayerPool pool;
    QPointer<MpvPlayer> first;
    {
        const auto window = shown_window(QPoint(0, 0));
        first = pool.acquire(window.get(), kPlayerArea);
        first->set_url(http.url(kTestStreamName));
        ASSERT_TRUE(wait_until([&] { return first->time_pos() > 1.0; }, 20000)) << first->last_error();
        move_to(centre_of(first));
        ASSERT_TRUE(xdotool({"key", "space"}));
        ASSERT_TRUE(wait_until([&] { return first->paused(); }, 5000));
        pool.give_back(first);
        EXPECT_TRUE(first->current_url().empty());
        EXPECT_EQ(first->time_pos(), 0.0);
    }
    ASSERT_FALSE(first.isNull());  // the first window has gone; the player given back stays

    // A new window, not yet shown, as the toolkit builds one: the player goes
    // into a client area below a strip, at another place and size.
    const QRect other_area(40, 30, 560, 320);
    auto second_window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    second_window->setGeometry(QRect(700, 400, 660, 400));
    auto* client = new QWidget(second_window.get());
    client->setGeometry(0, 20, 660, 380);
    MpvPlayer* second = pool.acquire(client, other_area);
    EXPECT_EQ(second, first.data());
    EXPECT_EQ(pool.players_made(), 1);
    EXPECT_EQ(second->parentWidget(), client);
    EXPECT_EQ(second->geometry(), other_area);
    second_window->show();
    ASSERT_TRUE(wait_until([&] { return second->isVisible(); }, 5000));
    settle(200);
    EXPECT_EQ(distinct_colours(second), 1);  // nothing of the last stream
    second->set_url(http.url(kTestStreamName));
    ASSERT_TRUE(wait_until([&] { return second->time_pos() > 1.0; }, 20000)) << second->last_error();
    EXPECT_FALSE(second->paused());
    EXPECT_GT(distinct_colours(second), 20);  // libmpv draws into the second window
    // The picture fills the player there, from its top edge to its bottom edge,
    // and stays inside it.
    EXPECT_GT(distinct_colours(second, QRect(0, 0, second->width(), 8)), 3);
    EXPECT_GT(distinct_colours(second, QRect(0, second->height() - 8, second->width(), 8)), 3);
    EXPECT_EQ(distinct_colours(client, QRect(0, 0, other_area.left(), client->height())), 1);
    pool.give_back(second);
}

// A connection that a window's address left open, to a server that never
// answers, goes with the window: libmpv would otherwise give up on it later,
// or try it again over another flavour, while the next window plays.
TEST(PlayerPool, GivingBackEndsTheConnection)
{
    HttpServer http(test_stream_folder());
    SilentServer silent;
    PlayerPool pool;
    {
        const auto window = shown_window(QPoint(0, 0));
        MpvPlayer* player = pool.acquire(window.get(), kPlayerArea);
        player->set_url("mms://127.0.0.1:" + std::to_string(silent.port()) + "/live");
        ASSERT_TRUE(wait_until([&] { return silent.accepted() == 1; }, 10000));
        pool.give_back(player);
        EXPECT_TRUE(wait_until([&] { return silent.closed_by_client() == 1; }, 5000));
    }
    const auto window = shown_window(QPoint(100, 100));
    MpvPlayer* player = pool.acquire(window.get(), kPlayerArea);
    FailureCount failures(player);
    player->set_url(http.url(kTestStreamName));
    ASSERT_TRUE(wait_until([&] { return player->time_pos() > 1.0; }, 20000)) << player->last_error();
    EXPECT_EQ(failures.count(), 0) << player->last_error();
    EXPECT_EQ(silent.accepted(), 1);
    pool.give_back(player);
}

// The first player is set up before the first channel is chosen, as soon as
// libmpv is there, and that channel plays on it.
TEST(PlayerPool, SetsUpTheFirstPlayerOnceLibmpvIsLoaded)
{
    HttpServer http(test_stream_folder());
    PlayerPool pool;
    ui::load_libmpv_in_background();
    ASSERT_TRUE(wait_until([&] { return pool.players_made() == 1; }, 10000));
    const auto window = shown_window(QPoint(0, 0));
    MpvPlayer* player = pool.acquire(window.get(), kPlayerArea);
    player->set_url(http.url(kTestStreamName));
    ASSERT_TRUE(wait_until([&] { return player->playing_started(); }, 20000)) << player->last_error();
    EXPECT_EQ(pool.players_made(), 1);
    pool.give_back(player);
}

TEST(PlayerPool, KeepsOneIdlePlayerAndShutsDownTheRest)
{
    PlayerPool pool;
    const auto window = shown_window(QPoint(0, 0));
    QPointer<MpvPlayer> a = pool.acquire(window.get(), kPlayerArea);
    QPointer<MpvPlayer> b = pool.acquire(window.get(), kPlayerArea);
    EXPECT_EQ(pool.players_made(), 2);
    pool.give_back(a);
    pool.give_back(b);
    EXPECT_TRUE(wait_until([&] { return b.isNull(); }, 5000));
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(pool.acquire(window.get(), kPlayerArea), a.data());
    EXPECT_EQ(pool.players_made(), 2);
    pool.give_back(a);
}

// At the end of the program libmpv shuts down also while a connection hangs.
TEST(PlayerPool, ShutsDownWithAHangingConnection)
{
    SilentServer silent;
    const auto window = shown_window(QPoint(0, 0));
    auto pool = std::make_unique<PlayerPool>();
    QPointer<MpvPlayer> player = pool->acquire(window.get(), kPlayerArea);
    player->set_url("rtsp://127.0.0.1:" + std::to_string(silent.port()) + "/live");
    ASSERT_TRUE(wait_until([&] { return silent.accepted() == 1; }, 10000));
    pool->give_back(player);
    pool.reset();
    EXPECT_TRUE(player.isNull());
}

// Should libmpv ever end by itself, the player is not left without one: the
// address it played ends as a dead stream, and the next one plays, in the same
// window and in the next.
TEST(PlayerPool, ALibmpvThatEndedIsReplaced)
{
    HttpServer http(test_stream_folder());
    PlayerPool pool;
    const auto window = shown_window(QPoint(0, 0));
    MpvPlayer* player = pool.acquire(window.get(), kPlayerArea);
    FailureCount failures(player);
    for (int ended = 1; ended <= 2; ++ended) {
        SCOPED_TRACE(ended);
        player->set_url(http.url(kTestStreamName));
        ASSERT_TRUE(wait_until([&] { return player->time_pos() > 1.0; }, 20000)) << player->last_error();
        ui::MpvPlayerTestAccess::quit(*player);
        ASSERT_TRUE(wait_until([&] { return failures.count() == ended; }, 5000));
        EXPECT_FALSE(player->playing_started());
    }
    pool.give_back(player);
    const auto next_window = shown_window(QPoint(100, 100));
    MpvPlayer* next = pool.acquire(next_window.get(), kPlayerArea);
    next->set_url(http.url(kTestStreamName));
    EXPECT_TRUE(wait_until([&] { return next->time_pos() > 1.0; }, 20000)) << next->last_error();
    EXPECT_GT(distinct_colours(next), 20);
    pool.give_back(next);
}

// Sets an environment variable for a scope, or removes it, and puts back what
// was there before.
class EnvironmentSetting {
public:
    explicit EnvironmentSetting(const char* name) : name_(name)
    {
        if (const char* value = std::getenv(name)) before_ = value;
    }
    ~EnvironmentSetting() { set(before_ ? before_->c_str() : nullptr); }
    void set(const char* value) const
    {
        if (value)
            ::setenv(name_, value, 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> before_;
};

// An https stream plays only from a server whose certificate is trusted and
// names the address's host. Any other fails as a dead stream does, with one
// line on standard error that says why. Trusted means the system's
// certificates, or those SSL_CERT_FILE names.
TEST(HttpsStreams, PlayOnlyWithACertificateTrustedForTheirHost)
{
    const std::filesystem::path folder = test_stream_folder();
    const Certificate for_host = self_signed_certificate(folder, "IP:127.0.0.1");
    const Certificate for_other_host = self_signed_certificate(folder, "DNS:other.example");
    const struct {
        const char* what;
        const Certificate& served;
        bool trusted;  // named by SSL_CERT_FILE, else only the system's certificates count
        const char* refusal;  // what the line on standard error says; nullptr where the stream plays
    } cases[] = {
        {"a trusted certificate for the host", for_host, true, nullptr},
        {"a trusted certificate for another host", for_other_host, true, "does not match hostname"},
        {"an untrusted certificate for the host", for_host, false, "failed verification"},
    };
    const EnvironmentSetting trusted_file("SSL_CERT_FILE");
    for (const auto& [what, served, trusted, refusal] : cases) {
        SCOPED_TRACE(what);
        HttpServer https(folder, served);
        trusted_file.set(trusted ? served.certificate.c_str() : nullptr);
        PlayerPool pool;  // a new libmpv, which reads SSL_CERT_FILE
        const auto window = shown_window(QPoint(0, 0));
        MpvPlayer* player = pool.acquire(window.get(), kPlayerArea);
        FailureCount failures(player);
        ::testing::internal::CaptureStderr();
        player->set_url(https.url(kTestStreamName));
        if (refusal) {
            EXPECT_TRUE(wait_until([&] { return failures.count() > 0; }, 20000));
            EXPECT_FALSE(player->playing_started());
            EXPECT_EQ(distinct_colours(player), 1);
        } else {
            EXPECT_TRUE(wait_until([&] { return player->time_pos() > 1.0; }, 20000)) << player->last_error();
            EXPECT_GT(distinct_colours(player), 20);
        }
        const std::string printed = ::testing::internal::GetCapturedStderr();
        std::vector<std::string> lines_on_https;
        std::istringstream stream(printed);
        for (std::string line; std::getline(stream, line);)
            if (line.find("https") != std::string::npos) lines_on_https.push_back(line);
        if (refusal) {
            ASSERT_EQ(lines_on_https.size(), 1u) << printed;
            EXPECT_TRUE(lines_on_https[0].starts_with("kelvaro: ")) << lines_on_https[0];
            EXPECT_NE(lines_on_https[0].find(refusal), std::string::npos) << lines_on_https[0];
            // The address may carry an account or a token: it is not printed.
            EXPECT_EQ(lines_on_https[0].find(kTestStreamName), std::string::npos) << lines_on_https[0];
        } else {
            EXPECT_TRUE(lines_on_https.empty()) << printed;
        }
        pool.give_back(player);
    }
}

}  // namespace
}  // namespace kelvaro::test

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
