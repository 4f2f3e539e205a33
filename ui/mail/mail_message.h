// The feedback mail as it goes over the wire: an Internet message in UTF-8
// whose text travels base64-encoded, so that whatever the user typed (long
// lines, a line holding only a dot, CR LF or LF line ends, any bytes) arrives
// exactly as typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::ui {

// True for a plain mail address "local@domain", as the feedback sender and
// recipient must be: exactly one '@'; a local part of ASCII letters, digits and
// !#$%&'*+-/=?^_`{|}~ in dot-separated runs (no leading, trailing or double
// dot), at most 64 characters; a domain of dot-separated labels of ASCII
// letters, digits and inner hyphens, or an IPv4 address in brackets
// ("[127.0.0.1]"); at most 254 characters in all. Blanks, control characters,
// quotes, <>()[],;:\ outside the bracketed address, non-ASCII text and display
// names ("Name <a@b>") are refused, so an accepted address can go into the SMTP
// envelope and the From and To headers as it is.
bool is_mail_address(std::string_view address);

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
