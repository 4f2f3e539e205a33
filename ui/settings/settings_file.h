// Getting a settings file into memory and taking it apart into lines, with
// bounds on everything a file could make the program wait for or hold: the
// settings folder may hold anything a user or a program put there, such as a
// FIFO that never delivers or a link to /dev/zero that never ends.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/settings/report.h"

namespace kelvaro::ui::settings_internal {

// Longest line taken; a longer one is reported (without its text) and skipped.
inline constexpr std::size_t kMaxLineBytes = 8 * 1024;

// True when `folder` can be read from. A folder that does not exist is no
// error: there is simply nothing to read, and nothing is reported. Anything
// else in the way (not a folder, a dangling or looping link, a folder that
// cannot be entered) is reported with the folder's path.
bool can_read_folder(const std::filesystem::path& folder, std::ostream& diag);

struct SettingsFile {
    std::string text;
    bool others_can_read = false;  // readable by the file's group or by everyone
};

// The whole of `file` (reported through `report`, whose name is the file's
// path) if it is a regular file of at most `max_bytes`. A missing file gives
// nothing and is no error. Anything else gives nothing and is reported: not a
// regular file (a FIFO, a device, a folder; checked before the file is opened
// so that opening it can have no effect, and again on the opened file), a
// dangling link, a link loop, a file that cannot be read, or one that is too
// large. A file over the bound is not read at all rather than cut short,
// since a cut could fall inside a line and set half a value.
std::optional<SettingsFile> read_settings_file(const std::filesystem::path& file, std::size_t max_bytes,
                                               const Report& report);

// Calls `take(line_number, line)` for each line of `text`, numbered from 1.
// A UTF-8 byte order mark at the very start is skipped, lines end at "\n" or
// "\r\n" (the line given without it), and a line longer than kMaxLineBytes
// is reported and skipped.
void for_each_line(std::string_view text, const Report& report,
                   const std::function<void(int number, std::string_view line)>& take);

}  // namespace kelvaro::ui::settings_internal
