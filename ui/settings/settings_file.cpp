/*
 * Gets settings files into memory and splits them into lines, reporting each problem through a
 * Report. look_at is the shared first step: it stats a path, stays silent when nothing is there,
 * and reports dangling links, loops and other failures with the caller's consequence text.
 * can_read_folder and read_settings_file build on it; the latter checks the file's kind both
 * before and after opening it and bounds its size twice. for_each_line then hands each line of the
 * loaded text to a callback, numbered from 1.
 */
#include "ui/settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kelvaro::ui::settings_internal {

namespace {

std::string error_text(int error)
{
    return std::generic_category().message(error);
}

// The result fills the parentheses of messages such as "not a regular file (a FIFO)".
std::string kind_of(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISREG(mode)) return "a regular file";
    return "of an unknown kind";
}

// What `path` is, following links. Nothing where it does not exist (silently)
// or cannot be looked at (reported, followed by `consequence`).
std::optional<struct stat> look_at(const std::filesystem::path& path, const Report& report,
                                   const std::string& consequence)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st;
    // errno is saved here because the lstat below can overwrite it.
    const int error = errno;
    struct stat link {};
    // stat gives ENOENT both when nothing exists and when a link points nowhere; lstat on the path
    // itself tells these apart, and only the dangling link is reported. Passing ec keeps
    // read_symlink from throwing; on failure the target is shown empty.
    if (error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(path, ec);
        report.about_file("symbolic link to something that does not exist " + shown(target.string()) + "; " +
                          consequence);
    } else if (error == ELOOP) {
        report.about_file("symbolic link loop; " + consequence);
    } else if (error != ENOENT) {
        report.about_file("cannot be looked at (" + error_text(error) + "); " + consequence);
    }
    return std::nullopt;
}

// Owns the descriptor from open so that every early return below closes it; copying is deleted so
// it is closed only once. A negative value, as from a failed open, is never closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool can_read_folder(const std::filesystem::path& folder, std::ostream& diag)
{
    const Report report(diag, folder.string());
    const std::string consequence = "no settings read, using the built-in values";
    const auto st = look_at(folder, report, consequence);
    if (!st) return false;
    if (!S_ISDIR(st->st_mode)) {
        report.about_file("not a folder (" + kind_of(st->st_mode) + "); " + consequence);
        return false;
    }
    // X_OK on a folder is the right to enter it, which reading the files inside needs.
    if (::access(folder.c_str(), X_OK) != 0) {
        report.about_file("cannot be entered (" + error_text(errno) + "); " + consequence);
        return false;
    }
    return true;
}

std::optional<SettingsFile> read_settings_file(const std::filesystem::path& file, std::size_t max_bytes,
                                               const Report& report)
{
    const std::string consequence = "file not read";
    const auto not_regular = [&](mode_t mode) {
        report.about_file("not a regular file (" + kind_of(mode) + "); " + consequence);
        return std::nullopt;
    };
    const auto too_large = [&] {
        report.about_file("larger than " + std::to_string(max_bytes) + " bytes; " + consequence);
        return std::nullopt;
    };

    const auto before = look_at(file, report, consequence);
    if (!before) return std::nullopt;
    // Checked before open, so a FIFO or device found here is never opened.
    if (!S_ISREG(before->st_mode)) return not_regular(before->st_mode);

    // Non-blocking, in case the file was swapped for a FIFO since it was looked at.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        report.about_file("cannot be opened (" + error_text(errno) + "); " + consequence);
        return std::nullopt;
    }
    struct stat st {};
    // fstat looks at the file actually opened, catching a swap made between the stat above and
    // open.
    if (::fstat(fd.get(), &st) != 0) {
        report.about_file("cannot be looked at (" + error_text(errno) + "); " + consequence);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
    // The bound is inclusive: with max_bytes 1048576, a file of 1048576 bytes is read and one of
    // 1048577 is refused.
    if (static_cast<std::size_t>(st.st_size) > max_bytes) return too_large();

    // The size is checked again while reading: the file may have grown since fstat.
    SettingsFile out;
    out.others_can_read = (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
    out.text.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            report.about_file("cannot be read (" + error_text(errno) + "); " + consequence);
            return std::nullopt;
        }
        out.text.append(chunk, static_cast<std::size_t>(n));
        // Checked after each chunk, so a file that grows is given up once it passes the bound,
        // holding at most max_bytes plus one 64 KiB chunk.
        if (out.text.size() > max_bytes) return too_large();
    }
    return out;
}

void for_each_line(std::string_view text, const Report& report,
                   const std::function<void(int number, std::string_view line)>& take)
{
    constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    for (int number = 1; !text.empty(); ++number) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Measured after the '\r' is dropped: 8192 bytes followed by "\r\n" is still taken.
        if (line.size() > kMaxLineBytes)
            report.about_line(number, "line longer than " + std::to_string(kMaxLineBytes) + " bytes; line ignored");
        else
            take(number, line);
    }
}

}  // namespace kelvaro::ui::settings_internal
