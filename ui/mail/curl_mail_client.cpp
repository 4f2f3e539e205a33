#include "ui/mail/curl_mail_client.h"

namespace kelvaro::ui {

namespace {

class CurlMailConnection final : public MailConnection {
public:
    bool connect_mail_server(const MailServer&, std::stop_token) override { return false; }
    bool send_mail(const std::string&, const std::string&, const std::string&, const std::string&,
                   std::stop_token) override
    {
        return false;
    }
};

}  // namespace

std::unique_ptr<MailConnection> CurlMailClient::new_connection() { return std::make_unique<CurlMailConnection>(); }

}  // namespace kelvaro::ui
