// The channel catalogue: 28 categories, 622 entries, built into the program.
// Only the stream addresses can be overridden, once at start-up, from the
// settings; afterwards the catalogue is constant.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kelvaro::catalogue {

struct ChannelEntry {
    int category = 0;
    int position = 0;            // 0-based index in the category's list
    std::string list_label;      // the list item's text, exactly as stored
    std::string now_playing_text;
    std::string stream_url;      // handed to the player exactly as stored
};

struct ChannelCategory {
    int number = 0;              // 1 to 28: button position from the top, list name number
    std::string caption;         // the button's caption
    std::string button;          // the button control's name
    std::string list;            // the list control's name, 树型框<number>
    std::string show_handler;    // show_category_NN
    std::string play_handler;    // play_channel_NN
    std::vector<ChannelEntry> entries;  // in position order
};

class ChannelCatalogue {
public:
    // The built-in catalogue, with the given addresses in place of the built-in ones.
    explicit ChannelCatalogue(const std::map<std::pair<int, int>, std::string>& stream_overrides = {});

    const std::vector<ChannelCategory>& categories() const { return categories_; }
    // number 1 to 28
    const ChannelCategory& category(int number) const { return categories_.at(static_cast<size_t>(number - 1)); }

    static constexpr int category_count = 28;

private:
    std::vector<ChannelCategory> categories_;
};

// The name of category `number`'s list control on the channel window: 树型框<number>.
std::string list_control_name(int number);

// The number of entries of a category; 0 for a number that is no category.
int category_entry_count(int number);

}  // namespace kelvaro::catalogue
