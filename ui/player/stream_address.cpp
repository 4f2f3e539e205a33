/*
 * Checks and normalises stream and web addresses: each function first trims the blanks around the
 * address, then works on what stands before its first "://". address_fault tests in a fixed order,
 * so an address gets the earliest fault that applies. player_address lowers only the scheme's case
 * and leaves the rest byte for byte.
 */
#include "ui/player/stream_address.h"

#include <algorithm>
#include <cctype>

namespace kelvaro::ui {

namespace {

constexpr std::string_view kSchemeEnd = "://";

void to_lower(std::string& text, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
}

bool is_control_other_than_tab(char ch)
{
    const auto byte = static_cast<unsigned char>(ch);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
}

}  // namespace

std::string trimmed_address(std::string_view address)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = address.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    // Since first exists, find_last_not_of finds a byte too; for " ab\n", first is 1 and last is
    // 2, giving "ab".
    return std::string(address.substr(first, address.find_last_not_of(kBlanks) - first + 1));
}

std::string address_scheme(std::string_view address)
{
    std::string a = trimmed_address(address);
    const auto end = a.find(kSchemeEnd);
    if (end == std::string::npos) return {};
    a.resize(end);
    to_lower(a, a.size());
    return a;
}

AddressFault address_fault(std::string_view address, std::span<const std::string_view> schemes)
{
    // Checked before trimming, so an empty address is told apart from one of blanks only.
    if (address.empty()) return AddressFault::Empty;
    const std::string a = trimmed_address(address);
    if (a.empty()) return AddressFault::OnlyBlanks;
    // Runs on the trimmed address: a CR or LF at either end passes, one inside fails.
    if (std::any_of(a.begin(), a.end(), is_control_other_than_tab)) return AddressFault::ControlCharacter;
    const auto end = a.find(kSchemeEnd);
    if (end == std::string::npos) return AddressFault::NoScheme;
    if (std::find(schemes.begin(), schemes.end(), address_scheme(a)) == schemes.end())
        return AddressFault::OtherScheme;
    const std::string_view rest = std::string_view(a).substr(end + kSchemeEnd.size());
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return AddressFault::NoHost;
    return AddressFault::None;
}

std::string player_address(std::string_view address)
{
    std::string a = trimmed_address(address);
    const auto end = a.find(kSchemeEnd);
    // Without "://" the trimmed address comes back as it is.
    if (end != std::string::npos) to_lower(a, end);
    return a;
}

bool is_playable_address(std::string_view address)
{
    return address_fault(address, kStreamSchemes) == AddressFault::None;
}

}  // namespace kelvaro::ui
