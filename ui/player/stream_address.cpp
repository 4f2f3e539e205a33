#include "ui/player/stream_address.h"

#include <array>
#include <cctype>

namespace kelvaro::ui {

std::string trimmed_address(std::string_view address)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = address.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return std::string(address.substr(first, address.find_last_not_of(kBlanks) - first + 1));
}

std::string player_address(std::string_view address)
{
    std::string a = trimmed_address(address);
    const auto colon = a.find("://");
    if (colon == std::string::npos) return a;
    for (std::size_t i = 0; i < colon; ++i) a[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
    return a;
}

bool is_playable_address(std::string_view address)
{
    constexpr std::array<std::string_view, 6> kSchemes = {"http", "https", "rtsp", "mms", "mmsh", "mmst"};
    const std::string a = trimmed_address(address);
    const auto colon = a.find("://");
    if (colon == std::string::npos) return false;
    std::string scheme = a.substr(0, colon);
    for (char& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    bool known = false;
    for (std::string_view s : kSchemes) known = known || scheme == s;
    if (!known) return false;
    // A host must follow: "http:///etc/passwd" names no server.
    const std::string_view rest = std::string_view(a).substr(colon + 3);
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

}  // namespace kelvaro::ui
