// Reading kelvaro.ini and streams.tsv: what a file may hold, and what the
// settings folder may hold in place of a file.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <sstream>
#include <vector>

#include "catalogue/catalogue.h"
#include "ui/mail/mail_address.h"
#include "ui/player/stream_address.h"
#include "ui/settings/settings.h"

namespace kelvaro::ui {
namespace {

namespace fs = std::filesystem;

// Splits at '\n' with getline, so a trailing newline adds no empty entry and a last line without
// one is still kept. For example, "a\nb\n" gives {"a", "b"}, and empty text gives an empty vector.
// A '\r' stays part of its line.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// True when `text` holds anything a terminal would act on or that hides
// itself: a control character other than the line ends, DEL, a C1 control,
// a character that sets the direction of text or a byte order mark.
bool holds_raw_controls(const std::string& text)
{
    // The byte pass flags every byte below 0x20 except '\n', so '\t' and '\r' count as well. It
    // also flags 0x7f and the byte 0xff.
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f || byte == 0xff) return true;
    }
    // The multi-byte sequences are searched as substrings, so one anywhere in the text is enough.
    // They can sit across what the byte pass saw as ordinary high bytes.
    for (const char* hidden : {"\xc2\x9b", "\xd8\x9c", "\xe2\x80\x8e", "\xe2\x80\x8f", "\xe2\x80\xaa", "\xe2\x80\xab",
                               "\xe2\x80\xac", "\xe2\x80\xad", "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x81\xa7", "\xe2\x81\xa8",
                               "\xe2\x81\xa9", "\xef\xbb\xbf"})
        if (text.find(hidden) != std::string::npos) return true;
    // Empty text and plain text, including any UTF-8 outside the listed sequences, return false.
    return false;
}

// Gives each test a fresh temporary settings folder. The constructor makes it, the tests write
// files or spoil entries in it, load() reads it, and the destructor removes it.
class SettingsFiles : public ::testing::Test {
protected:
    // The folder is made on construction, so two tests never share one.
    SettingsFiles()
    {
        // mkdtemp fills in the XXXXXX in place, so it is given the string's own buffer. Throwing
        // ends the test instead of letting it run without a folder.
        std::string name = (fs::temp_directory_path() / "kelvaro-settings-XXXXXX").string();
        if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make a temporary folder");
        dir = name;
    }
    // Tests strip permissions, for example a folder set to no access. Owner rights are added back
    // first so that remove_all can enter and delete everything. Symbolic links are skipped so that
    // no permission change goes through a link to something outside the folder.
    ~SettingsFiles() override
    {
        // The error_code overloads keep the destructor from throwing. Any failure only leaves
        // files behind.
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
            if (!entry.is_symlink(ec)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    // Binary mode writes "\r\n", NULs and other bytes unchanged. The default 0600 keeps other
    // users out, so no test gets the password-readable warning unless it asks for it.
    void write(const std::string& name, const std::string& content, fs::perms perms = fs::perms(0600))
    {
        // The stream is a temporary, so the file is closed before its permissions are set on the
        // next line.
        std::ofstream(dir / name, std::ios::binary) << content;
        fs::permissions(dir / name, perms);
    }
    // This is the path string the reader puts in front of its messages, so expected messages are
    // built from it.
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Reads the settings folder on a thread of its own: a reader that hangs
    // (on a FIFO, on an endless file) ends the test program instead of
    // holding it for ever.
    Settings load(const std::optional<fs::path>& folder)
    {
        // The folder is captured by value, so the thread never depends on the caller's argument.
        // The messages go to a stream of the thread's own and are copied out with the result.
        auto job = std::async(std::launch::async, [folder] {
            std::ostringstream d;
            // The third argument is passed as it stands in every call in this file.
            Settings s = load_settings(folder, d, catalogue::category_entry_count);
            return std::make_pair(std::move(s), d.str());
        });
        // A std::async future would block in its destructor until a hung thread ended. So
        // std::_Exit ends the whole program instead, with no destructors run; the temporary folder
        // is then left behind.
        if (job.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            std::cerr << "reading the settings did not finish within 30 s\n";
            std::_Exit(1);
        }
        // diag is replaced on every call, so it holds only the messages of the latest load.
        auto [settings, messages] = job.get();
        diag = messages;
        // Every load made through the fixture also checks that no message carries a raw control.
        // The check is an EXPECT, so the settings are still returned for the test's own checks.
        EXPECT_FALSE(holds_raw_controls(diag)) << diag;
        return settings;
    }
    // Reads the fixture's own folder.
    Settings load() { return load(dir); }

    // Made by the constructor and removed with all its contents by the destructor.
    fs::path dir;
    // Messages of the latest load() only.
    std::string diag;
};

// An existing but empty folder, a missing one and one missing two levels deep must all give the
// built-in values without a single message.
TEST_F(SettingsFiles, MissingFilesAndFolderMeanBuiltInValuesSilently)
{
    const Settings built_in = built_in_settings();
    // dir exists but is empty; the other two do not exist.
    for (const fs::path& folder : {dir, dir / "absent", dir / "absent" / "deeper"}) {
        const Settings s = load(folder);
        EXPECT_EQ(diag, "") << folder;
        EXPECT_EQ(s.mail_server_port, 25);
        EXPECT_EQ(s.mail_tls, MailTls::StartTls);
        EXPECT_EQ(s.chat_account, built_in.chat_account);
        EXPECT_EQ(s.website_url, built_in.website_url);
        EXPECT_EQ(s.author_nickname, built_in.author_nickname);
        EXPECT_TRUE(s.stream_overrides.empty());
    }
    // The built-in chat_account must pass the digits-only rule itself, since refused values fall
    // back to it.
    EXPECT_FALSE(built_in.chat_account.empty());
    EXPECT_EQ(built_in.chat_account.find_first_not_of("0123456789"), std::string::npos);
}

TEST_F(SettingsFiles, IniValuesAndBrokenLines)
{
    // The comments number the lines of the written file, matching the ":N:" in the messages. The
    // section header, the two comment styles and the empty value of author_short_name_2 all pass
    // silently. The "\r\n" ending of the website line is stripped from the value.
    write("kelvaro.ini",
          "# comment\n"                                // 1
          "[kelvaro]\n"                                // 2
          "chat_account = 10001\n"                     // 3
          "website_url=http://127.0.0.1:8080/\r\n"     // 4
          "mail_server_port = 2525\n"                  // 5
          "this line has no equals sign\n"             // 6
          "mail_server_port = 99999\n"                 // 7
          "colour = blue\n"                            // 8
          "  ; indented comment\n"                     // 9
          "author_nickname = 小明\n"                   // 10
          "author_short_name_1 = 明明\n"               // 11
          "author_short_name_2 =\n"                    // 12
          "author_second_account = 20002\n"            // 13
          "author_second_email = b@kelvaro.invalid\n"  // 14
          "author_yy_id = 30003\n"                     // 15
          "author_website = http://127.0.0.1:8081/\n"  // 16
          "mail_server_host = 127.0.0.1\n"             // 17
          "mail_account_user = u@kelvaro.invalid\n"    // 18
          "feedback_sender = u@kelvaro.invalid\n"      // 19
          "feedback_recipient = r@kelvaro.invalid\n"   // 20
          "mail_tls = none\n");                        // 21
    // The port value 99999 is refused, so 2525 from the earlier line stays. Because a refused line
    // sets nothing, there is no "set again" message for it either.
    const Settings s = load();
    EXPECT_EQ(s.chat_account, "10001");
    EXPECT_EQ(s.website_url, "http://127.0.0.1:8080/");
    EXPECT_EQ(s.mail_server_port, 2525);
    EXPECT_EQ(s.author_nickname, "小明");
    EXPECT_EQ(s.author_short_name_1, "明明");
    EXPECT_EQ(s.author_short_name_2, "");
    EXPECT_EQ(s.author_second_account, "20002");
    EXPECT_EQ(s.author_second_email, "b@kelvaro.invalid");
    EXPECT_EQ(s.author_yy_id, "30003");
    EXPECT_EQ(s.author_website, "http://127.0.0.1:8081/");
    EXPECT_EQ(s.mail_server_host, "127.0.0.1");
    EXPECT_EQ(s.mail_account_user, "u@kelvaro.invalid");
    EXPECT_EQ(s.feedback_sender, "u@kelvaro.invalid");
    EXPECT_EQ(s.feedback_recipient, "r@kelvaro.invalid");
    EXPECT_EQ(s.mail_tls, MailTls::None);
    const std::string file = path("kelvaro.ini");
    // Only the line without '=', the out-of-range port and the unknown name produce messages, in
    // file order.
    const std::vector<std::string> expected = {
        file + ":6: expected 'name = value'; line ignored",
        file + ":7: mail_server_port: not a port number from 1 to 65535 ('99999'); keeping 2525",
        file + ":8: unknown setting; line ignored",
    };
    EXPECT_EQ(lines_of(diag), expected) << diag;
}

// What the settings folder may hold in place of a settings file. Each case
// spoils one of the two files; the other one is still read.
TEST_F(SettingsFiles, OnlyRegularFilesOfBoundedSizeAreRead)
{
    // Each case names the file it spoils, how it spoils it and the one message expected for it.
    struct Case {
        const char* what;
        const char* file;  // the one spoiled
        std::function<void(const fs::path& dir)> spoil;
        std::string message;  // after "<path>: "; empty: the file is read
    };
    // Writes a valid line and pads it with NUL bytes up to size. Only the size can lead to
    // refusal, and the expectation that chat_account is not 4242 shows that even the valid first
    // line goes unused.
    const auto big = [](const fs::path& file, std::uintmax_t size) {
        std::ofstream(file) << "chat_account = 4242\n";
        fs::resize_file(file, size);  // the rest: NUL bytes, which only a reader would see
    };
    // Builds a file of exactly size bytes: the valid line, then lines of at most 999 '#' plus
    // '\n', each well under the line limit. Each step adds min(1000, remaining) bytes, so the last
    // line lands on size exactly. For example, with 5 bytes left it adds "###\n"... that is four
    // '#' and '\n'.
    const auto comments = [](const fs::path& file, std::size_t size) {
        std::string text = "chat_account = 4242\n";
        while (text.size() < size) text += std::string(std::min<std::size_t>(999, size - text.size() - 1), '#') + "\n";
        std::ofstream(file) << text;
    };
    // Every case starts from both valid files. A FIFO or /dev/zero would block or never end if
    // opened and read, so the reader must report the kind of entry instead; the load() timeout
    // catches it if it does not.
    const std::vector<Case> cases = {
        {"FIFO", "streams.tsv", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "streams.tsv").c_str(), 0600), 0); },
         "not a regular file (a FIFO); file not read"},
        {"link to /dev/zero", "kelvaro.ini",
         [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "kelvaro.ini"); },
         "not a regular file (a character device); file not read"},
        {"folder", "kelvaro.ini", [](const fs::path& d) { fs::create_directory(d / "kelvaro.ini"); },
         "not a regular file (a folder); file not read"},
        {"link loop", "kelvaro.ini",
         [](const fs::path& d) {
             // The two links point at each other: kelvaro.ini to loop, and loop back to
             // kelvaro.ini.
             fs::create_symlink(d / "loop", d / "kelvaro.ini");
             fs::create_symlink(d / "kelvaro.ini", d / "loop");
         },
         "symbolic link loop; file not read"},
        {"dangling link", "streams.tsv",
         [](const fs::path& d) { fs::create_symlink(d / "gone.tsv", d / "streams.tsv"); },
         "symbolic link to something that does not exist ('<dir>/gone.tsv'); file not read"},
        {"ini one byte over 1 MiB", "kelvaro.ini", [&](const fs::path& d) { big(d / "kelvaro.ini", 1024 * 1024 + 1); },
         "larger than 1048576 bytes; file not read"},
        {"ini of exactly 1 MiB", "kelvaro.ini", [&](const fs::path& d) { comments(d / "kelvaro.ini", 1024 * 1024); },
         ""},
        {"streams one byte over 4 MiB", "streams.tsv",
         [&](const fs::path& d) { big(d / "streams.tsv", 4 * 1024 * 1024 + 1); },
         "larger than 4194304 bytes; file not read"},
    };
    // Each case clears the folder, writes both valid files, then removes the one it spoils so that
    // mkfifo, create_symlink or create_directory can take its name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all removes a link itself and not its target, so the /dev/zero link and the loops
        // go without touching anything else.
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        write("kelvaro.ini", "chat_account = 4242\n");
        write("streams.tsv", "1\t0\thttp://127.0.0.1/ok\n");
        fs::remove(dir / c.file);
        c.spoil(dir);

        const Settings s = load();
        std::string message = c.message;
        // "<dir>" is five characters; it is replaced by the folder so that the dangling link's
        // target can be named in the expected text.
        if (const auto at = message.find("<dir>"); at != std::string::npos) message.replace(at, 5, dir.string());
        // There is exactly one message, or none, and it ends in a newline.
        EXPECT_EQ(diag, message.empty() ? "" : path(c.file) + ": " + message + "\n");
        // kelvaro.ini counts as read unless this case spoils it with a message. The exact-1 MiB
        // case spoils it without one.
        const bool ini_read = c.message.empty() || std::string(c.file) != "kelvaro.ini";
        EXPECT_EQ(s.chat_account, ini_read ? "4242" : built_in_settings().chat_account);
        // streams.tsv holds one override, so any case that spoils it leaves none.
        EXPECT_EQ(s.stream_overrides.size(), std::string(c.file) == "streams.tsv" ? 0u : 1u);
    }
}

// Messages of load_settings(folder) as an ordinary user: root passes every
// permission check, so as root the reading is done in a child process that
// has become the user nobody.
std::string messages_as_ordinary_user(const fs::path& folder)
{
    // As a non-root user the call runs here with this process's rights.
    std::ostringstream d;
    if (::geteuid() != 0) {
        load_settings(folder, d, catalogue::category_entry_count);
        return d.str();
    }
    // The pipe carries the child's messages back to the parent.
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Supplementary groups are dropped and the group is set before the user, since after
        // setuid the process can no longer change its groups. If any step fails, the child exits
        // with 2 without reading.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        load_settings(folder, d, catalogue::category_entry_count);
        const std::string out = d.str();
        // Checks that one write carried the whole message; a short write exits with 3. _exit keeps
        // the child from running the test program's exit handlers.
        const bool written = ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    // Reads until end of file (0) or an error (negative).
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A status of 0 means the rights were dropped and the messages were fully written. "pipe
    // failed" instead makes the caller's comparison fail with a readable value.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return out;
}

// Whatever is wrong with the folder itself gives one line, and no per-file message follows.
TEST_F(SettingsFiles, SettingsFolderThatCannotBeReadIsReportedOnce)
{
    const fs::path folder = dir / "kelvaro";
    // Every folder problem ends with this same suffix.
    const std::string consequence = "; no settings read, using the built-in values\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string message;
    };
    // A regular file in place of the folder, a link to a missing entry, and a link to itself.
    const std::vector<Case> cases = {
        {"regular file", [&] { std::ofstream(folder) << "chat_account = 1\n"; }, "not a folder (a regular file)"},
        {"dangling link", [&] { fs::create_symlink(dir / "gone", folder); },
         "symbolic link to something that does not exist ('" + (dir / "gone").string() + "')"},
        {"link loop", [&] { fs::create_symlink(folder, folder); }, "symbolic link loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all clears the previous case's entry; for a link it removes only the link.
        fs::remove_all(folder);
        c.make();
        const Settings s = load(folder);
        EXPECT_EQ(diag, folder.string() + ": " + c.message + consequence);
        EXPECT_EQ(s.chat_account, built_in_settings().chat_account);
    }

    // A folder that cannot be entered: its files are there but out of reach.
    fs::remove_all(folder);
    // mkdtemp makes the fixture folder 0700. It is opened to 0755 so that the unprivileged reader
    // gets as far as folder itself and fails on entering it. The destructor restores owner rights
    // before removing.
    fs::create_directory(folder);
    std::ofstream(folder / "kelvaro.ini") << "chat_account = 1\n";
    fs::permissions(dir, fs::perms(0755));
    fs::permissions(folder, fs::perms::none);
    EXPECT_EQ(messages_as_ordinary_user(folder),
              folder.string() + ": cannot be entered (Permission denied)" + consequence);
}

TEST_F(SettingsFiles, ByteOrderMarkAtTheStartIsSkipped)
{
    const std::string bom = "\xef\xbb\xbf";
    // Both lines also end in "\r\n", which must not reach the values.
    write("kelvaro.ini", bom + "chat_account = 777\r\n" + bom + "website_url = http://127.0.0.1/\r\n");
    write("streams.tsv", bom + "3\t1\thttp://127.0.0.1/bom\r\n");
    const Settings s = load();
    EXPECT_EQ(s.chat_account, "777");
    EXPECT_EQ(s.stream_overrides.at({3, 1}), "http://127.0.0.1/bom");
    // Only at the very start: further on it is part of the name, which is then no setting's.
    EXPECT_EQ(diag, path("kelvaro.ini") + ":2: unknown setting; line ignored\n");
}

TEST_F(SettingsFiles, OverlongLinesAreReportedAndSkipped)
{
    // "author_nickname = " is 18 bytes, so this line is exactly 8192 bytes. It is accepted, which
    // makes the limit inclusive. The CR LF after it does not count.
    const std::string longest = "author_nickname = " + std::string(8192 - 18, 'n');
    // The first line is 15 + 9000 bytes and is refused whole; the lines after it are still read.
    write("kelvaro.ini", "author_yy_id = " + std::string(9000, '9') + "\n" +  // 1
                             longest + "\r\n" +                               // 2: CR LF not counted
                             "chat_account = 31\n");                          // 3
    // The short last line has no newline and is still read.
    write("streams.tsv", "1\t0\thttp://127.0.0.1/" + std::string(9000, 'x') + "\n1\t1\thttp://127.0.0.1/short");
    const Settings s = load();
    EXPECT_EQ(s.author_yy_id, built_in_settings().author_yy_id);
    EXPECT_EQ(s.author_nickname, longest.substr(18));
    EXPECT_EQ(s.chat_account, "31");
    EXPECT_EQ(s.stream_overrides.count({1, 0}), 0u);
    EXPECT_EQ(s.stream_overrides.at({1, 1}), "http://127.0.0.1/short");
    const std::vector<std::string> expected = {
        path("kelvaro.ini") + ":1: line longer than 8192 bytes; line ignored",
        path("streams.tsv") + ":1: line longer than 8192 bytes; line ignored",
    };
    EXPECT_EQ(lines_of(diag), expected);
}

TEST_F(SettingsFiles, RepeatedSettingsAndChannelsAreReportedAndTheLastWins)
{
    write("kelvaro.ini",
          "chat_account = 1\n"  // 1
          "website_url = http://127.0.0.1/a\n"
          "chat_account = 2\n"    // 3
          "chat_account = x\n"    // 4: refused, so no repetition
          "chat_account = 3\n");  // 5
    write("streams.tsv",
          "2\t0\thttp://127.0.0.1/first\n"
          "2\t1\thttp://127.0.0.1/other\n"
          "2\t0\thttp://127.0.0.1/second\n"
          "2\t0\tfd://0\n");
    const Settings s = load();
    EXPECT_EQ(s.chat_account, "3");
    EXPECT_EQ(s.stream_overrides.at({2, 0}), "http://127.0.0.1/second");
    const std::string ini = path("kelvaro.ini");
    const std::string tsv = path("streams.tsv");
    const std::vector<std::string> expected = {
        ini + ":3: chat_account: set again (earlier on line 1); the value of this line is used",
        ini + ":4: chat_account: not digits only ('x'); keeping '2'",
        ini + ":5: chat_account: set again (earlier on line 3); the value of this line is used",
        tsv + ":3: category 2 position 0: set again (earlier on line 1); the address of this line is used",
        tsv +
            ":4: address: scheme 'fd' not one of http, https, rtsp, mms, mmsh, mmst; category 2 position 0 keeps "
            "the address of line 3",
    };
    EXPECT_EQ(lines_of(diag), expected);
}

// Whatever a file holds reaches the terminal only as visible text.
TEST_F(SettingsFiles, ControlCharactersInShownValuesAreMadeVisible)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        // line of kelvaro.ini, what the message must hold
        {"chat_account = 12\t34", "chat_account: holds a control character ('12\\t34')"},
        {"website_url = http://127.0.0.1/\x1b[2J", "('http://127.0.0.1/\\x1b[2J')"},
        {"author_nickname = \x1b]0;owned\x07", "('\\x1b]0;owned\\x07')"},
        {"chat_account = 1\xc2\x9b", "('1\\u009b')"},
        {"chat_account = 1\xe2\x80\xae", "('1\\u202e')"},
        {"chat_account = 1\xff\x7f", "('1\\xff\\x7f')"},
        {"mail_server_port = 2\r5", "('2\\r5')"},
    };
    for (const auto& [line, shown] : cases) {
        SCOPED_TRACE(shown);
        // Each case overwrites kelvaro.ini with its single line.
        write("kelvaro.ini", line + "\n");
        load();
        EXPECT_EQ(lines_of(diag).size(), 1u) << diag;
        EXPECT_NE(diag.find(path("kelvaro.ini") + ":1: "), std::string::npos) << diag;
        EXPECT_NE(diag.find(shown), std::string::npos) << diag;
    }
}

// A line that names no setting, or no channel, may be anything at all: a
// password with a typo, a password pasted into the wrong file. The message
// gives the file, the line and the reason, and nothing of the line.
TEST_F(SettingsFiles, NothingOfAnUnrecognisedLineIsShown)
{
    const std::string secret = "Pw-9x!q";
    struct Case {
        const char* file;
        std::string line;
        std::string message;  // after "<file>:1: "
    };
    const std::string schemes = "http, https, rtsp, mms, mmsh, mmst";
    // In the 'rtps' case the scheme is named but nothing after "://" is. In the case where the
    // secret itself stands as the scheme, the message names no scheme at all.
    const std::vector<Case> cases = {
        {"kelvaro.ini", "mail_account_password: " + secret + "==", "unknown setting; line ignored"},
        {"kelvaro.ini", "mail_account_password " + secret + " = x", "unknown setting; line ignored"},
        {"kelvaro.ini", secret + " = 1", "unknown setting; line ignored"},
        {"kelvaro.ini", "colour = " + secret, "unknown setting; line ignored"},
        {"kelvaro.ini", "\x1b]0;" + secret + "\x07 = 1", "unknown setting; line ignored"},
        {"kelvaro.ini", "mail_account_password " + secret, "expected 'name = value'; line ignored"},
        {"streams.tsv", "mail_account_password = " + secret,
         "expected category<TAB>position<TAB>address; line ignored"},
        {"streams.tsv", "1\t" + secret, "expected category<TAB>position<TAB>address; line ignored"},
        {"streams.tsv", secret + "\t0\thttp://127.0.0.1/", "category: no such category (not a number); line ignored"},
        {"streams.tsv", "1\x08\t0\thttp://127.0.0.1/", "category: no such category (not a number); line ignored"},
        {"streams.tsv", "1\t" + secret + "\thttp://127.0.0.1/",
         "position: not 0 to 30 in category 1 (not a number); line ignored"},
        {"streams.tsv", "1\t0\t" + secret, "address: not of the form scheme://host; category 1 position 0 keeps its "
                                            "built-in address"},
        {"streams.tsv", "1\t0\t" + secret + "://127.0.0.1/",
         "address: a scheme that is not one of " + schemes + "; category 1 position 0 keeps its built-in address"},
        {"streams.tsv", "1\t0\trtps://admin:" + secret + "@127.0.0.1/",
         "address: scheme 'rtps' not one of " + schemes + "; category 1 position 0 keeps its built-in address"},
        {"streams.tsv", "1\t0\thttp://127.0.0.1/" + secret + "\x1b[2J",
         "address: holds a control character; category 1 position 0 keeps its built-in address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Both files are removed so that only the one written for this case can produce a message.
        fs::remove(dir / "kelvaro.ini");
        fs::remove(dir / "streams.tsv");
        write(c.file, c.line + "\n");
        load();
        EXPECT_EQ(diag, path(c.file) + ":1: " + c.message + "\n");
    }
}

// A process's environment is a regular file of size 0 to look at; linked as
// streams.tsv it is read like any file, and what it holds is not echoed.
TEST_F(SettingsFiles, EnvironmentLinkedAsStreamsFileIsNotEchoed)
{
    const std::string secret = "Pw-9x!q";
    // Entries holding line ends, so that the file has a line of every kind
    // the reader refuses. /proc/<pid>/environ holds the environment a program
    // was started with, so a program of its own is started with this one.
    std::vector<std::string> entries = {
        "PASSWORD=" + secret,
        "B=\n" + secret + "\t0\thttp://127.0.0.1/\n",
        "C=\n1\t" + secret + "\thttp://127.0.0.1/\n",
        "D=\n1\t0\t" + secret + "\n",
        "E=\n1\t0\tfd://" + secret + "\n",
    };
    // envp points into the entries' own buffers, which live until after execve.
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char sleep_name[] = "sleep";
    char seconds[] = "60";
    char* argv[] = {sleep_name, seconds, nullptr};

    // The pipe closes on the exec: its end of file means the new environment
    // is in place, and a failed exec writes its error number instead.
    int started[2];
    // O_CLOEXEC closes the child's write end on a successful exec. The parent's read then returns
    // 0, so /proc shows the new environment before the link is read.
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // If execve returns, it failed. The child writes its errno for the parent's message and exits
    // with 127.
    if (child == 0) {
        ::execve("/bin/sleep", argv, envp.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(started[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(started[1]);
    int error = 0;
    const ssize_t got = ::read(started[0], &error, sizeof error);
    ::close(started[0]);
    // The link is made and the file read before the ASSERT on the exec, so the child is killed and
    // reaped in every outcome.
    fs::create_symlink("/proc/" + std::to_string(child) + "/environ", dir / "streams.tsv");

    // The child is still sleeping while it is read, so its environ is there to read.
    const Settings s = load();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // got is 0 only when the pipe reached end of file, that is, when the exec succeeded.
    ASSERT_EQ(got, 0) << "/bin/sleep could not be started: " << std::strerror(error);
    EXPECT_TRUE(s.stream_overrides.empty());
    EXPECT_NE(diag.find(path("streams.tsv") + ":2: category: no such category (not a number)"), std::string::npos)
        << diag;
    EXPECT_EQ(diag.find(secret), std::string::npos) << diag;
}

TEST_F(SettingsFiles, StreamAddressesMustBePlayable)
{
    // Builds the text of the message for a scheme outside the allowed list.
    const auto other_scheme = [](const std::string& scheme) {
        return "scheme '" + scheme + "' not one of http, https, rtsp, mms, mmsh, mmst";
    };
    const std::string control = "holds a control character";
    struct Case {
        std::string address;
        std::string wrong;  // empty: taken byte for byte
    };
    // Only the first two tabs split the line, so a tab within the address is kept and a lone "\t"
    // is a blank address. Leading and trailing blanks and an upper-case scheme are taken as they
    // stand.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8000/a.ts", ""},
        {"https://127.0.0.1:8443/a.ts", ""},
        {" mms://127.0.0.1/lead", ""},
        {"mmsh://127.0.0.1/live", ""},
        {"mmst://127.0.0.1/live", ""},
        {"rtsp://127.0.0.1/尾 ", ""},
        {"RTSP://127.0.0.1/upper", ""},
        {"http://127.0.0.1/x\ty", ""},
        {"", "empty"},
        {"   ", "only blanks"},
        {"\t", "only blanks"},
        {"fd://3", other_scheme("fd")},
        {"fdclose://3", other_scheme("fdclose")},
        {"file:///etc/passwd", other_scheme("file")},
        {"/etc/passwd", "not of the form scheme://host"},
        {"av://lavfi:sine", other_scheme("av")},
        {"ms://127.0.0.1/x", other_scheme("ms")},
        {"mmsx://127.0.0.1/x", other_scheme("mmsx")},
        {"edl://%5%/etc/passwd", other_scheme("edl")},
        {"http:///etc/passwd", "no host after 'http://'"},
        {"HTTPS://", "no host after 'https://'"},
        {"rtsp://?x", "no host after 'rtsp://'"},
        // The whole address is judged: libmpv would take it only up to a NUL.
        {std::string("http://\0/127.0.0.1/", 19), control},
        {std::string("http://127.0.0.1/a\0", 19), control},
        {"http://127.0.0.1/a\x1b[2J", control},
        {"http://127.0.0.1/a\rb", control},
    };
    // Case i goes to category 1, position i on line i + 1. The 26 cases use positions 0 to 25, all
    // inside 0 to 30.
    std::string text;
    for (std::size_t i = 0; i < cases.size(); ++i) text += "1\t" + std::to_string(i) + "\t" + cases[i].address + "\n";
    write("streams.tsv", text);
    const Settings s = load();

    std::vector<std::string> expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.address);
        // Overrides are keyed by the pair {category, position}.
        const auto found = s.stream_overrides.find({1, static_cast<int>(i)});
        if (c.wrong.empty()) {
            ASSERT_NE(found, s.stream_overrides.end());
            EXPECT_EQ(found->second, c.address);
        } else {
            EXPECT_EQ(found, s.stream_overrides.end());
            expected.push_back(path("streams.tsv") + ":" + std::to_string(i + 1) + ": address: " + c.wrong +
                               "; category 1 position " + std::to_string(i) + " keeps its built-in address");
        }
    }
    EXPECT_EQ(lines_of(diag), expected);
}

TEST_F(SettingsFiles, MalformedStreamLinesAreReportedAndTheRestIsKept)
{
    // The lines hold a category too high, positions on both sides of 0 to 30, a category that is
    // not a number and an empty address. Only the two good lines are kept; the blank line and the
    // '#' line pass silently.
    write("streams.tsv",
          "1\t0\thttp://127.0.0.1/ok\n"  // 1
          "no tabs at all\n"             // 2
          "29\t0\thttp://127.0.0.1/\n"   // 3
          "1\t31\thttp://127.0.0.1/\n"   // 4
          "1\t-1\thttp://127.0.0.1/\n"   // 5
          "x\t0\thttp://127.0.0.1/\n"    // 6
          "2\t3\t\n"                     // 7
          " \t\n"                        // 8: blank
          "# 2\t4\thttp://127.0.0.1/\n"  // 9: comment
          "2\t4\thttp://127.0.0.1/ok2\n");
    const Settings s = load();
    EXPECT_EQ(s.stream_overrides.size(), 2u);
    EXPECT_EQ(s.stream_overrides.at({2, 4}), "http://127.0.0.1/ok2");
    const std::string file = path("streams.tsv");
    const std::vector<std::string> expected = {
        file + ":2: expected category<TAB>position<TAB>address; line ignored",
        file + ":3: category: no such category ('29'); line ignored",
        file + ":4: position: not 0 to 30 in category 1 ('31'); line ignored",
        file + ":5: position: not 0 to 30 in category 1 ('-1'); line ignored",
        file + ":6: category: no such category (not a number); line ignored",
        file + ":7: address: empty; category 2 position 3 keeps its built-in address",
    };
    EXPECT_EQ(lines_of(diag), expected);
}

// Sets the environment for one scope and puts it back afterwards.
class Environment {
public:
    // A null value unsets the variable. The old value is copied because the pointer from getenv
    // may not survive the setenv that follows.
    Environment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
    }
    // Each saved variable is put back as it was, set or unset.
    ~Environment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// XDG_CONFIG_HOME is used only when it is an absolute path. Otherwise HOME/.config is used, and a
// HOME that is unset, empty or relative gives no folder at all.
TEST(SettingsFolder, ComesFromAbsoluteXdgConfigHomeOrHomeOnly)
{
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<fs::path> folder;
    };
    const std::vector<Case> cases = {
        {"/srv/xdg", "/srv/home", fs::path("/srv/xdg/kelvaro")},
        {nullptr, "/srv/home", fs::path("/srv/home/.config/kelvaro")},
        {"", "/srv/home", fs::path("/srv/home/.config/kelvaro")},
        {"relative/xdg", "/srv/home", fs::path("/srv/home/.config/kelvaro")},
        {"relative/xdg", nullptr, std::nullopt},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
        {nullptr, "relative/home", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        // The variables are restored when each case ends, so no case sees another's.
        const Environment env{{"XDG_CONFIG_HOME", c.xdg}, {"HOME", c.home}};
        EXPECT_EQ(settings_folder(), c.folder);
    }
}

TEST(SettingsFolder, NoFolderMeansBuiltInValuesReportedOnce)
{
    std::ostringstream d;
    // Without a folder, one message that names HOME replaces the per-file messages.
    const Settings s = load_settings(std::nullopt, d, catalogue::category_entry_count);
    EXPECT_EQ(s.chat_account, built_in_settings().chat_account);
    EXPECT_EQ(lines_of(d.str()).size(), 1u);
    EXPECT_NE(d.str().find("HOME"), std::string::npos);
}

TEST_F(SettingsFiles, ChatAccountHoldsDigitsOnly)
{
    // Only ASCII digits are taken, leading zeros included. Signs, blanks, full-width digits, hex
    // and the empty value are refused, and the built-in value is kept.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"12345", true},   {"0012", true}, {"123456789012", true}, {"12a", false}, {"", false},     {"1 2", false},
        {"１２３", false}, {"-1", false},  {"+1", false},          {"1.5", false}, {"0x10", false},
    };
    for (const auto& [value, taken] : cases) {
        SCOPED_TRACE(value);
        write("kelvaro.ini", "chat_account = " + value + "\n");
        const Settings s = load();
        EXPECT_EQ(s.chat_account, taken ? value : built_in_settings().chat_account);
        EXPECT_EQ(diag, taken ? ""
                              : path("kelvaro.ini") + ":1: chat_account: not digits only ('" + value + "'); keeping '" +
                                    built_in_settings().chat_account + "'\n");
    }
}

TEST_F(SettingsFiles, FeedbackAddressesArePlainMailAddresses)
{
    // A refused address leaves the field empty, not at a built-in value, with a message ending in
    // "; left empty".
    const std::vector<std::pair<std::string, bool>> cases = {
        {"kelvaro@kelvaro.invalid", true},
        {"a.b+c@[127.0.0.1]", true},
        // The mail server is not asked to speak SMTPUTF8: addresses are ASCII.
        {"用户@kelvaro.invalid", false},
        {"", false},
        {"no-at-sign", false},
        {"a@b@kelvaro.invalid", false},
        {"@kelvaro.invalid", false},
        {"kelvaro@", false},
        {"a b@kelvaro.invalid", false},
        {"<a@kelvaro.invalid>", false},
        {"Name <a@kelvaro.invalid>", false},
        {"a@kelvaro.invalid,b@kelvaro.invalid", false},
        {"a@kelvaro.invalid;b@kelvaro.invalid", false},
        {"\"a\"@kelvaro.invalid", false},
        {"a\\b@kelvaro.invalid", false},
        {"a@kelvaro.invalid\rRCPT TO:<b@kelvaro.invalid>", false},
        {"a@kelvaro.invalid\x7f", false},
    };
    for (const char* key : {"feedback_sender", "feedback_recipient"}) {
        for (const auto& [value, taken] : cases) {
            SCOPED_TRACE(std::string(key) + " = " + value);
            write("kelvaro.ini", std::string(key) + " = " + value + "\n");
            const Settings s = load();
            const std::string& got = std::string(key) == "feedback_sender" ? s.feedback_sender : s.feedback_recipient;
            EXPECT_EQ(got, taken ? value : "");
            if (taken) {
                EXPECT_EQ(diag, "");
            } else {
                // rfind from position 0 succeeds only at the very start, so it checks that diag
                // begins with the file, line and key.
                EXPECT_EQ(diag.rfind(path("kelvaro.ini") + ":1: " + key + ": ", 0), 0u) << diag;
                EXPECT_NE(diag.find("; left empty\n"), std::string::npos) << diag;
            }
        }
    }
}

// The windows show these values amid fixed text: none may set the direction
// of the text around it. Every such character, in every setting that holds
// text, is refused with its line, and the built-in value stays.
TEST_F(SettingsFiles, CharactersThatSetTheDirectionOfTextAreRefused)
{
    const std::vector<std::pair<std::string, std::string>> controls = {
        {"\xd8\x9c", "\\u061c"},     {"\xe2\x80\x8e", "\\u200e"}, {"\xe2\x80\x8f", "\\u200f"},
        {"\xe2\x80\xaa", "\\u202a"}, {"\xe2\x80\xab", "\\u202b"}, {"\xe2\x80\xac", "\\u202c"},
        {"\xe2\x80\xad", "\\u202d"}, {"\xe2\x80\xae", "\\u202e"}, {"\xe2\x81\xa6", "\\u2066"},
        {"\xe2\x81\xa7", "\\u2067"}, {"\xe2\x81\xa8", "\\u2068"}, {"\xe2\x81\xa9", "\\u2069"},
    };
    const Settings built_in = built_in_settings();
    // Pointers to members let one loop read each setting out of the result.
    const std::vector<std::pair<std::string, const std::string Settings::*>> shown_settings = {
        {"author_nickname", &Settings::author_nickname},
        {"author_short_name_1", &Settings::author_short_name_1},
        {"author_short_name_2", &Settings::author_short_name_2},
        {"author_second_email", &Settings::author_second_email},
        {"author_website", &Settings::author_website},
        {"website_url", &Settings::website_url},
    };
    for (const auto& [name, field] : shown_settings) {
        for (const auto& [control, escaped] : controls) {
            SCOPED_TRACE(name + " " + escaped);
            // A valid value around the character: only the character is wrong.
            const std::string before = name == "website_url" || name == "author_website" ? "http://" : "小";
            write("kelvaro.ini", "chat_account = 1\n" + name + " = " + before + control + "evil/\n");
            const Settings s = load();
            EXPECT_EQ(s.*field, built_in.*field);
            EXPECT_EQ(s.chat_account, "1");
            EXPECT_EQ(diag, path("kelvaro.ini") + ":2: " + name +
                                ": holds a character that sets the direction of text ('" + before + escaped +
                                "evil/'); keeping '" + built_in.*field + "'\n");
        }
    }

    // Text written right to left is no such character, and a password is never shown.
    write("kelvaro.ini",
          "author_nickname = \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\n"  // Hebrew letters
          "author_short_name_1 = \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85\n"  // Arabic letters
          "mail_account_password = pw\xe2\x80\xae\n");
    const Settings s = load();
    EXPECT_EQ(diag, "");
    EXPECT_EQ(s.author_nickname, "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    EXPECT_EQ(s.author_short_name_1, "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85");
    EXPECT_EQ(s.mail_account_password, "pw\xe2\x80\xae");
}

// The website goes to the system's URL opener, which would hand any other
// scheme to whatever program a desktop has registered for it.
TEST_F(SettingsFiles, WebsiteIsAnHttpOrHttpsAddress)
{
    // Only http and https are taken, in any case, and only with "://" and a host. Anything else
    // keeps the built-in website.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://127.0.0.1/", true},
        {"https://127.0.0.1:8443/a?b#c", true},
        {"HTTPS://127.0.0.1/", true},
        {"tencent://message/?uin=1", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@kelvaro.invalid", false},
        {"ftp://127.0.0.1/", false},
        {"httpx://127.0.0.1/", false},
        {"rtsp://127.0.0.1/", false},
        {"127.0.0.1", false},
        {"http:127.0.0.1", false},
        {"http:///etc/passwd", false},
        {"https://", false},
        {"", false},
    };
    const std::string kept = built_in_settings().website_url;
    for (const auto& [value, taken] : cases) {
        SCOPED_TRACE(value);
        write("kelvaro.ini", "website_url = " + value + "\n");
        const Settings s = load();
        EXPECT_EQ(s.website_url, taken ? value : kept);
        EXPECT_EQ(diag, taken ? ""
                              : path("kelvaro.ini") + ":1: website_url: not an http or https address with a host ('" +
                                    value + "'); keeping '" + kept + "'\n");
    }
}

// The address checks judge every byte of what they are given: whatever the
// reader let through, a NUL must not end the check while the value goes on.
TEST(AddressChecks, JudgeTheWholeValue)
{
    using namespace std::string_literals;
    struct Case {
        const char* check;
        std::function<bool(std::string_view)> accepts;
        std::string value;
        bool accepted;
    };
    // The ""s literals keep their embedded NULs, so each check must look past a NUL to the bytes
    // that follow.
    const std::vector<Case> cases = {
        {"mail", is_mail_address, "lo@[7.5.0.1]", true},
        {"mail", is_mail_address, "lo@[7.5.0.1\0]"s, false},
        {"mail", is_mail_address, "lo@[7.5.0.1\0.kelvaro.invalid]"s, false},
        {"mail", is_mail_address, "lo@kelvaro.invalid\0"s, false},
        {"mail", is_mail_address, "lo\0@kelvaro.invalid"s, false},
        {"ipv6", is_ipv6_address, "::1", true},
        {"ipv6", is_ipv6_address, "::1\0"s, false},
        {"ipv6", is_ipv6_address, "::1\0.kelvaro.invalid"s, false},
        {"stream", is_playable_address, "http://127.0.0.1/", true},
        {"stream", is_playable_address, "http://\0127.0.0.1/"s, false},
        {"stream", is_playable_address, "http://127.0.0.1/\0"s, false},
        {"stream", is_playable_address, "fd://3\0http://127.0.0.1/"s, false},
    };
    for (const Case& c : cases) {
        // The case's index in the list identifies it in the trace.
        SCOPED_TRACE(std::string(c.check) + " " + std::to_string(&c - cases.data()));
        EXPECT_EQ(c.accepts(c.value), c.accepted);
    }
}

TEST_F(SettingsFiles, MailProtectionAndCertificatesFile)
{
    // Only its presence as a regular file is checked here; its contents are a single header line.
    write("certificates.pem", "-----BEGIN CERTIFICATE-----\n");
    struct Case {
        std::string lines;
        MailTls tls;
        std::string ca_file;
        std::string message;  // after "<file>:<last line>: "; empty: none
    };
    const std::string pem = path("certificates.pem");
    // mail_tls is matched in lower case only. A refused value keeps the earlier one, or starttls
    // if there was none. A refused mail_ca_file keeps the earlier path or is left empty. An empty
    // mail_ca_file value is taken and clears the path.
    const std::vector<Case> cases = {
        {"mail_tls = starttls", MailTls::StartTls, "", ""},
        {"mail_tls = tls", MailTls::Tls, "", ""},
        {"mail_tls = none", MailTls::None, "", ""},
        {"mail_tls = tls\nmail_tls = ssl", MailTls::Tls, "",
         "mail_tls: not one of starttls, tls, none ('ssl'); keeping tls"},
        {"mail_tls = STARTTLS", MailTls::StartTls, "",
         "mail_tls: not one of starttls, tls, none ('STARTTLS'); keeping starttls"},
        {"mail_tls =", MailTls::StartTls, "", "mail_tls: not one of starttls, tls, none (''); keeping starttls"},
        {"mail_ca_file = " + pem, MailTls::StartTls, pem, ""},
        {"mail_ca_file = " + pem + "\nmail_ca_file =", MailTls::StartTls, "",
         "mail_ca_file: set again (earlier on line 1); the value of this line is used"},
        {"mail_ca_file = certificates.pem", MailTls::StartTls, "",
         "mail_ca_file: not an absolute path ('certificates.pem'); left empty"},
        {"mail_ca_file = " + path("absent.pem"), MailTls::StartTls, "",
         "mail_ca_file: cannot be looked at (No such file or directory) ('" + path("absent.pem") + "'); left empty"},
        {"mail_ca_file = " + dir.string(), MailTls::StartTls, "",
         "mail_ca_file: not a regular file ('" + dir.string() + "'); left empty"},
        {"mail_ca_file = " + pem + "\nmail_ca_file = /dev/null", MailTls::StartTls, pem,
         "mail_ca_file: not a regular file ('/dev/null'); keeping '" + pem + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        write("kelvaro.ini", c.lines + "\n");
        const Settings s = load();
        EXPECT_EQ(s.mail_tls, c.tls);
        EXPECT_EQ(s.mail_ca_file, c.ca_file);
        // The one message expected belongs to the last line of the case.
        const auto last_line = std::to_string(lines_of(c.lines).size());
        EXPECT_EQ(diag, c.message.empty() ? "" : path("kelvaro.ini") + ":" + last_line + ": " + c.message + "\n");
    }
}

TEST_F(SettingsFiles, PasswordInAFileOthersCanReadIsWarnedAbout)
{
    struct Case {
        fs::perms mode;
        const char* password_line;
        bool warned;
    };
    // Any read bit for group or others gives the warning; 0600 and 0400 do not. An empty or absent
    // password gives no warning.
    const std::vector<Case> cases = {
        {fs::perms(0644), "mail_account_password = Pw-9x!", true},
        {fs::perms(0640), "mail_account_password = Pw-9x!", true},
        {fs::perms(0604), "mail_account_password = Pw-9x!", true},
        {fs::perms(0600), "mail_account_password = Pw-9x!", false},
        {fs::perms(0400), "mail_account_password = Pw-9x!", false},
        {fs::perms(0644), "mail_account_password =", false},
        {fs::perms(0644), "# no password", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " " + c.password_line);
        // The earlier case may have left a 0400 file that cannot be opened for writing, so it is
        // removed first.
        fs::remove(dir / "kelvaro.ini");
        write("kelvaro.ini", "mail_account_user = u@kelvaro.invalid\n" + std::string(c.password_line) + "\n", c.mode);
        load();
        if (c.warned) {
            // The warning names the file but no line, and it does not stop the password from being
            // used.
            EXPECT_EQ(diag, path("kelvaro.ini") +
                                ": holds mail_account_password and other users can read it; the password is used "
                                "all the same, run chmod 600 on the file to keep it to yourself\n");
        } else {
            EXPECT_EQ(diag, "");
        }
    }
}

TEST_F(SettingsFiles, PasswordNeverAppearsInMessages)
{
    const std::string secret = "Pw-9x!q";
    write("kelvaro.ini",
          "mail_account_password = " + secret + "\n" + "mail_account_password = " + secret + "2\n" +  // repeated
              "mail_account_password = " + secret + "\x1b\n" +                       // control character
              "mail_account_password = " + secret + std::string(9000, '!') + "\n" +  // too long
              "mail_account_password: " + secret + "\n" +                            // no '='
              "mail_account_pasword = " + secret + "\n",                             // misspelt
          fs::perms(0644));
    const Settings s = load();
    EXPECT_EQ(s.mail_account_password, secret + "2");
    EXPECT_EQ(lines_of(diag).size(), 6u) << diag;
    EXPECT_EQ(diag.find(secret), std::string::npos) << diag;
    EXPECT_NE(diag.find(":3: mail_account_password: holds a control character; keeping the earlier one"),
              std::string::npos)
        << diag;
}

}  // namespace
}  // namespace kelvaro::ui
