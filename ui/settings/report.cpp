#include "ui/settings/report.h"

#include <cstdio>
#include <ostream>
#include <utility>

namespace kelvaro::ui::settings_internal {

namespace {

std::string escape(const char* format, unsigned value)
{
    char out[16];
    std::snprintf(out, sizeof out, format, value);
    return out;
}

// Characters that draw nothing yet change how the text around them reads:
// C1 controls, zero-width blanks and joiners, direction marks (the arabic
// letter mark among them), overrides and isolates, line and paragraph
// separators, the byte order mark.
bool hides_itself(char32_t c)
{
    return (c >= 0x80 && c <= 0x9f) || c == 0x061c || (c >= 0x200b && c <= 0x200f) ||
           (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x2069) || c == 0xfeff;
}

// Decodes the UTF-8 sequence at the start of `text`: its length and code
// point, or length 0 where the bytes are no well-formed UTF-8 (overlong
// forms, surrogates and code points past U+10FFFF included).
std::pair<std::size_t, char32_t> decode(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead >= 0xc0 && lead <= 0xdf) {
        length = 2, c = lead & 0x1f, least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, c = lead & 0x0f, least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return {0, 0};
    }
    if (text.size() < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return {0, 0};
        c = (c << 6) | (byte(i) & 0x3f);
    }
    if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return {0, 0};
    return {length, c};
}

}  // namespace

std::string visible(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        std::size_t used = 1;
        if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += escape("\\x%02x", byte);
        } else if (byte < 0x80) {
            out += text.front();
        } else if (const auto [length, c] = decode(text); length == 0) {
            out += escape("\\x%02x", byte);
        } else {
            used = length;
            if (hides_itself(c))
                out += escape("\\u%04x", static_cast<unsigned>(c));
            else
                out += text.substr(0, length);
        }
        text.remove_prefix(used);
    }
    return out;
}

std::string shown(std::string_view value)
{
    return "('" + std::string(value) + "')";
}

Report::Report(std::ostream& diag, std::string name) : diag_(diag), name_(std::move(name)) {}

void Report::about_file(std::string_view message) const
{
    diag_ << visible(name_ + ": " + std::string(message)) << '\n';
}

void Report::about_line(int number, std::string_view message) const
{
    diag_ << visible(name_ + ":" + std::to_string(number) + ": " + std::string(message)) << '\n';
}

}  // namespace kelvaro::ui::settings_internal
