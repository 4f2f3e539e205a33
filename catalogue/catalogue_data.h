// The catalogue's built-in rows, as constant data.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace kelvaro::catalogue::data {

struct RawEntry {
    std::string_view label;
    const char* now_playing = nullptr;  // nullptr: the same text as the label
};

struct RawScheme {
    std::string_view scheme;  // empty: unused slot
    int count;
};

struct RawCategory {
    int number;
    std::string_view caption;
    std::string_view button;
    std::array<RawScheme, 4> schemes;  // built-in addresses: the first `count` entries use the first scheme, and so on
    std::span<const RawEntry> entries;
};

extern const std::array<RawCategory, 28> categories;

}  // namespace kelvaro::catalogue::data
