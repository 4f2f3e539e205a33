// What a mail address of the program must look like: the feedback mail's
// sender and recipient, checked when the settings are read and again before a
// message is composed; and the IPv6 address the mail server's host may be.
// Every check judges the whole text, a NUL in it included.
#pragma once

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

// True for an IPv6 address in any of its text forms ("::1"), without brackets.
bool is_ipv6_address(std::string_view text);

}  // namespace kelvaro::ui
