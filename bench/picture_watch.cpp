// When a player's picture reaches the screen, as the X server holds it: the
// same detector for the program and for every baseline, so that a zap on
// either side ends at the same kind of moment, the picture visible.
//
//   bench_picture_watch      (commands on standard input, one per line)
//     window WIDTH HEIGHT    the picture shows in the next top-level window of
//                            that size to be mapped, its video at its top-left
//     at X Y                 the picture shows in a video area whose top-left
//                            corner lies at X,Y on the screen
//     clear X Y              nothing to watch: answered with "clear" once the
//                            video area at X,Y no longer shows the picture
//
// "window" and "at" are answered with "ready" once the watcher listens and
// the area (where already known) does not show the picture; the caller then
// starts the zap. Then comes "seen_us=… X Y", the CLOCK_MONOTONIC time in
// microseconds of the first poll that found the picture and where its area
// lies, or "timeout" after 20 s. A window mapped over an old picture may show
// that picture until it is drawn: the caller waits with "clear" for the old
// picture to go before it starts the next zap.
//
// The area is polled with GetImage every millisecond. The picture is that of
// the benchmark's stream (ffmpeg's testsrc, scaled to 1140x680): a strip of
// its magenta and blue bars, where no idle logo, on-screen controller, window
// background or black surface of either player puts such colours.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <xcb/xcb.h>

namespace {

constexpr int kPollMs = 1;
constexpr int kTimeoutMs = 20000;
// The strip, within the 1140x680 video area.
constexpr int kStripLeft = 300;
constexpr int kStripTop = 60;
constexpr int kStripWidth = 240;
constexpr int kStripHeight = 60;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_picture_watch: %s\n", what.c_str());
    std::exit(1);
}

std::int64_t monotonic_us()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply)
{
    return {reply, &std::free};
}

class Screen {
public:
    Screen()
    {
        int screen_number = 0;
        x_ = xcb_connect(nullptr, &screen_number);
        if (xcb_connection_has_error(x_)) fail("cannot connect to the X server of $DISPLAY");
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x_));
        for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
        root_ = screens.data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x_);
    }

    // Events so far are of no interest: only maps after a command count.
    void forget_events()
    {
        round_trip();
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_)) std::free(event);
    }

    // The top-left corner on the screen of the next top-level window of this size to be mapped.
    std::optional<std::pair<int, int>> next_mapped(int width, int height, std::int64_t deadline_us)
    {
        pollfd server{xcb_get_file_descriptor(x_), POLLIN, 0};
        while (monotonic_us() < deadline_us) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(x_)) {
                const auto event = owned(raw);
                if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
                const auto& map = *reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
                auto geometry = owned(xcb_get_geometry_reply(x_, xcb_get_geometry(x_, map.window), nullptr));
                if (!geometry || geometry->width != width || geometry->height != height) continue;
                auto place = owned(xcb_translate_coordinates_reply(
                    x_, xcb_translate_coordinates(x_, map.window, root_, 0, 0), nullptr));
                if (place) return std::pair<int, int>(place->dst_x, place->dst_y);
            }
            if (xcb_connection_has_error(x_)) fail("lost the X server");
            poll(&server, 1, kPollMs);
        }
        return std::nullopt;
    }

    // Whether the strip of the video area at `left`,`top` shows the stream's picture.
    bool shows_picture(int left, int top)
    {
        auto image = owned(xcb_get_image_reply(
            x_,
            xcb_get_image(x_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(left + kStripLeft),
                          static_cast<std::int16_t>(top + kStripTop), kStripWidth, kStripHeight, ~0u),
            nullptr));
        if (!image) return false;  // partly off the screen
        const int length = xcb_get_image_data_length(image.get());
        if (length != kStripWidth * kStripHeight * 4) fail("the screen has no 32-bit pixels");
        const std::uint8_t* pixel = xcb_get_image_data(image.get());
        // Magenta or blue: blue high, green low. Allow for scaling and colour conversion.
        int matching = 0;
        for (int i = 0; i < kStripWidth * kStripHeight; ++i, pixel += 4)
            if (pixel[0] > 160 && pixel[1] < 80) ++matching;
        return matching * 10 >= kStripWidth * kStripHeight * 9;
    }

private:
    void round_trip() { std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr)); }

    xcb_connection_t* x_ = nullptr;
    xcb_window_t root_ = 0;
};

void say(const std::string& line)
{
    std::cout << line << std::endl;
}

// Polls until the picture shows; prints when.
void watch_area(Screen& screen, int left, int top, std::int64_t deadline_us)
{
    while (monotonic_us() < deadline_us) {
        const std::int64_t polled = monotonic_us();
        if (screen.shows_picture(left, top)) {
            say("seen_us=" + std::to_string(polled) + " " + std::to_string(left) + " " + std::to_string(top));
            return;
        }
        usleep(kPollMs * 1000);
    }
    say("timeout");
}

// Waits until the area at `left`,`top` no longer shows the picture.
void wait_until_clear(Screen& screen, int left, int top)
{
    const std::int64_t deadline = monotonic_us() + kTimeoutMs * 1000LL;
    while (screen.shows_picture(left, top)) {
        if (monotonic_us() > deadline) fail("the old picture stays on the screen");
        usleep(kPollMs * 1000);
    }
}

}  // namespace

int main()
{
    Screen screen;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        int a = 0;
        int b = 0;
        words >> command >> a >> b;
        if (!words) fail("cannot read: " + line);
        screen.forget_events();
        if (command == "window") {
            say("ready");
            const std::int64_t deadline = monotonic_us() + kTimeoutMs * 1000LL;
            const auto corner = screen.next_mapped(a, b, deadline);
            if (!corner) {
                say("timeout");
                continue;
            }
            watch_area(screen, corner->first, corner->second, deadline);
        } else if (command == "clear") {
            wait_until_clear(screen, a, b);
            say("clear");
        } else if (command == "at") {
            wait_until_clear(screen, a, b);
            say("ready");
            watch_area(screen, a, b, monotonic_us() + kTimeoutMs * 1000LL);
        } else {
            fail("unknown command: " + line);
        }
    }
    return 0;
}
