// The mail facility over libcurl's SMTP: one easy handle per connection, which
// logs in with a NOOP and then sends the message over the same connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "ui/mail/mail_client.h"

namespace kelvaro::ui {

// The URL curl is given for `server`: smtp://host:port, or smtps://host:port
// for TLS from the first byte, with an IPv6 address in brackets. Nothing for a
// port outside 1 to 65535 or a host that is neither an IP address nor a plain
// host name (ASCII letters, digits, '-', '_' and '.'), so that no setting can
// add a path, query, user or another host to what curl sees.
std::optional<std::string> mail_server_url(const MailServer& server);

// How long the facility waits for the server. The defaults are the program's;
// tests give small ones, so that a slow server shows quickly which bound ended
// a sending.
struct MailBounds {
    // Connecting: the connection itself, the greeting, STARTTLS and the login.
    std::chrono::milliseconds connect{10000};
    // Each single reply of the server (curl counts it in whole seconds).
    std::chrono::seconds reply{10};
    // Everything, from the start of connecting: the login, the sending up to
    // the server's reply to the data, and taking leave of the server.
    std::chrono::milliseconds whole{30000};
};

// The largest `ca_file` taken: the system's whole bundle is about 200 KiB.
inline constexpr std::size_t kMaxCertificatesFileBytes = 4 * 1024 * 1024;

class CurlMailConnection final : public MailConnection {
public:
    explicit CurlMailConnection(MailBounds bounds = {});
    ~CurlMailConnection() override;

    bool connect_mail_server(const MailServer& server, std::stop_token stop) override;
    bool send_mail(const std::string& subject, const std::string& body, const std::string& recipient,
                   const std::string& sender, std::stop_token stop) override;
    void close(std::stop_token stop) override;

    // Why the last operation failed, empty after one that succeeded: for tests
    // and diagnostics. Never holds the password.
    const std::string& last_error() const { return last_error_; }

private:
    struct Session;
    MailBounds bounds_;
    std::unique_ptr<Session> session_;  // the open connection, if any
    std::string last_error_;
};

class CurlMailClient final : public MailClient {
public:
    std::unique_ptr<MailConnection> new_connection() override;
};

}  // namespace kelvaro::ui
