// The mail tests' real peers: the SMTP server of smtp_server.py on a free port
// of 127.0.0.1, with what it recorded, and Python's standard mail parser as the
// judge of what a mail says.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelvaro::test {

class SmtpServer {
public:
    enum class Security {
        Plain,     // no TLS at all; a login is accepted in plain text
        StartTls,  // STARTTLS offered and required before anything else
        Tls,       // TLS from the first byte
    };
    struct Options {
        Security security = Security::StartTls;
        std::string user;  // empty: no login offered
        std::string password;
        std::vector<std::string> refused_recipients;  // answered with 550
        std::string stall;  // "data" or "quit": that reply never comes
        std::chrono::milliseconds reply_delay{0};  // how late every reply comes, the greeting's included
        // The subjectAltName of the server's certificate, made for this server.
        std::string certificate_names = "IP:127.0.0.1";
    };
    struct Mail {
        std::string data;  // as received in the DATA phase
        int connection = 0;
        std::string mail_from;
        std::vector<std::string> rcpt_to;
    };

    explicit SmtpServer(const Options& options);
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    int port() const { return port_; }
    // The server's self-signed certificate, for the client to trust.
    std::string certificate_file() const { return (folder_ / "certificate.pem").string(); }

    int connection_count() const;
    // Every byte the client sent on connection `number` (from 1), TLS taken off.
    std::string transcript(int number) const;
    // Waits (at most a few seconds) until every connection has ended.
    bool all_connections_closed() const;
    std::vector<Mail> mails() const;

private:
    void start(const Options& options);
    void stop();  // ends the server and removes its folder

    std::filesystem::path folder_;  // a fresh temporary folder, removed afterwards
    std::filesystem::path records_;
    int pid_ = -1;
    int port_ = 0;
};

// What Python's email package (policy.default) reads in a message: "subject",
// "from" and "to" (the address), "date_age" (seconds from now), "date_offset"
// (seconds east of UTC), "message_id", "content_type", "charset", "body" (the
// decoded payload, bytes as sent) and "defects" (how many problems it found).
std::map<std::string, std::string> parse_mail_with_python(const std::string& data);

}  // namespace kelvaro::test
