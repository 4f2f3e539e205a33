// A mail facility for the headless tests: answers as told and records every
// call, in order, with what it was given.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/mail/mail_client.h"

namespace kelvaro::test {

// Every connection from new_connection writes into this object's calls, sent and servers. Calls
// from several connections therefore share one log, kept in call order. The connections hold a
// reference to this object, so it must outlive them.
class RecordingMail final : public ui::MailClient {
public:
    struct Sent {
        std::string subject, body, recipient, sender;
    };

    // Returned by every connect_mail_server call, whatever server it is given.
    bool connect_result = true;
    // Returned by every send_mail call, whatever it is given.
    bool send_result = true;
    std::vector<std::string> calls;  // "connect host:port user", "send"
    std::vector<Sent> sent;
    std::vector<ui::MailServer> servers;

    std::unique_ptr<ui::MailConnection> new_connection() override { return std::make_unique<Connection>(*this); }

private:
    class Connection final : public ui::MailConnection {
    public:
        explicit Connection(RecordingMail& mail) : mail_(mail) {}
        // Records the call and the server before answering; the stop token is never consulted.
        bool connect_mail_server(const ui::MailServer& server, std::stop_token) override
        {
            mail_.calls.push_back("connect " + server.host + ":" + std::to_string(server.port) + " " + server.user);
            mail_.servers.push_back(server);
            return mail_.connect_result;
        }
        bool send_mail(const std::string& subject, const std::string& body, const std::string& recipient,
                       const std::string& sender, std::stop_token) override
        {
            mail_.calls.push_back("send");
            mail_.sent.push_back({subject, body, recipient, sender});
            return mail_.send_result;
        }
        // Closing records nothing in calls.
        void close(std::stop_token) override {}

    private:
        RecordingMail& mail_;
    };
};

}  // namespace kelvaro::test
