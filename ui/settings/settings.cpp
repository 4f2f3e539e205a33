#include "ui/settings/settings.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <ostream>

namespace kelvaro::ui {

namespace {

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool parse_int(const std::string& s, int& out)
{
    const char* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && !s.empty();
}

// Opens a settings file. A file that does not exist means defaults and is no
// error; one that exists but cannot be read is reported.
bool open_settings_file(const std::filesystem::path& file, std::ifstream& in, std::ostream& diag)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return false;
    if (std::filesystem::is_directory(file, ec)) {
        diag << file.string() << ": is a folder, not a settings file; using the defaults\n";
        return false;
    }
    in.open(file, std::ios::binary);
    if (!in) {
        diag << file.string() << ": cannot be read; using the defaults\n";
        return false;
    }
    return true;
}

// One line without its line ending ("\n" or "\r\n").
bool next_line(std::istream& in, std::string& line)
{
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

std::filesystem::path settings_folder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "kelvaro";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / "kelvaro";
}

void read_ini(const std::filesystem::path& file, Settings& s, std::ostream& diag)
{
    std::ifstream in;
    if (!open_settings_file(file, in, diag)) return;

    const std::map<std::string, std::string*> texts = {
        {"mail_server_host", &s.mail_server_host},
        {"mail_account_user", &s.mail_account_user},
        {"mail_account_password", &s.mail_account_password},
        {"feedback_sender", &s.feedback_sender},
        {"feedback_recipient", &s.feedback_recipient},
        {"website_url", &s.website_url},
        {"chat_account", &s.chat_account},
    };

    std::string line;
    for (int number = 1; next_line(in, line); ++number) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '[') continue;
        const auto eq = t.find('=');
        const auto where = [&] { return file.string() + ":" + std::to_string(number) + ": "; };
        if (eq == std::string::npos) {
            diag << where() << "expected name = value; line ignored\n";
            continue;
        }
        const std::string key = trim(t.substr(0, eq));
        const std::string value = trim(t.substr(eq + 1));
        if (key == "mail_server_port") {
            int port = 0;
            if (parse_int(value, port) && port > 0 && port < 65536)
                s.mail_server_port = port;
            else
                diag << where() << "mail_server_port must be a port number from 1 to 65535; keeping "
                     << s.mail_server_port << "\n";
        } else if (const auto it = texts.find(key); it != texts.end()) {
            *it->second = value;
        } else {
            diag << where() << "unknown setting '" << key << "' ignored\n";
        }
    }
}

void read_stream_overrides(const std::filesystem::path& file, Settings& s, std::ostream& diag,
                           const EntryCount& count_of)
{
    std::ifstream in;
    if (!open_settings_file(file, in, diag)) return;

    std::string line;
    for (int number = 1; next_line(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        const auto where = [&] { return file.string() + ":" + std::to_string(number) + ": "; };
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) {
            diag << where() << "expected category<TAB>position<TAB>address; line ignored\n";
            continue;
        }
        int category = 0;
        int position = 0;
        if (!parse_int(line.substr(0, tab1), category) || count_of(category) <= 0) {
            diag << where() << "no category '" << line.substr(0, tab1) << "' (1 to 28); line ignored\n";
            continue;
        }
        const std::string pos_text = line.substr(tab1 + 1, tab2 - tab1 - 1);
        if (!parse_int(pos_text, position) || position < 0 || position >= count_of(category)) {
            diag << where() << "category " << category << " has no position '" << pos_text << "' (0 to "
                 << count_of(category) - 1 << "); line ignored\n";
            continue;
        }
        std::string address = line.substr(tab2 + 1);
        if (address.empty()) {
            diag << where() << "empty address; line ignored\n";
            continue;
        }
        s.stream_overrides[{category, position}] = std::move(address);
    }
}

Settings load_settings(const std::filesystem::path& folder, std::ostream& diag, const EntryCount& count_of)
{
    Settings s;
    read_ini(folder / "kelvaro.ini", s, diag);
    read_stream_overrides(folder / "streams.tsv", s, diag, count_of);
    return s;
}

}  // namespace kelvaro::ui
