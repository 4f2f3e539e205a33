"""The channel window as the tests reach it from outside: where its controls
lie on the screen, its menu bar, and its channel lists."""
from kelvaro_e2e import Abort, pixels, wait_for

CLIENT_HEIGHT = 880  # the window's own area below the menu bar
TITLE_PREFIX = "Kelvaro网络电视中心 作者QQ："
LIST_AREA = (120, 40, 248, 568)  # where every channel list lies, in the client area


def category_button_top(k):
    return 793 if k == 28 else 8 + 29 * (k - 1)


class ChannelWindow:
    def __init__(self, server, window):
        self.server = server
        self.window = window
        self.menu_height = window.height - CLIENT_HEIGHT

    def at(self, x, y):
        """A point of the client area, on the screen."""
        return self.window.x + x, self.window.y + self.menu_height + y

    def click(self, x, y):
        self.server.click(*self.at(x, y))

    def category_button(self, k):
        """The middle of category k's button, on the screen."""
        return self.at(8 + 48, category_button_top(k) + 12)

    def show_category(self, k):
        """Clicks category k's button; whether the list area changed, as when its list shows."""
        before = self.list_area_pixels()
        self.server.click(*self.category_button(k))
        return wait_for(lambda: self.list_area_pixels() != before, 5) is not None

    def click_first_channel(self):
        """The first row of the list on show."""
        self.click(LIST_AREA[0] + 60, LIST_AREA[1] + 8)

    def click_scroll_bar(self):
        """The scroll bar of the list on show, which chooses nothing."""
        self.click(LIST_AREA[0] + LIST_AREA[2] - 5, LIST_AREA[1] + 300)

    def list_area_pixels(self):
        """What the list area shows, without a list's scroll bar."""
        x, y = self.at(LIST_AREA[0], LIST_AREA[1])
        return self.server.grab(x, y, LIST_AREA[2] - 20, LIST_AREA[3])

    def menu_titles(self):
        """The horizontal middles of the menu titles, from left to right, found
        in the menu bar's pixels: dark text on a light bar."""
        rgb = self.server.grab(self.window.x, self.window.y, self.window.width, self.menu_height)
        width = self.window.width
        inked = {i % width for i, (r, g, b) in enumerate(pixels(rgb)) if r + g + b < 300}
        titles, run = [], []
        for column in range(width + 1):
            if column in inked:
                if run and column - run[-1] > 12:
                    titles.append((run[0] + run[-1]) // 2)
                    run = []
                run.append(column)
        if run:
            titles.append((run[0] + run[-1]) // 2)
        return titles

    def choose_menu_item(self, menu):
        """Opens menu number `menu` (from 0) with a click on its title and
        clicks its one item."""
        # The bar may not have been drawn yet.
        titles = wait_for(lambda: (lambda found: found if len(found) == 4 else None)(self.menu_titles()), 10)
        if titles is None:
            raise Abort(f"the menu bar does not show its 4 titles: {self.menu_titles()}")
        title_x = self.window.x + titles[menu]
        bar_bottom = self.window.y + self.menu_height
        self.server.click(title_x, self.window.y + self.menu_height // 2)

        def item_popup():
            for w in self.server.program_windows():
                below_title = abs(w.y - bar_bottom) <= 4 and w.x <= title_x < w.x + w.width
                if w.override_redirect and w.height < 60 and below_title:
                    return w
            return None

        popup = wait_for(item_popup, 10)
        if popup is None:
            raise Abort(f"menu {menu} did not open")
        self.server.click(popup.x + popup.width // 2, popup.y + popup.height // 2)
        wait_for(lambda: item_popup() is None, 5)
