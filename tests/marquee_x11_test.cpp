// The scrolling lines on a real X server, with Qt set up as the program sets
// it up: the playback window's notice line, opaque, and the notice popup's
// advertisement line, yellow text over the popup's picture. However a line
// steps, the screen shows what Qt draws when it draws the whole window
// afresh, and so does every part of the window the X server has Qt show again
// from its backing store.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "playback/marquee.h"
#include "playback/player_window.h"
#include "startup/notice_popup.h"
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

// A band of a window's rows as the X server shows it.
QImage band_on_screen(QWidget* window, int top, int height)
{
    const QPoint origin = window->mapToGlobal(QPoint(0, top));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), window->width(), height)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The same band as Qt draws the window afresh.
QImage band_drawn_afresh(QWidget* window, int top, int height)
{
    return window->grab(QRect(0, top, window->width(), height)).toImage().convertToFormat(QImage::Format_RGB32);
}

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

    QImage strip_on_screen() const { return band_on_screen(window(), kStripTop, kStripHeight); }
    QImage strip_drawn_afresh() const { return band_drawn_afresh(window(), kStripTop, kStripHeight); }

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

constexpr int kLineTop = 232;  // the advertisement line's row in the popup
constexpr int kLineHeight = 16;

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

class AdvertisementLineOnScreen : public ::testing::Test {
protected:
    AdvertisementLineOnScreen()
        : program(ui::Settings{}, std::make_unique<ui::CurlMailClient>(), ui::make_qt_toolkit),
          tk(program.toolkit_as<ui::QtToolkit>())
    {
        tk.load_window(ui::kNoticeWindow);
        tk.move_window(ui::kNoticeWindow, 100, 100);
        EXPECT_TRUE(wait_until([&] { return window()->isVisible(); }, 5000));
        tk.write(ui::kNoticeWindow, startup::kAdvertisementTimer, Prop::Interval, 0);
        settle(300);
    }

    QWidget* window() const { return tk.window_widget(ui::kNoticeWindow); }
    int line_left() const { return tk.read_int(ui::kNoticeWindow, startup::kAdvertisementLine, Prop::Left); }
    // The popup restarts its line at the splash window's width, which is its own.
    void step()
    {
        playback::scroll_marquee(tk, ui::kNoticeWindow, startup::kAdvertisementLine, ui::kNoticeWindow);
    }
    void steps(int count)
    {
        for (int i = 0; i < count; ++i) {
            step();
            settle(2);
        }
    }

    QImage row_on_screen() const { return band_on_screen(window(), kLineTop, kLineHeight); }
    QImage row_drawn_afresh() const { return band_drawn_afresh(window(), kLineTop, kLineHeight); }

    startup::Program program;
    ui::QtToolkit& tk;
};

// The text laid over the popup's picture, wherever the line stands: coming in
// at the right, across, and leaving at the left through its restart.
TEST_F(AdvertisementLineOnScreen, StepsLeaveWhatQtDrawsAfresh)
{
    const int starts[] = {379, 100, -300};
    for (const int from : starts) {
        tk.write(ui::kNoticeWindow, startup::kAdvertisementLine, Prop::Left, from);
        settle(50);
        steps(90);
        const QImage stepped = row_on_screen();
        EXPECT_EQ(stepped, row_drawn_afresh()) << "from " << from << " to " << line_left();
    }
    EXPECT_EQ(line_left(), 380 - 6) << "the line restarted at the popup's width";
}

// Parked below the screen as it waits for the user, the popup draws nothing
// as its line steps; once it is in sight it shows the line where it is.
TEST_F(AdvertisementLineOnScreen, ParkedOutOfSightDrawsNothingAndShowsTheLineOnceInSight)
{
    steps(20);  // the pictures are there, as in a popup that has been scrolling a while
    tk.move_window(ui::kNoticeWindow, 100, tk.screen_height());
    settle(300);
    PaintCounter counter;
    window()->installEventFilter(&counter);
    for (QWidget* child : window()->findChildren<QWidget*>()) child->installEventFilter(&counter);
    const int before = line_left();
    steps(60);
    ASSERT_EQ(line_left(), before - 60);
    EXPECT_EQ(counter.paints, 0);

    // Slides into sight as it does for the user, its line stepping on.
    for (int top = tk.screen_height() - 10; top >= tk.screen_height() - 280; top -= 10) {
        tk.move_window(ui::kNoticeWindow, std::nullopt, top);
        steps(3);
    }
    settle(300);
    const QImage in_sight = row_on_screen();
    EXPECT_EQ(in_sight, row_drawn_afresh());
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
