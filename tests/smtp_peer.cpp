/*
 * Runs the Python SMTP test server as a child process inside a fresh temporary folder, learns its
 * port from the first line the server prints, and reads back what the server recorded in that
 * folder: per-connection transcripts, closed markers, and numbered mails with their envelopes.
 * spawn_with_output and read_until_end serve both the server and parse_mail_with_python, which
 * runs an inline script over a mail file and decodes its hex-valued lines. The constructor must
 * finish start before any reader is used. stop kills the child and removes the folder, and it runs
 * both from a failing constructor and from the destructor.
 */
#include "smtp_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Passed to posix_spawn so that each child inherits the test's environment.
extern char** environ;

namespace kelvaro::test {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// mkdtemp replaces the six X characters in place, which is why the string's own buffer is handed
// over. It creates the folder with owner-only access, and on failure this throws.
std::filesystem::path new_temporary_folder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

// A file that cannot be opened gives an empty string, not an error.
std::string file_contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts `argv` with its standard output on a pipe and its standard error into
// `error_file`; gives the process and the pipe's reading end.
std::pair<pid_t, int> spawn_with_output(const std::vector<std::string>& argv, const std::string& error_file)
{
    int out[2];
    // Both ends are close-on-exec so that no other child inherits them. The dup2 in the child
    // gives it a fresh stdout without that flag.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Standard error is opened by the child itself, truncating any earlier file, with owner-only
    // permissions.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a full path, as kPython is.
    const int failed = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent closed its write end above, so the reader sees end of file once the child's
    // stdout closes.
    if (failed != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    return {pid, out[0]};
}

// Everything `fd` gives until its end, or until `timeout` passes.
std::string read_until_end(int fd, std::chrono::milliseconds timeout, bool first_line_only)
{
    // The deadline is fixed once, and each poll waits only for the milliseconds left. Reading
    // stops at the deadline, on poll failure, or on end of file or a read error. In first-line
    // mode it also stops once a newline has arrived, though one read may bring more than that
    // line.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    char buffer[4096];
    while (!(first_line_only && text.find('\n') != std::string::npos)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Turns each pair of hex digits into one byte: "41" gives the byte 0x41. An odd trailing digit is
// ignored, and a non-hex pair makes stoi throw.
std::string from_hex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Every field is printed as its key, a space, and the hex of its UTF-8 bytes. surrogateescape
// turns undecodable bytes back into the bytes received, and spaces or newlines in a value cannot
// break the line-based reading. The defects field lists, by class name, the message's own defects
// and those of every header.
constexpr const char* kParseMail = R"(
import sys, time, email, email.policy
with open(sys.argv[1], "rb") as f:
    msg = email.message_from_bytes(f.read(), policy=email.policy.default)
def out(key, value):
    if isinstance(value, str):
        value = value.encode("utf-8", "surrogateescape")
    print(key, value.hex())
defects = list(msg.defects)
for name in msg.keys():
    defects += list(msg[name].defects)
date = msg["date"].datetime
out("subject", str(msg["subject"]))
out("from", msg["from"].addresses[0].addr_spec)
out("to", msg["to"].addresses[0].addr_spec)
out("date_age", str(round(abs(time.time() - date.timestamp()))))
out("date_offset", str(int(date.utcoffset().total_seconds())))
out("message_id", str(msg["message-id"]))
out("content_type", msg.get_content_type())
out("charset", str(msg.get_content_charset()))
out("body", msg.get_payload(decode=True))
out("defects", " ".join(type(d).__name__ for d in defects))
)";

}  // namespace

// records_ is built from folder_, which works because folder_ is declared first. A throwing
// constructor gets no destructor call, so the catch calls stop itself to kill a started child and
// remove the folder.
SmtpServer::SmtpServer(const Options& options)
    : folder_(new_temporary_folder("kelvaro-smtp")), records_(folder_ / "records")
{
    try {
        start(options);
    } catch (...) {
        stop();
        throw;
    }
}

void SmtpServer::start(const Options& options)
{
    // Must exist before its path is handed to the server.
    std::filesystem::create_directory(records_);
    std::vector<std::string> argv = {kPython, KELVARO_TESTS_DIR "/smtp_server.py", "--folder", records_.string()};
    if (options.security != Security::Plain) {
        const std::string key = (folder_ / "key.pem").string();
        // -nodes leaves the key unencrypted so the server can load it without a passphrase. The
        // certificate is valid for one day and names the names passed in as its subjectAltName.
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                                    "subjectAltName=" +
                                    options.certificate_names + " -keyout '" + key + "' -out '" + certificate_file() +
                                    "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
        argv.insert(argv.end(), {options.security == Security::Tls ? "--tls" : "--starttls", "--cert",
                                 certificate_file(), "--key", key});
    }
    if (!options.user.empty()) argv.insert(argv.end(), {"--user", options.user, "--password", options.password});
    for (const std::string& r : options.refused_recipients) argv.insert(argv.end(), {"--refuse", r});
    if (!options.stall.empty()) argv.insert(argv.end(), {"--stall", options.stall});
    // Milliseconds are turned into seconds as a decimal: 250 ms becomes "0.250000".
    if (options.reply_delay.count() > 0)
        argv.insert(argv.end(), {"--delay", std::to_string(options.reply_delay.count() / 1000.0)});

    const std::string errors = (folder_ / "server.err").string();
    const auto [pid, out] = spawn_with_output(argv, errors);
    // Stored before waiting for the port, so that a failure below still lets stop kill the child.
    pid_ = pid;
    // atoi reads only leading digits. Empty output, from a timeout or an early exit, gives 0, and
    // the throw then carries the server's stderr.
    const std::string line = read_until_end(out, std::chrono::seconds(15), true);
    ::close(out);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) throw std::runtime_error("the SMTP server did not start: " + file_contents(errors));
}

SmtpServer::~SmtpServer() { stop(); }

// waitpid reaps the killed child before its folder is removed. The error_code form keeps
// remove_all from throwing inside the destructor.
void SmtpServer::stop()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Counts consecutive files from 1 upward and stops at the first missing number.
int SmtpServer::connection_count() const
{
    int count = 0;
    while (std::filesystem::exists(records_ / ("connection-" + std::to_string(count + 1) + ".log"))) ++count;
    return count;
}

std::string SmtpServer::transcript(int number) const
{
    return file_contents(records_ / ("connection-" + std::to_string(number) + ".log"));
}

bool SmtpServer::all_connections_closed() const
{
    const auto closed = [this] {
        for (int n = 1; n <= connection_count(); ++n)
            if (!std::filesystem::exists(records_ / ("connection-" + std::to_string(n) + ".closed"))) return false;
        return true;
    };
    // Checks up to 250 times, 20 ms apart (about 5 s). The count is re-read on each check, so late
    // connections are included. With no connections the result is true at once.
    for (int i = 0; i < 250 && !closed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return closed();
}

std::vector<SmtpServer::Mail> SmtpServer::mails() const
{
    std::vector<Mail> mails;
    // Mails are numbered from 1, and the first missing envelope file ends the list.
    for (int n = 1;; ++n) {
        const auto base = records_ / ("mail-" + std::to_string(n));
        if (!std::filesystem::exists(base.string() + ".envelope")) return mails;
        Mail mail;
        mail.data = file_contents(base.string() + ".eml");
        std::istringstream envelope(file_contents(base.string() + ".envelope"));
        // Whitespace-separated key/value pairs. "to" may repeat and each value is appended, while
        // unknown keys are ignored.
        for (std::string key, value; envelope >> key >> value;) {
            if (key == "connection") mail.connection = std::stoi(value);
            if (key == "from") mail.mail_from = value;
            if (key == "to") mail.rcpt_to.push_back(value);
        }
        mails.push_back(std::move(mail));
    }
}

std::map<std::string, std::string> parse_mail_with_python(const std::string& data)
{
    const std::filesystem::path folder = new_temporary_folder("kelvaro-mail");
    const std::string file = (folder / "mail.eml").string();
    // The temporary stream is flushed and closed at the end of this statement, before Python opens
    // the file.
    std::ofstream(file, std::ios::binary) << data;
    const auto [pid, out] = spawn_with_output({kPython, "-c", kParseMail, file}, (folder / "python.err").string());
    // Read to end of file, with a 30 s limit, before the child is reaped.
    const std::string text = read_until_end(out, std::chrono::seconds(30), false);
    ::close(out);
    ::waitpid(pid, nullptr, 0);
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    // Lines without a space are skipped. If nothing at all was parsed, the map holds only
    // python_errors with the script's stderr.
    for (std::string line; std::getline(lines, line);) {
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos) fields[line.substr(0, blank)] = from_hex(line.substr(blank + 1));
    }
    if (fields.empty()) fields["python_errors"] = file_contents(folder / "python.err");
    std::filesystem::remove_all(folder);
    return fields;
}

}  // namespace kelvaro::test
