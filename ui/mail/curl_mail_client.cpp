#include "ui/mail/curl_mail_client.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>
#include <type_traits>
#include <vector>

#include "ui/mail/curl_library.h"
#include "ui/mail/mail_address.h"
#include "ui/mail/mail_message.h"
#include "ui/settings/settings_file.h"

namespace kelvaro::ui {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long one wait for the sockets lasts before curl's own timers are checked
// again; a stop request wakes it at once.
constexpr int kPollMilliseconds = 1000;

bool has_control_character(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

bool is_host_name(std::string_view host)
{
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

// The host as it goes into the URL: an IPv6 address in brackets, an IPv4
// address or host name as it is.
std::optional<std::string> url_host(const std::string& host)
{
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    const std::string address = bracketed ? host.substr(1, host.size() - 2) : host;
    if (is_ipv6_address(address)) return "[" + address + "]";
    if (bracketed || !is_host_name(host)) return std::nullopt;
    return host;
}

// libcurl, once connecting has found it loaded.
const CurlLibrary& curl() { return *curl_library(); }

struct EasyCleanup {
    void operator()(CURL* easy) const { curl().curl_easy_cleanup(easy); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl().curl_multi_cleanup(multi); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl().curl_slist_free_all(list); }
};

// The message as curl reads it for the DATA phase.
struct Upload {
    std::string data;
    std::size_t sent = 0;
};

size_t read_upload(char* buffer, size_t size, size_t count, void* user)
{
    auto& upload = *static_cast<Upload*>(user);
    const std::size_t n = std::min(size * count, upload.data.size() - upload.sent);
    std::memcpy(buffer, upload.data.data() + upload.sent, n);
    upload.sent += n;
    return n;
}

long as_curl_milliseconds(milliseconds ms) { return static_cast<long>(ms.count()); }

// The certificates to trust, read as the settings files are read: a regular
// file only, opened without blocking and bounded in size, since the path may
// have come to name a FIFO or a device since the settings were read. curl,
// given the path, would open it blocking and read it whole. Empty with `why`
// set when it cannot be used.
std::string read_certificates(const std::string& path, std::string& why)
{
    std::ostringstream report;
    const auto file = settings_internal::read_settings_file(path, kMaxCertificatesFileBytes,
                                                            settings_internal::Report(report, path));
    if (file && !file->text.empty()) return file->text;
    why = report.str();
    if (!why.empty() && why.back() == '\n') why.pop_back();
    if (why.empty()) why = path + (file ? ": empty" : ": does not exist");
    why = "the certificates file cannot be used: " + why;
    return {};
}

}  // namespace

std::optional<std::string> mail_server_url(const MailServer& server)
{
    if (server.port < 1 || server.port > 65535) return std::nullopt;
    const std::optional<std::string> host = url_host(server.host);
    if (!host) return std::nullopt;
    return (server.tls == MailTls::Tls ? "smtps://" : "smtp://") + *host + ":" + std::to_string(server.port);
}

// Lets a stop request, which comes from another thread, end every wait of a
// connection at once. curl waits in two ways: in curl_multi_poll, which
// curl_multi_wakeup ends, and, for the server's reply to the end of the data and
// to QUIT, inside curl itself, which only a socket that reports its end wakes.
// So the connection's sockets are opened and closed here, and shut down on a
// stop. Shared with the stop callbacks, so that it outlives them all.
class Interrupter {
public:
    void interrupt()
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        for (curl_socket_t socket : sockets_) ::shutdown(socket, SHUT_RDWR);
        if (multi_) curl().curl_multi_wakeup(multi_);
    }

    // The multi handle to wake, until it is about to be destroyed.
    void wake(CURLM* multi)
    {
        const std::lock_guard lock(mutex_);
        multi_ = multi;
    }

    static curl_socket_t open_socket(void* self, curlsocktype, curl_sockaddr* address)
    {
        auto& me = *static_cast<Interrupter*>(self);
        const std::lock_guard lock(me.mutex_);
        if (me.stopped_) return CURL_SOCKET_BAD;
        // Close-on-exec, so that no program started later inherits the connection.
        const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (socket != CURL_SOCKET_BAD) me.sockets_.push_back(socket);
        return socket;
    }

    static int close_socket(void* self, curl_socket_t socket)
    {
        auto& me = *static_cast<Interrupter*>(self);
        const std::lock_guard lock(me.mutex_);
        std::erase(me.sockets_, socket);
        return ::close(socket);
    }

private:
    std::mutex mutex_;
    bool stopped_ = false;
    CURLM* multi_ = nullptr;
    std::vector<curl_socket_t> sockets_;
};

// One connection: the easy handle that talks to the server and the multi
// handle that drives it. The logged-in connection stays in the multi handle's
// cache between the login, the sending and close(); destroying the multi
// handle closes it, with QUIT unless the sockets have been shut down.
struct CurlMailConnection::Session {
    const MailBounds bounds;
    const Clock::time_point deadline = Clock::now() + bounds.whole;
    std::shared_ptr<Interrupter> interrupter = std::make_shared<Interrupter>();
    bool used = false;  // one sending per connection
    char error_text[CURL_ERROR_SIZE] = {};
    Upload upload;
    std::unique_ptr<curl_slist, ListCleanup> recipients;
    std::unique_ptr<CURLM, MultiCleanup> multi{curl().curl_multi_init()};
    std::unique_ptr<CURL, EasyCleanup> easy{curl().curl_easy_init()};

    explicit Session(const MailBounds& bounds) : bounds(bounds) { interrupter->wake(multi.get()); }

    // Drops the connection without QUIT unless close() has taken leave already.
    ~Session()
    {
        interrupter->interrupt();
        end();
    }

    // The stop callback of one public operation.
    auto interrupt_on(std::stop_token stop)
    {
        return std::stop_callback(stop, [interrupter = interrupter] { interrupter->interrupt(); });
    }

    // QUIT and the end of the connection. curl sends QUIT and waits for its
    // reply inside curl_multi_cleanup, bounded only by the reply bound; so a
    // watchdog cuts that wait at the deadline of the whole sending, as a stop
    // request does at once.
    void close(std::stop_token stop)
    {
        const auto interrupt = interrupt_on(stop);
        const std::jthread watchdog([interrupter = interrupter, deadline = deadline](std::stop_token closed) {
            // Nothing notifies it: the wait ends at the deadline, or early once closing is over.
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            never.wait_until(lock, closed, deadline, [] { return false; });
            if (!closed.stop_requested()) interrupter->interrupt();
        });
        end();
    }

    // Sets one option of the easy handle. libcurl reads the value as a long,
    // a pointer or a curl_off_t, according to the option.
    template <typename Value>
        requires std::same_as<Value, long> || std::same_as<Value, curl_off_t> || std::is_pointer_v<Value> ||
                 std::is_null_pointer_v<Value>
    void set(CURLoption option, Value value)
    {
        curl().curl_easy_setopt(easy.get(), option, value);
    }

    // Greeting, EHLO, STARTTLS and login, then a NOOP: no mail yet, but the
    // logged-in connection stays open for the sending.
    std::string log_in(const MailServer& server, const std::string& url, std::stop_token stop)
    {
        set(CURLOPT_NOSIGNAL, 1L);  // runs off the main thread: no alarm signals
        set(CURLOPT_ERRORBUFFER, error_text);
        set(CURLOPT_OPENSOCKETFUNCTION, &Interrupter::open_socket);
        set(CURLOPT_OPENSOCKETDATA, interrupter.get());
        set(CURLOPT_CLOSESOCKETFUNCTION, &Interrupter::close_socket);
        set(CURLOPT_CLOSESOCKETDATA, interrupter.get());
        set(CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(bounds.reply.count()));
        if (server.tls != MailTls::None) {
            // STARTTLS is demanded, never merely tried: without it no login and no mail.
            set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
            set(CURLOPT_SSL_VERIFYPEER, 1L);
            set(CURLOPT_SSL_VERIFYHOST, 2L);
            if (!server.ca_file.empty()) {
                std::string why;
                const std::string certificates = read_certificates(server.ca_file, why);
                if (certificates.empty()) return why;
                // Only these certificates are trusted, not the system's as well. curl keeps a copy.
                curl_blob blob{const_cast<char*>(certificates.data()), certificates.size(), CURL_BLOB_COPY};
                set(CURLOPT_CAINFO_BLOB, &blob);
                set(CURLOPT_CAPATH, nullptr);
            }
        }
        if (!server.user.empty()) {
            set(CURLOPT_USERNAME, server.user.c_str());
            set(CURLOPT_PASSWORD, server.password.c_str());
        }
        set(CURLOPT_CUSTOMREQUEST, "NOOP");
        set(CURLOPT_NOBODY, 1L);
        return run(stop);
    }

    // MAIL FROM, RCPT TO and the message as DATA, over the logged-in connection.
    std::string send(std::string message, const std::string& sender, const std::string& recipient,
                     std::stop_token stop)
    {
        upload.data = std::move(message);
        recipients.reset(curl().curl_slist_append(nullptr, recipient.c_str()));
        set(CURLOPT_CUSTOMREQUEST, nullptr);
        set(CURLOPT_NOBODY, 0L);
        set(CURLOPT_MAIL_FROM, sender.c_str());
        set(CURLOPT_MAIL_RCPT, recipients.get());
        set(CURLOPT_UPLOAD, 1L);
        set(CURLOPT_READFUNCTION, read_upload);
        set(CURLOPT_READDATA, &upload);
        set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
        return run(stop);
    }

private:
    void end()
    {
        easy.reset();
        interrupter->wake(nullptr);
        multi.reset();  // closes the connection; its sockets still go through the interrupter
    }

    // Runs one operation to its end, its failure, its timeout or a stop
    // request, within what is left of the whole sending's time. Empty on
    // success, otherwise why it failed.
    std::string run(std::stop_token stop)
    {
        if (stop.stop_requested()) return "stopped";
        const auto time_allowed = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        // curl would take 0 for no bound at all.
        if (time_allowed <= milliseconds(0))
            return "the whole sending took longer than " + std::to_string(bounds.whole.count()) + " ms";
        const milliseconds connect_time = std::min(bounds.connect, time_allowed);
        set(CURLOPT_CONNECTTIMEOUT_MS, as_curl_milliseconds(connect_time));
        set(CURLOPT_TIMEOUT_MS, as_curl_milliseconds(time_allowed));
        error_text[0] = '\0';
        if (curl().curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK)
            return "curl could not start the transfer";
        std::string failure = drive(stop);
        // A transfer removed before its end loses its connection, without QUIT.
        curl().curl_multi_remove_handle(multi.get(), easy.get());
        return failure;
    }

    std::string drive(std::stop_token stop)
    {
        for (;;) {
            int running = 0;
            if (curl().curl_multi_perform(multi.get(), &running) != CURLM_OK)
                return "curl could not drive the transfer";
            int queued = 0;
            while (CURLMsg* message = curl().curl_multi_info_read(multi.get(), &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                const CURLcode result = message->data.result;
                if (result == CURLE_OK) return {};
                if (stop.stop_requested()) return "stopped";  // the shut-down socket, not the server
                std::string failure = curl().curl_easy_strerror(result);
                if (error_text[0] != '\0') failure += std::string(": ") + error_text;
                return failure;
            }
            if (stop.stop_requested()) return "stopped";
            if (curl().curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK)
                return "curl could not wait for the server";
        }
    }
};

CurlMailConnection::CurlMailConnection(MailBounds bounds) : bounds_(bounds) {}
CurlMailConnection::~CurlMailConnection() = default;

bool CurlMailConnection::connect_mail_server(const MailServer& server, std::stop_token stop)
{
    session_.reset();
    const std::optional<std::string> url = mail_server_url(server);
    if (!url) {
        last_error_ = "the mail server's host or port cannot be used";
        return false;
    }
    if (has_control_character(server.user)) {
        last_error_ = "the mail account's user name holds a control character";
        return false;
    }
    const char* why = nullptr;
    if (!curl_library(&why)) {
        last_error_ = std::string("libcurl could not be loaded: ") + why;
        return false;
    }
    auto session = std::make_unique<Session>(bounds_);
    if (!session->multi || !session->easy) {
        last_error_ = "curl could not be set up";
        return false;
    }
    const auto interrupt = session->interrupt_on(stop);
    last_error_ = session->log_in(server, *url, stop);
    if (!last_error_.empty()) return false;
    session_ = std::move(session);
    return true;
}

bool CurlMailConnection::send_mail(const std::string& subject, const std::string& body, const std::string& recipient,
                                   const std::string& sender, std::stop_token stop)
{
    if (!session_ || session_->used) {
        last_error_ = "not connected to the mail server, or the connection has been used";
        return false;
    }
    session_->used = true;
    std::optional<std::string> message = compose_mail_message({subject, body, sender, recipient});
    if (message) {
        const auto interrupt = session_->interrupt_on(stop);
        last_error_ = session_->send(std::move(*message), sender, recipient, stop);
    } else {
        last_error_ = "the sender, the recipient or the subject cannot be written into a mail";
    }
    // After a failure the connection is dropped without QUIT: a server that
    // left the data unanswered would leave QUIT unanswered as well.
    if (!last_error_.empty()) session_.reset();
    return last_error_.empty();
}

void CurlMailConnection::close(std::stop_token stop)
{
    if (session_) session_->close(stop);
    session_.reset();
}

std::unique_ptr<MailConnection> CurlMailClient::new_connection() { return std::make_unique<CurlMailConnection>(); }

}  // namespace kelvaro::ui
