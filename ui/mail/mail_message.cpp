#include "ui/mail/mail_message.h"

#include "ui/mail/mail_address.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace kelvaro::ui {

namespace {


// Characters of a header that must never be written raw: C0 controls (CR and
// LF among them), DEL and the C1 controls U+0080 to U+009F.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The length in bytes of each character of UTF-8 text; false for text that is
// not well-formed UTF-8 or holds a control character.
bool split_characters(std::string_view text, std::vector<std::size_t>& lengths)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1, c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || is_control(c)) return false;
        lengths.push_back(length);
        i += length;
    }
    return true;
}

std::string base64(std::string_view bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0U);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// "Subject:" with the text as RFC 2047 encoded words. Each word carries whole
// characters, at most 42 bytes (56 base64 characters), so that even the first
// line, "Subject: " plus a 68-character word, stays within 78 characters;
// further words go on folded lines of their own.
std::optional<std::string> subject_header(std::string_view subject)
{
    std::vector<std::size_t> lengths;
    if (!split_characters(subject, lengths)) return std::nullopt;
    constexpr std::size_t kBytesPerWord = 42;
    std::string header = "Subject:";
    std::size_t start = 0;
    std::size_t size = 0;
    auto add_word = [&] {
        header += (start == 0 ? " " : "\r\n ");
        header += "=?UTF-8?B?" + base64(subject.substr(start, size)) + "?=";
        start += size;
        size = 0;
    };
    for (std::size_t length : lengths) {
        if (size + length > kBytesPerWord) add_word();
        size += length;
    }
    if (size > 0) add_word();
    return header + "\r\n";
}

// RFC 5322 date in local time, with English names whatever the locale says.
std::string date_header(std::time_t now)
{
    static constexpr std::array<const char*, 7> days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    ::localtime_r(&now, &local);
    const long offset_minutes = local.tm_gmtoff / 60;
    const long zone = std::labs(offset_minutes);
    char text[64];
    std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld\r\n", days[local.tm_wday],
                  local.tm_mday, months[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offset_minutes < 0 ? '-' : '+', zone / 60, zone % 60);
    return text;
}

// 128 random bits from the kernel, in hex: unique without any state kept.
std::optional<std::string> random_id()
{
    std::array<unsigned char, 16> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return std::nullopt;
    std::string id;
    for (unsigned char b : bytes) {
        id += "0123456789abcdef"[b >> 4];
        id += "0123456789abcdef"[b & 0x0F];
    }
    return id;
}

// Base64 in lines of 76 characters, each ended by CR LF.
std::string body_lines(std::string_view body)
{
    const std::string encoded = base64(body);
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); i += 76) out += encoded.substr(i, 76) + "\r\n";
    return out;
}

}  // namespace

std::optional<std::string> compose_mail_message(const MailMessage& message)
{
    if (!is_mail_address(message.sender) || !is_mail_address(message.recipient)) return std::nullopt;
    const std::optional<std::string> subject = subject_header(message.subject);
    const std::optional<std::string> id = random_id();
    if (!subject || !id) return std::nullopt;
    const std::string domain = message.sender.substr(message.sender.find('@') + 1);
    return date_header(std::time(nullptr)) + "From: " + message.sender + "\r\nTo: " + message.recipient + "\r\n" +
           *subject + "Message-ID: <" + *id + "@" + domain + ">\r\n" +
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n" +
           body_lines(message.body);
}

}  // namespace kelvaro::ui
