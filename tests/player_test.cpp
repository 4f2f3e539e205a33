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
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "peers.h"
#include "x11_helpers.h"
#include "ui/player/mpv_player.h"
#include "ui/player/player_pool.h"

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

// Servers that speak MMS only over TCP: the HTTP flavour that libmpv tries for
// mms:// fails, and the address is tried once more over TCP.
TEST_F(Player, MmsIsTriedAgainOverTcp)
{
    for (const char* scheme : {"mms://", " MMS://"}) {
        SCOPED_TRACE(scheme);
        RecordingServer server;
        FailureCount failures(player);
        player->set_url(scheme + std::string("127.0.0.1:") + std::to_string(server.port()) + "/live ");
        ASSERT_TRUE(wait_until([&] { return failures.count() > 0; }, 30000));
        settle(300);
        EXPECT_EQ(failures.count(), 1);
        const std::vector<std::string> received = server.received();
        ASSERT_EQ(received.size(), 2u);
        EXPECT_TRUE(received[0].starts_with("GET /live HTTP/1.")) << received[0];
        // An MMS command: its signature 0xB00BFACE after a 32-bit field.
        EXPECT_TRUE(received[1].starts_with(std::string("\x01\0\0\0\xce\xfa\x0b\xb0", 8)));
    }
}

// The GUI thread is kept busy right after the first address, so that libmpv's
// reply to it, its start and (for the closed port) its failure are all still
// waiting when the next address is written: none of them may count for that.
TEST_F(Player, EventsOfAReplacedAddressAreIgnored)
{
    SilentServer silent;
    const std::vector<std::string> first_addresses = {
        "http://127.0.0.1:" + std::to_string(closed_port()) + "/none.ts",
        "rtsp://127.0.0.1:" + std::to_string(silent.port()) + "/live",
        "http://127.0.0.1:" + std::to_string(silent.port()) + "/live.ts",
    };
    for (const std::string& first : first_addresses) {
        SCOPED_TRACE(first);
        player->set_url(first);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
        pool.give_back(first);
        EXPECT_TRUE(first->current_url().empty());
        EXPECT_EQ(first->time_pos(), 0.0);
    }
    ASSERT_FALSE(first.isNull());  // the first window has gone; the player given back stays

    // A new window, not yet shown, as the toolkit builds one: the player goes
    // into a client area below a strip, at the same place within it.
    auto second_window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    second_window->setGeometry(QRect(700, 400, 660, 400));
    auto* client = new QWidget(second_window.get());
    client->setGeometry(0, 20, 660, 380);
    MpvPlayer* second = pool.acquire(client, kPlayerArea);
    EXPECT_EQ(second, first.data());
    EXPECT_EQ(pool.players_made(), 1);
    EXPECT_EQ(second->parentWidget(), client);
    EXPECT_EQ(second->geometry(), kPlayerArea);
    second_window->show();
    ASSERT_TRUE(wait_until([&] { return second->isVisible(); }, 5000));
    settle(200);
    EXPECT_EQ(distinct_colours(second), 1);  // nothing of the last stream
    second->set_url(http.url(kTestStreamName));
    ASSERT_TRUE(wait_until([&] { return second->time_pos() > 1.0; }, 20000)) << second->last_error();
    EXPECT_GT(distinct_colours(second), 20);  // libmpv draws into the second window
    // The picture fills the player there, from its top edge to its bottom edge.
    EXPECT_GT(distinct_colours(second, QRect(0, 0, second->width(), 8)), 3);
    EXPECT_GT(distinct_colours(second, QRect(0, second->height() - 8, second->width(), 8)), 3);
    pool.give_back(second);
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
    settle(300);
    pool->give_back(player);
    pool.reset();
    EXPECT_TRUE(player.isNull());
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
