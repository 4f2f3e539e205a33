/*
 * Builds the channel catalogue from the constant rows. Each raw category becomes a ChannelCategory
 * whose list, show and play names derive from its number. Each entry takes its label, its
 * now-playing text (the label when none is given), and an address: the override keyed by category
 * number and 0-based position, or else one built from the category's schemes.
 */
#include "catalogue/catalogue.h"

#include <cstdio>

#include "catalogue/catalogue_data.h"

namespace kelvaro::catalogue {

namespace {

std::string two_digits(int n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// The address an entry carries when the settings give none: its category's
// scheme on a host under the reserved .invalid domain, which never resolves.
std::string builtin_address(std::string_view scheme, int category, int position)
{
    return std::string(scheme) + "://c" + two_digits(category) + ".kelvaro.invalid/p" + std::to_string(position);
}

}  // namespace

ChannelCatalogue::ChannelCatalogue(const std::map<std::pair<int, int>, std::string>& overrides)
{
    categories_.reserve(data::categories.size());
    for (const auto& raw : data::categories) {
        ChannelCategory c;
        c.number = raw.number;
        c.caption = raw.caption;
        c.button = raw.button;
        c.list = list_control_name(raw.number);
        c.show_handler = "show_category_" + two_digits(raw.number);
        c.play_handler = "play_channel_" + two_digits(raw.number);

        size_t scheme = 0;
        // Walks the schemes alongside the entries, each scheme covering its count of consecutive
        // entries and zero-count slots being skipped: with counts 3 and 2, positions 0 to 2 take
        // the first scheme and 3 to 4 the second.
        int left_in_scheme = raw.schemes[0].count;
        for (size_t k = 0; k < raw.entries.size(); ++k) {
            while (left_in_scheme == 0) left_in_scheme = raw.schemes[++scheme].count;
            --left_in_scheme;
            const data::RawEntry& e = raw.entries[k];
            const int position = static_cast<int>(k);
            const auto o = overrides.find({raw.number, position});
            c.entries.push_back(ChannelEntry{
                raw.number,
                position,
                std::string(e.label),
                e.now_playing ? std::string(e.now_playing) : std::string(e.label),
                o != overrides.end() ? o->second : builtin_address(raw.schemes[scheme].scheme, raw.number, position),
            });
        }
        categories_.push_back(std::move(c));
    }
}

std::string list_control_name(int number) { return "树型框" + std::to_string(number); }

int category_entry_count(int number)
{
    if (number < 1 || number > ChannelCatalogue::category_count) return 0;
    // Reads the raw rows directly, with no catalogue object; numbers 1 to 28 map to indices 0 to
    // 27.
    return static_cast<int>(data::categories[static_cast<size_t>(number - 1)].entries.size());
}

}  // namespace kelvaro::catalogue
