// What the feedback mail's sender and recipient settings must look like.
#pragma once

#include <string_view>

namespace kelvaro::ui::settings_internal {

// A plain address "local@domain": exactly one '@', both parts non-empty, and
// no blank, control character or any of < > , ; " \ anywhere, so that a
// setting can name one mailbox only and never carry a second address, a
// display name or a line of a mail header along with it.
bool is_mail_address(std::string_view address);

}  // namespace kelvaro::ui::settings_internal
