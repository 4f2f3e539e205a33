// The mail facility over libcurl's SMTP: one easy handle per connection, which
// logs in with a NOOP and then sends the message over the same connection.
#pragma once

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

class CurlMailConnection final : public MailConnection {
public:
    CurlMailConnection();
    ~CurlMailConnection() override;

    bool connect_mail_server(const MailServer& server, std::stop_token stop) override;
    bool send_mail(const std::string& subject, const std::string& body, const std::string& recipient,
                   const std::string& sender, std::stop_token stop) override;

    // Why the last operation failed, empty after one that succeeded: for tests
    // and diagnostics. Never holds the password.
    const std::string& last_error() const { return last_error_; }

private:
    struct Session;
    std::unique_ptr<Session> session_;  // the open connection, if any
    std::string last_error_;
};

class CurlMailClient final : public MailClient {
public:
    std::unique_ptr<MailConnection> new_connection() override;
};

}  // namespace kelvaro::ui
