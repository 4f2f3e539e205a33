// Feeds arbitrary bytes to both settings readers, once as kelvaro.ini and
// once as streams.tsv, and stops at the first thing that must hold whatever
// a file says and does not: nothing a terminal would act on in the messages,
// and only values that fit their settings in what was read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "ui/player/stream_address.h"
#include "ui/mail/mail_address.h"
#include "ui/settings/settings.h"

namespace {

using kelvaro::ui::Settings;

// The catalogue's shape without the catalogue: 28 categories.
int entries_of(int category)
{
    return category >= 1 && category <= 28 ? 40 : 0;
}

bool has_control_character(std::string_view s)
{
    for (const char ch : s) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7f) return true;
    }
    return false;
}

// The characters that set the direction of text, in UTF-8.
constexpr std::string_view kDirectionControls[] = {
    "\xd8\x9c",     "\xe2\x80\x8e", "\xe2\x80\x8f", "\xe2\x80\xaa", "\xe2\x80\xab", "\xe2\x80\xac",
    "\xe2\x80\xad", "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x81\xa7", "\xe2\x81\xa8", "\xe2\x81\xa9",
};

bool has_direction_control(std::string_view s)
{
    for (const std::string_view control : kDirectionControls)
        if (s.find(control) != std::string_view::npos) return true;
    return false;
}

// Control characters other than the line ends, bytes that never occur in
// UTF-8, C1 controls, direction marks, embeddings, overrides and isolates,
// byte order marks.
bool messages_are_visible(std::string_view diag)
{
    for (const char ch : diag) {
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f || byte == 0xc0 || byte == 0xc1 || byte >= 0xf5) return false;
    }
    if (has_direction_control(diag) || diag.find("\xef\xbb\xbf") != std::string_view::npos) return false;
    for (std::size_t at = diag.find('\xc2'); at != std::string_view::npos; at = diag.find('\xc2', at + 1))
        if (at + 1 < diag.size() && static_cast<unsigned char>(diag[at + 1]) < 0xa0) return false;
    return true;
}

bool values_fit(const Settings& s)
{
    for (const std::string* text :
         {&s.mail_server_host, &s.mail_account_user, &s.mail_account_password, &s.feedback_sender,
          &s.feedback_recipient, &s.mail_ca_file, &s.website_url, &s.chat_account, &s.author_nickname,
          &s.author_short_name_1, &s.author_short_name_2, &s.author_second_account, &s.author_second_email,
          &s.author_yy_id, &s.author_website})
        if (has_control_character(*text) || (text != &s.mail_account_password && has_direction_control(*text)))
            return false;
    if (kelvaro::ui::address_fault(s.website_url, kelvaro::ui::kWebSchemes) != kelvaro::ui::AddressFault::None)
        return false;
    if (s.chat_account.empty() || s.chat_account.find_first_not_of("0123456789") != std::string::npos) return false;
    for (const std::string* address : {&s.feedback_sender, &s.feedback_recipient})
        if (!address->empty() && !kelvaro::ui::is_mail_address(*address)) return false;
    if (!s.mail_ca_file.empty() && s.mail_ca_file.front() != '/') return false;
    if (s.mail_server_port < 1 || s.mail_server_port > 65535) return false;
    for (const auto& [channel, address] : s.stream_overrides)
        if (entries_of(channel.first) <= channel.second || channel.second < 0 ||
            !kelvaro::ui::is_playable_address(address))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::ostringstream diag;
    Settings settings = kelvaro::ui::built_in_settings();
    kelvaro::ui::read_ini_text(text, "kelvaro.ini", settings, diag);
    kelvaro::ui::read_stream_overrides_text(text, "streams.tsv", settings, diag, entries_of);
    if (!messages_are_visible(diag.str()) || !values_fit(settings)) __builtin_trap();
    return 0;
}
