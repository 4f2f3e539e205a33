// The channel window: the category buttons, one list per category, the
// now-playing field, the menu bar and the feedback button; and the rules that
// show a category's list and play a chosen channel.
#pragma once

#include "catalogue/catalogue.h"
#include "ui/services.h"
#include "ui/toolkit/handlers.h"
#include "ui/toolkit/toolkit.h"

namespace kelvaro::catalogue {

inline constexpr const char* kNowPlayingField = "编辑框1";
inline constexpr const char* kFeedbackButton = "超级按钮29";
inline constexpr const char* kIdleTimer1 = "时钟1";
inline constexpr const char* kIdleTimer2 = "时钟2";

ui::WindowDef channel_window_definition(const ChannelCatalogue& catalogue, const ui::Settings& settings);

// The top of category k's button in the button column.
int category_button_top(int k);

// Shows category k's list and hides every list numbered after it.
void show_category(ui::Toolkit& tk, int k);

// The selection rule of a category's list: for the entry whose position equals
// the list's current index, opens the player window, hands it the address and
// writes the now-playing text.
void play_channel(ui::Toolkit& tk, const ChannelCategory& category);

// Registers show_category_NN, play_channel_NN and init_channel_window.
void register_channel_window_handlers(ui::HandlerRegistry& handlers, const ui::Services& services,
                                      const ChannelCatalogue& catalogue);

}  // namespace kelvaro::catalogue
