// Messages about the settings files. Text taken from a file may hold escape
// sequences or other control characters; written raw to a terminal they would
// act instead of being read, so every message leaves through visible().
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace kelvaro::ui::settings_internal {

// `text` with every character that a terminal would act on or that hides
// itself made visible: C0 and C1 controls and DEL as escapes (\t, \r, \n,
// \x1b, \u009b), invisible format and direction characters (zero-width
// blanks, direction marks, bidi overrides, the byte order mark) as \uXXXX, and bytes that are
// not UTF-8 as \xHH. Everything else, CJK included, stays as it is.
std::string visible(std::string_view text);

// "('value')": how a value from a file is shown in a message.
std::string shown(std::string_view value);

// Writes the messages about one file (or folder), one line each, prefixed
// with its name and, for a line of it, the line number.
class Report {
public:
    Report(std::ostream& diag, std::string name);
    void about_file(std::string_view message) const;
    void about_line(int number, std::string_view message) const;
    const std::string& name() const { return name_; }

private:
    std::ostream& diag_;
    std::string name_;
};

}  // namespace kelvaro::ui::settings_internal
