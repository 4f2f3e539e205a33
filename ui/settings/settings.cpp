#include "ui/settings/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ostream>
#include <system_error>

#include "ui/player/stream_address.h"
#include "ui/mail/mail_address.h"
#include "ui/settings/report.h"
#include "ui/settings/settings_file.h"

namespace kelvaro::ui {

using settings_internal::for_each_line;
using settings_internal::Report;
using settings_internal::shown;

namespace {

constexpr std::size_t kMaxIniBytes = 1024 * 1024;
constexpr std::size_t kMaxStreamsBytes = 4 * 1024 * 1024;

std::string_view trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool parse_int(std::string_view s, int& out)
{
    const char* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && !s.empty();
}

bool has_control_character(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return byte < 0x20 || byte == 0x7f;
    });
}

// True when `s` holds one of the characters that set the direction of the
// text after them (Unicode's Bidi_Control): a value that the windows show
// beside fixed text could otherwise reverse that text or hide where a web
// address really leads. Searched for as their UTF-8 bytes: UTF-8 never puts
// a character's lead byte inside another character, so a match is always
// the character itself.
bool has_direction_control(std::string_view s)
{
    static constexpr std::string_view kDirectionControls[] = {
        "\xd8\x9c",                                      // U+061C: the arabic letter mark
        "\xe2\x80\x8e", "\xe2\x80\x8f",                  // U+200E, U+200F: the left-to-right, right-to-left marks
        "\xe2\x80\xaa", "\xe2\x80\xab", "\xe2\x80\xac",  // U+202A to U+202C: embeddings and their end
        "\xe2\x80\xad", "\xe2\x80\xae",                  // U+202D, U+202E: overrides
        "\xe2\x81\xa6", "\xe2\x81\xa7", "\xe2\x81\xa8",  // U+2066 to U+2068: isolates
        "\xe2\x81\xa9",                                  // U+2069: the end of an isolate
    };
    return std::any_of(std::begin(kDirectionControls), std::end(kDirectionControls),
                       [s](std::string_view control) { return s.find(control) != std::string_view::npos; });
}

// What a setting keeps when a line's value does not fit it.
std::string keeping(const std::string& current)
{
    return current.empty() ? "left empty" : "keeping '" + current + "'";
}

// What is wrong with a value for a setting, or empty when it fits.
using Check = std::string (*)(std::string_view value);

std::string any_text(std::string_view)
{
    return {};
}

std::string digits_only(std::string_view value)
{
    const bool digits =
        !value.empty() && std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    return digits ? "" : "not digits only";
}

std::string mail_address(std::string_view value)
{
    return is_mail_address(value) ? "" : "not a mail address";
}

// The website goes to the system's URL opener, which hands other schemes to
// whatever program is registered for them.
std::string web_address(std::string_view value)
{
    return address_fault(value, kWebSchemes) == AddressFault::None ? "" : "not an http or https address with a host";
}

// The certificates file is only looked at here, never opened: its contents
// are the mail facility's business, and opening a device file can have
// effects of its own. Empty means the system's certificates.
std::string certificates_file(std::string_view value)
{
    const std::string path(value);
    if (path.empty()) return {};
    if (path.front() != '/') return "not an absolute path";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "cannot be looked at (" + std::generic_category().message(errno) + ")";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (::access(path.c_str(), R_OK) != 0) return "cannot be read (" + std::generic_category().message(errno) + ")";
    return {};
}

// One setting of kelvaro.ini: takes a value that fits it, or leaves the
// setting as it was and says what is wrong and what it keeps.
using Setting = std::function<std::optional<std::string>(std::string_view value)>;

// No text setting has a use for control characters, and in a host name or a
// path a NUL would cut the value short where it is handed on. Nor for the
// characters that set the direction of text: the windows show these values
// amid fixed text.
Setting text(std::string& field, Check check = any_text)
{
    return [&field, check](std::string_view value) -> std::optional<std::string> {
        const std::string wrong = has_control_character(value)   ? "holds a control character"
                                  : has_direction_control(value) ? "holds a character that sets the direction of text"
                                                                 : check(value);
        if (!wrong.empty()) return wrong + " " + shown(value) + "; " + keeping(field);
        field = value;
        return std::nullopt;
    };
}

// Like text(), but the value is never shown, not even in part.
Setting password(std::string& field)
{
    return [&field](std::string_view value) -> std::optional<std::string> {
        if (has_control_character(value))
            return std::string("holds a control character; ") +
                   (field.empty() ? "left empty" : "keeping the earlier one");
        field = value;
        return std::nullopt;
    };
}

Setting port(int& field)
{
    return [&field](std::string_view value) -> std::optional<std::string> {
        int port = 0;
        if (!parse_int(value, port) || port < 1 || port > 65535)
            return "not a port number from 1 to 65535 " + shown(value) + "; keeping " + std::to_string(field);
        field = port;
        return std::nullopt;
    };
}

Setting tls_mode(MailTls& field)
{
    return [&field](std::string_view value) -> std::optional<std::string> {
        static constexpr std::pair<std::string_view, MailTls> kModes[] = {
            {"starttls", MailTls::StartTls}, {"tls", MailTls::Tls}, {"none", MailTls::None}};
        std::string_view kept;
        for (const auto& [name, mode] : kModes) {
            if (value == name) {
                field = mode;
                return std::nullopt;
            }
            if (field == mode) kept = name;
        }
        return "not one of starttls, tls, none " + shown(value) + "; keeping " + std::string(kept);
    };
}

std::map<std::string, Setting, std::less<>> ini_settings(Settings& s)
{
    return {
        {"mail_server_host", text(s.mail_server_host)},
        {"mail_server_port", port(s.mail_server_port)},
        {"mail_account_user", text(s.mail_account_user)},
        {"mail_account_password", password(s.mail_account_password)},
        {"feedback_sender", text(s.feedback_sender, mail_address)},
        {"feedback_recipient", text(s.feedback_recipient, mail_address)},
        {"mail_tls", tls_mode(s.mail_tls)},
        {"mail_ca_file", text(s.mail_ca_file, certificates_file)},
        {"website_url", text(s.website_url, web_address)},
        {"chat_account", text(s.chat_account, digits_only)},
        {"author_nickname", text(s.author_nickname)},
        {"author_short_name_1", text(s.author_short_name_1)},
        {"author_short_name_2", text(s.author_short_name_2)},
        {"author_second_account", text(s.author_second_account)},
        {"author_second_email", text(s.author_second_email)},
        {"author_yy_id", text(s.author_yy_id)},
        {"author_website", text(s.author_website)},
    };
}

// A scheme as RFC 3986 writes it: a letter, then letters, digits, '+', '-', '.'.
bool is_scheme_name(std::string_view scheme)
{
    const auto letter = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
    return !scheme.empty() && letter(scheme.front()) && std::all_of(scheme.begin(), scheme.end(), [&](char ch) {
        return letter(ch) || (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.';
    });
}

// What is wrong with an address that the player would not play. The address
// itself is not shown, only its scheme where it has the form of one: a line
// of streams.tsv may hold anything (a password pasted into the wrong file,
// the credentials of a stream) and is never echoed.
std::string unplayable(std::string_view address)
{
    std::string schemes;
    for (const std::string_view scheme : kStreamSchemes) schemes += (schemes.empty() ? "" : ", ") + std::string(scheme);
    switch (address_fault(address, kStreamSchemes)) {
    case AddressFault::None:
        break;
    case AddressFault::Empty:
        return "empty";
    case AddressFault::OnlyBlanks:
        return "only blanks";
    case AddressFault::ControlCharacter:
        return "holds a control character";
    case AddressFault::NoScheme:
        return "not of the form scheme://host";
    case AddressFault::OtherScheme:
        if (const std::string scheme = address_scheme(address); is_scheme_name(scheme))
            return "scheme '" + scheme + "' not one of " + schemes;
        return "a scheme that is not one of " + schemes;
    case AddressFault::NoHost:
        return "no host after '" + address_scheme(address) + "://'";
    }
    return {};
}

// How a category or position field is shown: only as the number it is, since
// a line that holds something else there is no streams line at all.
std::string number_or_not(std::string_view field)
{
    int number = 0;
    return parse_int(field, number) ? shown(field) : "(not a number)";
}

std::string channel(int category, int position)
{
    return "category " + std::to_string(category) + " position " + std::to_string(position);
}

}  // namespace

Settings built_in_settings()
{
    Settings s;
    s.website_url = "http://www.kelvaro.invalid/";
    s.chat_account = "00000000";
    s.author_nickname = "小凯";
    s.author_short_name_1 = "阿凯";
    s.author_short_name_2 = "凯子";
    s.author_second_account = "00000001";
    s.author_second_email = "author@kelvaro.invalid";
    s.author_yy_id = "00000002";
    s.author_website = "http://author.kelvaro.invalid/";
    return s;
}

std::optional<std::filesystem::path> settings_folder()
{
    const auto absolute = [](const char* name) -> std::optional<std::filesystem::path> {
        const char* value = std::getenv(name);
        if (value && *value == '/') return std::filesystem::path(value);
        return std::nullopt;
    };
    if (const auto xdg = absolute("XDG_CONFIG_HOME")) return *xdg / "kelvaro";
    if (const auto home = absolute("HOME")) return *home / ".config" / "kelvaro";
    return std::nullopt;
}

void read_ini_text(std::string_view text, const std::string& file_name, Settings& s, std::ostream& diag)
{
    const Report report(diag, file_name);
    const auto settings = ini_settings(s);
    std::map<std::string, int, std::less<>> set_on_line;

    for_each_line(text, report, [&](int number, std::string_view line) {
        const std::string_view t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '[') return;
        // Nothing of a line is shown unless it names a setting: it could be the
        // password with a typo for '=' ("mail_account_password: secret==").
        const auto eq = t.find('=');
        if (eq == std::string_view::npos) {
            report.about_line(number, "expected 'name = value'; line ignored");
            return;
        }
        const std::string key(trim(t.substr(0, eq)));
        const std::string_view value = trim(t.substr(eq + 1));
        const auto setting = settings.find(key);
        if (setting == settings.end()) {
            report.about_line(number, "unknown setting; line ignored");
            return;
        }
        if (const auto wrong = setting->second(value)) {
            report.about_line(number, key + ": " + *wrong);
            return;
        }
        if (const auto earlier = set_on_line.find(key); earlier != set_on_line.end())
            report.about_line(number, key + ": set again (earlier on line " + std::to_string(earlier->second) +
                                          "); the value of this line is used");
        set_on_line[key] = number;
    });
}

void read_ini(const std::filesystem::path& file, Settings& s, std::ostream& diag)
{
    const Report report(diag, file.string());
    const auto contents = settings_internal::read_settings_file(file, kMaxIniBytes, report);
    if (!contents) return;
    read_ini_text(contents->text, file.string(), s, diag);
    if (contents->others_can_read && !s.mail_account_password.empty())
        report.about_file(
            "holds mail_account_password and other users can read it; the password is used "
            "all the same, run chmod 600 on the file to keep it to yourself");
}

void read_stream_overrides_text(std::string_view text, const std::string& file_name, Settings& s, std::ostream& diag,
                                const EntryCount& count_of)
{
    const Report report(diag, file_name);
    std::map<std::pair<int, int>, int> set_on_line;

    for_each_line(text, report, [&](int number, std::string_view line) {
        if (trim(line).empty() || line[0] == '#') return;
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) {
            report.about_line(number, "expected category<TAB>position<TAB>address; line ignored");
            return;
        }
        const std::string_view category_text = line.substr(0, tab1);
        const std::string_view position_text = line.substr(tab1 + 1, tab2 - tab1 - 1);
        const std::string_view address = line.substr(tab2 + 1);
        int category = 0;
        int position = 0;
        if (!parse_int(category_text, category) || count_of(category) <= 0) {
            report.about_line(number, "category: no such category " + number_or_not(category_text) + "; line ignored");
            return;
        }
        const int count = count_of(category);
        if (!parse_int(position_text, position) || position < 0 || position >= count) {
            report.about_line(number, "position: not 0 to " + std::to_string(count - 1) + " in category " +
                                          std::to_string(category) + " " + number_or_not(position_text) +
                                          "; line ignored");
            return;
        }
        const auto earlier = set_on_line.find({category, position});
        if (!is_playable_address(address)) {
            const std::string kept = earlier == set_on_line.end()
                                         ? "its built-in address"
                                         : "the address of line " + std::to_string(earlier->second);
            report.about_line(
                number, "address: " + unplayable(address) + "; " + channel(category, position) + " keeps " + kept);
            return;
        }
        if (earlier != set_on_line.end())
            report.about_line(number, channel(category, position) + ": set again (earlier on line " +
                                          std::to_string(earlier->second) + "); the address of this line is used");
        set_on_line[{category, position}] = number;
        s.stream_overrides[{category, position}] = std::string(address);
    });
}

void read_stream_overrides(const std::filesystem::path& file, Settings& s, std::ostream& diag,
                           const EntryCount& count_of)
{
    const Report report(diag, file.string());
    if (const auto contents = settings_internal::read_settings_file(file, kMaxStreamsBytes, report))
        read_stream_overrides_text(contents->text, file.string(), s, diag, count_of);
}

Settings load_settings(const std::optional<std::filesystem::path>& folder, std::ostream& diag,
                       const EntryCount& count_of)
{
    Settings s = built_in_settings();
    if (!folder) {
        diag << "kelvaro: no settings folder, since neither XDG_CONFIG_HOME nor HOME holds an absolute path; "
                "using the built-in settings\n";
        return s;
    }
    if (!settings_internal::can_read_folder(*folder, diag)) return s;
    read_ini(*folder / "kelvaro.ini", s, diag);
    read_stream_overrides(*folder / "streams.tsv", s, diag, count_of);
    return s;
}

}  // namespace kelvaro::ui
