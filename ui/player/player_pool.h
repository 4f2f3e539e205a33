// Keeps one libmpv player across openings of the playback window. A new
// libmpv instance per window costs its start-up each time, and the memory a
// destroyed instance frees stays with the process; one reused instance
// avoids both.
#pragma once

#include <memory>

#include <QRect>

class QWidget;

namespace kelvaro::ui {

class MpvPlayer;

class PlayerPool {
public:
    // A QApplication must exist already. Once libmpv has been loaded (which
    // the pool does not start), the first player is made idle at once.
    PlayerPool();
    // Shuts libmpv down on background threads and waits a bounded time for
    // them; a player whose libmpv does not finish in time is left alive.
    ~PlayerPool();
    PlayerPool(const PlayerPool&) = delete;
    PlayerPool& operator=(const PlayerPool&) = delete;

    // The idle player, or a new one, as a shown child of `parent` placed at
    // `geometry`; it plays nothing until its set_url(). A player that is
    // never given back is deleted with its parent.
    MpvPlayer* acquire(QWidget* parent, const QRect& geometry);
    // Takes back a player from acquire(), before its parent goes: playback
    // stops at once, silently, and the player leaves the parent, keeping its
    // native window and libmpv for the next acquire(). Connections to its
    // firstFrame() and failed() are cut. Beyond the one idle player, a player
    // given back is shut down.
    void give_back(MpvPlayer* player);

    // How many players (libmpv instances) the pool has made.
    int players_made() const { return players_made_; }

private:
    // The hidden top-level window that holds the idle player's native window
    // and players whose libmpv shuts down.
    std::unique_ptr<QWidget> holder_;
    MpvPlayer* idle_ = nullptr;
    int players_made_ = 0;
};

}  // namespace kelvaro::ui
