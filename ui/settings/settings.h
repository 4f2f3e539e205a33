// The program's settings: kelvaro.ini and streams.tsv in the settings folder
// ($XDG_CONFIG_HOME/kelvaro, by default ~/.config/kelvaro). A missing file or
// folder means the built-in values; anything wrong with a file or one of its
// lines is reported on standard error, one line each, and the program runs on
// with everything else it could read.
//
// Bounds: only regular files are read (a FIFO, a device or a folder in their
// place is reported), kelvaro.ini up to 1 MiB and streams.tsv up to 4 MiB (a
// larger file is reported and not read at all), lines up to 8 KiB (a longer
// one is reported and skipped). A UTF-8 byte order mark at the start of a
// file is skipped; lines end at LF or CR LF.
//
// Messages read "file:line: setting: what is wrong ('value'); what happens
// instead", with every character of the file that a terminal would act on
// made visible. A value is shown only where the setting is known and its value
// is not secret: the value of mail_account_password never, nothing of a line
// that names no setting, and of a streams.tsv line only a category or position
// that is a number and the scheme of a refused address.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/mail/mail_client.h"

namespace kelvaro::ui {

// An empty Settings holds the protocol defaults and no personal values (tests
// start from it); the program starts from built_in_settings().
struct Settings {
    std::string mail_server_host;
    int mail_server_port = 25;
    std::string mail_account_user;
    std::string mail_account_password;
    std::string feedback_sender;     // a plain mail address, or empty
    std::string feedback_recipient;  // a plain mail address, or empty
    MailTls mail_tls = MailTls::StartTls;
    std::string mail_ca_file;  // absolute path of a readable regular file, or empty
    std::string website_url;
    std::string chat_account;  // digits only

    // The author's personal values in the texts of the author window.
    std::string author_nickname;
    std::string author_short_name_1;
    std::string author_short_name_2;
    std::string author_second_account;
    std::string author_second_email;
    std::string author_yy_id;
    std::string author_website;

    // (category, position) -> stream address, taken byte for byte from
    // streams.tsv; only addresses the player accepts (is_playable_address).
    std::map<std::pair<int, int>, std::string> stream_overrides;
};

// The values the program shows where kelvaro.ini gives none: the program's
// own invented ones. The web addresses lie under the reserved .invalid
// domain and the account numbers begin with 0, so none of them can lead to
// anybody else's site or account.
Settings built_in_settings();

// The folder the settings are read from: $XDG_CONFIG_HOME/kelvaro if that
// variable holds an absolute path, else $HOME/.config/kelvaro if HOME does.
// Nothing otherwise: the current folder is never taken in their place.
std::optional<std::filesystem::path> settings_folder();

// Reads kelvaro.ini: "name = value" lines; '#' and ';' start comment lines,
// "[section]" lines are ignored. No value may hold a control character, and
// none but the password a character that sets the direction of text; the
// website must be an http or https address. A value that does not fit its
// setting is reported and leaves the setting as it was; a setting given twice
// is reported, and the later line wins. A file that holds a password and can
// be read by other users is warned about.
void read_ini(const std::filesystem::path& file, Settings& settings, std::ostream& diag);

// Reads streams.tsv: lines "category<TAB>position<TAB>address", '#' starts a
// comment line, blank lines are skipped. `count_of(category)` gives the number
// of entries of a category (0 for no such category); overrides outside it, and
// addresses the player would not play, are reported and skipped. A channel
// given twice is reported, and the later line wins.
using EntryCount = std::function<int(int category)>;
void read_stream_overrides(const std::filesystem::path& file, Settings& settings, std::ostream& diag,
                           const EntryCount& count_of);

// The two readers over text already in memory; `file_name` only labels the
// messages.
void read_ini_text(std::string_view text, const std::string& file_name, Settings& settings, std::ostream& diag);
void read_stream_overrides_text(std::string_view text, const std::string& file_name, Settings& settings,
                                std::ostream& diag, const EntryCount& count_of);

// The built-in settings with both files from `folder` read over them; with no
// folder, the built-in settings alone, which is reported.
Settings load_settings(const std::optional<std::filesystem::path>& folder, std::ostream& diag,
                       const EntryCount& count_of);

}  // namespace kelvaro::ui
