#include "ui/mail/mail_address.h"

#include <arpa/inet.h>

#include <string>

namespace kelvaro::ui {

namespace {

bool is_ascii_letter_or_digit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The characters an unquoted local part may hold besides its dots.
bool is_atom_char(char c)
{
    return is_ascii_letter_or_digit(c) || std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

bool is_local_part(std::string_view s)
{
    if (s.empty() || s.size() > 64 || s.front() == '.' || s.back() == '.' || s.find("..") != std::string_view::npos)
        return false;
    for (char c : s)
        if (c != '.' && !is_atom_char(c)) return false;
    return true;
}

bool is_domain_label(std::string_view s)
{
    if (s.empty() || s.size() > 63 || s.front() == '-' || s.back() == '-') return false;
    for (char c : s)
        if (c != '-' && !is_ascii_letter_or_digit(c)) return false;
    return true;
}

// inet_pton reads a C string, so it would judge only what comes before a NUL:
// text that holds one is no address at all.
bool parses_as(int family, std::string_view text)
{
    if (text.find('\0') != std::string_view::npos) return false;
    const std::string address(text);
    in6_addr parsed{};  // room for either family
    return ::inet_pton(family, address.c_str(), &parsed) == 1;
}

bool is_ipv4_literal(std::string_view s)
{
    return s.size() >= 2 && s.front() == '[' && s.back() == ']' && parses_as(AF_INET, s.substr(1, s.size() - 2));
}

bool is_domain(std::string_view s)
{
    if (is_ipv4_literal(s)) return true;
    if (s.empty()) return false;
    for (std::size_t start = 0;;) {
        const std::size_t dot = s.find('.', start);
        if (!is_domain_label(s.substr(start, dot - start))) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

}  // namespace

bool is_ipv6_address(std::string_view text)
{
    return parses_as(AF_INET6, text);
}

bool is_mail_address(std::string_view address)
{
    const std::size_t at = address.find('@');
    return address.size() <= 254 && at != std::string_view::npos && is_local_part(address.substr(0, at)) &&
           is_domain(address.substr(at + 1));
}

}  // namespace kelvaro::ui
