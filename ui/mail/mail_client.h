// The mail facility the feedback window sends through, as the handlers see it:
// one connection per message, logged in first, then used for one sending and
// closed. Implementations block, so callers run them off the GUI thread; every
// wait is bounded and can be cut short through the stop token.
#pragma once

#include <memory>
#include <stop_token>
#include <string>

namespace kelvaro::ui {

// How the connection to the mail server is protected.
enum class MailTls {
    StartTls,  // STARTTLS required before the login; certificate and name verified
    Tls,       // TLS from the first byte (as on port 465); verified the same way
    None,      // plain text: for a trusted local relay only
};

struct MailServer {
    std::string host;
    int port = 25;
    std::string user;
    std::string password;
    MailTls tls = MailTls::StartTls;
    std::string ca_file;  // PEM certificates to trust instead of the system's; empty: the system's
};

class MailConnection {
public:
    virtual ~MailConnection() = default;
    // True once the server has accepted the login (or, without a user, the greeting).
    virtual bool connect_mail_server(const MailServer& server, std::stop_token stop) = 0;
    // Sends one message over the connection made by connect_mail_server. True
    // once the server has accepted sender, recipient and data; returns as soon
    // as the server has answered the data, so that nothing the closing waits
    // for delays the answer.
    virtual bool send_mail(const std::string& subject, const std::string& body, const std::string& recipient,
                           const std::string& sender, std::stop_token stop) = 0;
    // Takes leave of the server (QUIT) and closes the connection. Waits no
    // longer than the bound of the whole sending, and not at all once `stop` is
    // requested. A connection destroyed without close() is dropped at once,
    // without a word to the server.
    virtual void close(std::stop_token stop) = 0;
};

class MailClient {
public:
    virtual ~MailClient() = default;
    virtual std::unique_ptr<MailConnection> new_connection() = 0;
};

}  // namespace kelvaro::ui
