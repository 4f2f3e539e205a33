// The feedback mail as it goes over the wire: an Internet message in UTF-8
// whose text travels base64-encoded, so that whatever the user typed (long
// lines, a line holding only a dot, CR LF or LF line ends, any bytes) arrives
// exactly as typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/mail/mail_address.h"

namespace kelvaro::ui {

struct MailMessage {
    std::string subject;    // UTF-8 text without control characters
    std::string body;       // any bytes, sent unchanged; UTF-8 text is expected
    std::string sender;     // is_mail_address
    std::string recipient;  // is_mail_address
};

// The message with CR LF line ends, ready for the SMTP DATA phase: From, To, a
// Subject of RFC 2047 encoded words folded to lines of at most 78 characters,
// a Date in local time with its numeric zone, a Message-ID with a random part
// at the sender's domain, and the body as base64 text/plain in UTF-8.
// Nothing when a header value cannot be written as given (an address that is
// not is_mail_address, a subject that is not UTF-8 or holds a control
// character such as CR or LF) or no random number could be had.
std::optional<std::string> compose_mail_message(const MailMessage& message);

}  // namespace kelvaro::ui
