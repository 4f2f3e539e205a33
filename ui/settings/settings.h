// The program's settings: kelvaro.ini and streams.tsv in the settings folder
// ($XDG_CONFIG_HOME/kelvaro, by default ~/.config/kelvaro). A missing file means
// defaults; a broken line is reported on standard error and skipped, and the
// program runs on with everything else it could read.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>

#include "ui/mail/mail_client.h"

namespace kelvaro::ui {

struct Settings {
    std::string mail_server_host;
    int mail_server_port = 25;
    std::string mail_account_user;
    std::string mail_account_password;
    std::string feedback_sender;
    std::string feedback_recipient;
    MailTls mail_tls = MailTls::StartTls;
    std::string mail_ca_file;
    std::string website_url;
    std::string chat_account;

    // The author's personal values in the texts of the author window.
    std::string author_nickname;
    std::string author_short_name_1;
    std::string author_short_name_2;
    std::string author_second_account;
    std::string author_second_email;
    std::string author_yy_id;
    std::string author_website;

    // (category, position) -> stream address, taken byte for byte from streams.tsv.
    std::map<std::pair<int, int>, std::string> stream_overrides;
};

// The folder the settings are read from.
std::filesystem::path settings_folder();

// Reads kelvaro.ini. Unknown keys and malformed lines are reported to `diag`
// with file name and line number.
void read_ini(const std::filesystem::path& file, Settings& settings, std::ostream& diag);

// Reads streams.tsv: lines "category<TAB>position<TAB>address", '#' starts a
// comment line, blank lines are skipped. `count_of(category)` gives the number
// of entries of a category (0 for no such category); overrides outside it are
// reported and skipped.
using EntryCount = std::function<int(int category)>;
void read_stream_overrides(const std::filesystem::path& file, Settings& settings, std::ostream& diag,
                           const EntryCount& count_of);

// Both files from `folder`.
Settings load_settings(const std::filesystem::path& folder, std::ostream& diag, const EntryCount& count_of);

}  // namespace kelvaro::ui
