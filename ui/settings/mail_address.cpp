/*
 * Accepts a string as a mail address by refusing control bytes and the characters in kRefused,
 * then requiring exactly one '@' with text on both sides.
 */
#include "ui/settings/mail_address.h"

namespace kelvaro::ui::settings_internal {

bool is_mail_address(std::string_view address)
{
    constexpr std::string_view kRefused = " <>,;\"\\";
    for (const char ch : address) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7f || kRefused.find(ch) != std::string_view::npos) return false;
    }
    const auto at = address.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < address.size() &&
           address.find('@', at + 1) == std::string_view::npos;
}

}  // namespace kelvaro::ui::settings_internal
