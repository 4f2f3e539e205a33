#include "ui/player/player_pool.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QWidget>

#include "ui/player/libmpv.h"
#include "ui/player/mpv_player.h"

namespace kelvaro::ui {

namespace {

// libmpv took 12-44 ms to shut down here, also with a connection hanging.
constexpr std::chrono::milliseconds kShutdownLimit{3000};

}  // namespace

PlayerPool::PlayerPool() : holder_(std::make_unique<QWidget>())
{
    // Created but never shown: the native window that holds the idle player's own.
    holder_->winId();
    // The first player is set up as soon as libmpv is there, while the user
    // has not yet chosen a channel: setting it up when the first channel is
    // chosen made its picture come several hundred milliseconds later than
    // the next channels' (libmpv's own start and its video output's).
    once_libmpv_loaded(holder_.get(), [this](const LibMpv* library) {
        if (!library || players_made_ > 0) return;
        idle_ = new MpvPlayer(holder_.get());
        ++players_made_;
    });
}

PlayerPool::~PlayerPool()
{
    const QList<MpvPlayer*> players = holder_->findChildren<MpvPlayer*>(Qt::FindDirectChildrenOnly);
    for (MpvPlayer* player : players) player->release();
    const auto deadline = std::chrono::steady_clock::now() + kShutdownLimit;
    bool all_down = true;
    for (MpvPlayer* player : players) {
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (player->wait_released(std::max(left, milliseconds(0))))
            delete player;
        else
            all_down = false;
    }
    // A libmpv still shutting down draws into a native window within the holder.
    if (!all_down) static_cast<void>(holder_.release());
}

MpvPlayer* PlayerPool::acquire(QWidget* parent, const QRect& geometry)
{
    MpvPlayer* player = std::exchange(idle_, nullptr);
    if (player) {
        player->setParent(parent);
    } else {
        player = new MpvPlayer(parent);
        ++players_made_;
    }
    player->setGeometry(geometry);
    player->show();
    return player;
}

void PlayerPool::give_back(MpvPlayer* player)
{
    player->set_url({});
    QObject::disconnect(player, &MpvPlayer::firstFrame, nullptr, nullptr);
    QObject::disconnect(player, &MpvPlayer::failed, nullptr, nullptr);
    player->hide();
    player->setParent(holder_.get());
    if (!idle_) {
        idle_ = player;
        return;
    }
    QObject::connect(player, &MpvPlayer::released, player, &QObject::deleteLater);
    player->release();
}

}  // namespace kelvaro::ui
