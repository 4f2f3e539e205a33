// The playback window's notice line on a real X server, with Qt set up as the
// program sets it up: however the line steps, the screen shows what Qt draws
// when it draws the whole window afresh, and so does every part of the
// window the X server has Qt show again from its backing store.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "playback/marquee.h"
#include "playback/player_window.h"
#include "startup/program.h"
#include "ui/mail/curl_mail_client.h"
#include "ui/qt/qt_platform.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/toolkit/names.h"
#include "x11_helpers.h"

namespace kelvaro::test {
namespace {

using ui::Prop;

constexpr int kStripTop = 680;  // the strip under the player, with the line
constexpr int kStripHeight = 24;

class NoticeLineOnScreen : public ::testing::Test {
protected:
    NoticeLineOnScreen()
        : program(ui::Settings{}, std::make_unique<ui::CurlMailClient>(), ui::make_qt_toolkit),
          tk(program.toolkit_as<ui::QtToolkit>())
    {
        tk.load_window(ui::kPlayerWindow);
        EXPECT_TRUE(wait_until([&] { return window()->isVisible(); }, 5000));
        // The steps are taken here, one by one.
        tk.write(ui::kPlayerWindow, playback::kNoticeTimer, Prop::Interval, 0);
        settle(300);
    }

    QWidget* window() const { return tk.window_widget(ui::kPlayerWindow); }
    int line_left() const { return tk.read_int(ui::kPlayerWindow, playback::kNoticeLine, Prop::Left); }
    void step() { playback::scroll_marquee(tk, ui::kPlayerWindow, playback::kNoticeLine, ui::kPlayerWindow); }

    // The strip as the X server shows it.
    QImage strip_on_screen() const
    {
        const QPoint origin = window()->mapToGlobal(QPoint(0, kStripTop));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), window()->width(), kStripHeight)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The strip as Qt draws the window afresh.
    QImage strip_drawn_afresh() const
    {
        return window()
            ->grab(QRect(0, kStripTop, window()->width(), kStripHeight))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    startup::Program program;
    ui::QtToolkit& tk;
};

// From where the line stands, steps over the ground it uncovers, into and
// out of the places where it shows, and through its restart.
TEST_F(NoticeLineOnScreen, StepsLeaveWhatQtDrawsAfresh)
{
    struct Case {
        int from;
        int steps;
        const char* where;
    };
    const Case cases[] = {
        {-656, 40, "its right end uncovering the strip"},
        {1145, 40, "coming in right of the exit button and under the controls"},
        {995, 40, "coming out from under the move handle"},
        {-1440, 40, "leaving at the left and restarting"},
        {300, 5, "wholly across the strip"},
    };
    bool restarted = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        tk.write(ui::kPlayerWindow, playback::kNoticeLine, Prop::Left, c.from);
        settle(50);
        for (int i = 0; i < c.steps; ++i) {
            step();
            settle(2);
        }
        restarted = restarted || line_left() > c.from;
        const QImage stepped = strip_on_screen();
        EXPECT_EQ(stepped, strip_drawn_afresh()) << "at " << line_left();
    }
    EXPECT_TRUE(restarted);
}

// A window laid over the strip and taken away again: Qt shows the strip again
// from its backing store, where the steps must have left the line as it is.
TEST_F(NoticeLineOnScreen, ShownAgainFromTheBackingStoreAfterSteps)
{
    tk.write(ui::kPlayerWindow, playback::kNoticeLine, Prop::Left, -400);
    settle(50);
    for (int i = 0; i < 60; ++i) {
        step();
        settle(2);
    }
    QWidget cover;
    cover.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover.setAutoFillBackground(true);
    cover.setPalette(QPalette(Qt::green));
    cover.setGeometry(QRect(window()->mapToGlobal(QPoint(0, kStripTop - 10)), QSize(window()->width(), 40)));
    cover.show();
    ASSERT_TRUE(wait_until([&] { return strip_on_screen().pixel(5, 5) == QColor(Qt::green).rgb(); }, 5000));
    cover.hide();
    settle(300);
    const QImage shown_again = strip_on_screen();
    EXPECT_EQ(shown_again, strip_drawn_afresh());
}

}  // namespace
}  // namespace kelvaro::test

int main(int argc, char** argv)
{
    kelvaro::ui::choose_qt_platform();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
