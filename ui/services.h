// What handlers may use: the toolkit, the settings and the mail facility. Every
// register_* function takes this one bundle, so a new service is one new member.
#pragma once

#include "ui/mail/mail_client.h"
#include "ui/settings/settings.h"
#include "ui/toolkit/toolkit.h"

namespace kelvaro::ui {

struct Services {
    Toolkit& tk;
    const Settings& settings;
    MailClient& mail;
};

}  // namespace kelvaro::ui
