// The mail facility over libcurl's SMTP: one easy handle per connection, which
// logs in with a NOOP and then sends the message over the same connection.
#pragma once

#include "ui/mail/mail_client.h"

namespace kelvaro::ui {

class CurlMailClient final : public MailClient {
public:
    std::unique_ptr<MailConnection> new_connection() override;
};

}  // namespace kelvaro::ui
