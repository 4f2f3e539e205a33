// The mail facility against a real SMTP server on 127.0.0.1 (aiosmtpd), a
// server that never answers and a port where nothing listens.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "peers.h"
#include "quiet_regex.h"
#include "smtp_peer.h"
#include "ui/mail/curl_mail_client.h"

namespace kelvaro::ui {
namespace {

using test::SmtpServer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kSubject = "Kelvaro意见建议留言箱";
const std::string kPrompt = "请在此处留下您宝贵的意见：";
const std::string kUser = "feedback@[127.0.0.1]";
const std::string kPassword = "Kelvaro-s3cret pass";
const std::string kSender = kUser;
const std::string kRecipient = "makers@[127.0.0.1]";

SmtpServer::Options with_login(SmtpServer::Security security = SmtpServer::Security::StartTls)
{
    SmtpServer::Options options;
    options.security = security;
    options.user = kUser;
    options.password = kPassword;
    return options;
}

MailServer settings_for(const SmtpServer& peer, MailTls tls = MailTls::StartTls)
{
    return {"127.0.0.1", peer.port(), kUser, kPassword, tls, peer.certificate_file()};
}

// A server on 127.0.0.1 with the account, no TLS: for peers that never get that far.
MailServer plain_settings(int port) { return {"127.0.0.1", port, kUser, kPassword, MailTls::None, ""}; }

int open_descriptors()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator()));
}

// The login and the password must never be seen going over a connection that
// TLS does not protect.
void expect_no_login_on(const SmtpServer& peer)
{
    for (int n = 1; n <= peer.connection_count(); ++n) {
        const std::string transcript = peer.transcript(n);
        EXPECT_EQ(transcript.find("AUTH"), std::string::npos) << transcript;
        EXPECT_EQ(transcript.find(kPassword), std::string::npos) << transcript;
    }
}

TEST(MailDelivery, EveryMessageArrivesUnchangedOverAConnectionOfItsOwn)
{
    const std::string bodies[] = {
        kPrompt,
        "",
        ".",
        "first line\r\n.\r\nafter a line holding only a dot",
        "LF\nCR LF\r\n\r\nLF again\n..two dots\n.\n",
        std::string(2000, 'K'),
        "trailing blanks   \r\n\ttab, lone CR\rend",
    };
    const SmtpServer peer(with_login());
    const int descriptors = open_descriptors();
    for (std::size_t i = 0; i < std::size(bodies); ++i) {
        SCOPED_TRACE("body " + std::to_string(i));
        const int number = static_cast<int>(i) + 1;
        {
            CurlMailConnection connection;
            ASSERT_TRUE(connection.connect_mail_server(settings_for(peer), {})) << connection.last_error();
            ASSERT_TRUE(connection.send_mail(kSubject, bodies[i], kRecipient, kSender, {})) << connection.last_error();
            EXPECT_EQ(connection.last_error(), "");
        }
        ASSERT_EQ(peer.mails().size(), i + 1);
        EXPECT_EQ(peer.connection_count(), number) << "the login and the sending share one connection";
        EXPECT_TRUE(peer.all_connections_closed());
        const std::string transcript = peer.transcript(number);
        EXPECT_LT(transcript.find("STARTTLS"), transcript.find("AUTH")) << "no login before TLS";
        EXPECT_EQ(transcript.find("AUTH", transcript.find("AUTH") + 1), std::string::npos) << "one login";
        EXPECT_NE(transcript.find("QUIT"), std::string::npos) << "closed politely";

        const SmtpServer::Mail mail = peer.mails().back();
        EXPECT_EQ(mail.connection, number);
        EXPECT_EQ(mail.mail_from, kSender);
        EXPECT_EQ(mail.rcpt_to, std::vector<std::string>{kRecipient});
        auto parsed = test::parse_mail_with_python(mail.data);
        EXPECT_EQ(parsed["defects"], "") << parsed["python_errors"];
        EXPECT_EQ(parsed["body"], bodies[i]);
        EXPECT_EQ(parsed["subject"], kSubject);
        EXPECT_EQ(parsed["from"], kSender);
        EXPECT_EQ(parsed["to"], kRecipient);
        EXPECT_LE(std::stoi(parsed["date_age"]), 60);
        EXPECT_TRUE(std::regex_match(parsed["message_id"], std::regex("<[0-9a-f]{32}@\\[127\\.0\\.0\\.1\\]>")))
            << parsed["message_id"];
    }
    EXPECT_EQ(open_descriptors(), descriptors) << "nothing left open";
}

TEST(MailSecurity, LogsInOnlyOverTheProtectionAskedFor)
{
    using Security = SmtpServer::Security;
    struct Case {
        const char* what;
        Security server;
        const char* certificate_names;
        MailTls client;
        bool trust_certificate;
        const char* failure;  // part of the reason given; nullptr: connects
    };
    const Case cases[] = {
        {"STARTTLS, certificate verified", Security::StartTls, "IP:127.0.0.1", MailTls::StartTls, true, nullptr},
        {"TLS from the first byte, verified", Security::Tls, "IP:127.0.0.1", MailTls::Tls, true, nullptr},
        {"plain text, chosen", Security::Plain, "", MailTls::None, false, nullptr},
        {"server without STARTTLS", Security::Plain, "", MailTls::StartTls, true, "STARTTLS not supported"},
        {"certificate for another address", Security::StartTls, "IP:127.0.0.2", MailTls::StartTls, true,
         "no alternative certificate subject name matches"},
        {"certificate nobody vouches for", Security::StartTls, "IP:127.0.0.1", MailTls::StartTls, false,
         "self-signed certificate"},
        {"TLS expected, STARTTLS server", Security::StartTls, "IP:127.0.0.1", MailTls::Tls, true, "SSL"},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpServer::Options options = with_login(c.server);
        options.certificate_names = c.certificate_names;
        const SmtpServer peer(options);
        MailServer settings = settings_for(peer, c.client);
        if (!c.trust_certificate) settings.ca_file.clear();

        CurlMailConnection connection;
        const bool connected = connection.connect_mail_server(settings, {});
        EXPECT_EQ(connected, c.failure == nullptr) << connection.last_error();
        if (connected) {
            EXPECT_TRUE(connection.send_mail(kSubject, kPrompt, kRecipient, kSender, {})) << connection.last_error();
            ASSERT_EQ(peer.mails().size(), 1U);
            EXPECT_EQ(test::parse_mail_with_python(peer.mails()[0].data)["body"], kPrompt);
        } else {
            EXPECT_NE(connection.last_error().find(c.failure), std::string::npos) << connection.last_error();
            EXPECT_EQ(connection.last_error().find(kPassword), std::string::npos);
            EXPECT_TRUE(peer.mails().empty());
            if (c.server == Security::Plain) expect_no_login_on(peer);
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr().find(kPassword), std::string::npos);
}

TEST(MailLogin, RefusedLoginSendsNothing)
{
    struct Case {
        const char* what;
        std::string user;
        std::string password;
        bool connects;  // without a user there is no login to refuse, only the sending
        const char* failure;
    };
    const Case cases[] = {
        {"wrong password", kUser, "Kelvaro-wrong pass", false, "Login denied"},
        {"unknown user", "stranger@[127.0.0.1]", kPassword, false, "Login denied"},
        {"no user given", "", "", true, "MAIL failed: 530"},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SmtpServer peer(with_login());
        MailServer settings = settings_for(peer);
        settings.user = c.user;
        settings.password = c.password;

        CurlMailConnection connection;
        const auto started = Clock::now();
        EXPECT_EQ(connection.connect_mail_server(settings, {}), c.connects) << connection.last_error();
        EXPECT_LT(Clock::now() - started, seconds(5)) << "a refusal is answered, not waited out";
        const std::string connect_error = connection.last_error();
        EXPECT_FALSE(connection.send_mail(kSubject, kPrompt, kRecipient, kSender, {}));
        EXPECT_TRUE(peer.mails().empty());
        EXPECT_NE((c.connects ? connection.last_error() : connect_error).find(c.failure), std::string::npos)
            << connect_error << " / " << connection.last_error();
        for (const std::string& error : {connect_error, connection.last_error()})
            EXPECT_EQ(error.find(" pass"), std::string::npos) << error;  // neither password
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr().find(" pass"), std::string::npos);
}

TEST(MailSending, RefusedOrUnwritableAddressesSendNothing)
{
    struct Case {
        const char* what;
        std::string recipient;
        std::string sender;
        const char* failure;
    };
    const char* unwritable = "cannot be written";
    const Case cases[] = {
        {"recipient refused by the server", "nobody@[127.0.0.1]", kSender, "RCPT failed: 550"},
        {"a second command hidden in the recipient", kRecipient + ">\r\nRCPT TO:<other@[127.0.0.1]", kSender,
         unwritable},
        {"a header hidden in the sender", kRecipient, kSender + "\r\nBcc: other@[127.0.0.1]", unwritable},
        {"recipient with a display name", "Makers <" + kRecipient + ">", kSender, unwritable},
        {"empty recipient", "", kSender, unwritable},
    };
    SmtpServer::Options options = with_login();
    options.refused_recipients = {"nobody@[127.0.0.1]"};
    const SmtpServer peer(options);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurlMailConnection connection;
        ASSERT_TRUE(connection.connect_mail_server(settings_for(peer), {})) << connection.last_error();
        EXPECT_FALSE(connection.send_mail(kSubject, kPrompt, c.recipient, c.sender, {}));
        EXPECT_NE(connection.last_error().find(c.failure), std::string::npos) << connection.last_error();
    }
    EXPECT_TRUE(peer.mails().empty());
    EXPECT_TRUE(peer.all_connections_closed());
    for (int n = 1; n <= peer.connection_count(); ++n) EXPECT_EQ(peer.transcript(n).find("other@"), std::string::npos);
}

TEST(MailConnectionLifetime, OneSendingPerConnectionAndNothingLeftOpen)
{
    const SmtpServer peer(with_login());
    const int descriptors = open_descriptors();

    CurlMailConnection never_connected;
    EXPECT_FALSE(never_connected.send_mail(kSubject, kPrompt, kRecipient, kSender, {}));
    EXPECT_EQ(peer.connection_count(), 0);

    {
        CurlMailConnection connection;
        ASSERT_TRUE(connection.connect_mail_server(settings_for(peer), {}));
        ASSERT_TRUE(connection.send_mail(kSubject, kPrompt, kRecipient, kSender, {}));
        EXPECT_FALSE(connection.send_mail(kSubject, kPrompt, kRecipient, kSender, {})) << "already closed";
    }
    EXPECT_EQ(peer.mails().size(), 1U);
    EXPECT_EQ(peer.connection_count(), 1);

    {
        const std::unique_ptr<MailConnection> abandoned = CurlMailClient().new_connection();
        ASSERT_TRUE(abandoned->connect_mail_server(settings_for(peer), {}));
    }
    ASSERT_EQ(peer.connection_count(), 2);
    EXPECT_TRUE(peer.all_connections_closed());
    EXPECT_NE(peer.transcript(2).find("QUIT"), std::string::npos);
    EXPECT_EQ(peer.transcript(2).find("MAIL FROM"), std::string::npos);
    EXPECT_EQ(peer.mails().size(), 1U);
    EXPECT_EQ(open_descriptors(), descriptors);
}

TEST(MailSettings, ServerAddressIsWrittenIntoTheUrlOnlyAsItIs)
{
    struct Case {
        std::string host;
        int port;
        MailTls tls;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"127.0.0.1", 25, MailTls::StartTls, "smtp://127.0.0.1:25"},
        {"127.0.0.1", 465, MailTls::Tls, "smtps://127.0.0.1:465"},
        {"127.0.0.1", 2525, MailTls::None, "smtp://127.0.0.1:2525"},
        {"::1", 25, MailTls::StartTls, "smtp://[::1]:25"},
        {"[::1]", 25, MailTls::StartTls, "smtp://[::1]:25"},
        {"fe80::1:2", 587, MailTls::StartTls, "smtp://[fe80::1:2]:587"},
        {"mailhost", 25, MailTls::StartTls, "smtp://mailhost:25"},
        {"mail-1.kelvaro_tv", 25, MailTls::StartTls, "smtp://mail-1.kelvaro_tv:25"},
        {"127.0.0.1", 0, MailTls::StartTls, std::nullopt},
        {"127.0.0.1", 65536, MailTls::StartTls, std::nullopt},
        {"", 25, MailTls::StartTls, std::nullopt},
        {"127.0.0.1/other", 25, MailTls::StartTls, std::nullopt},
        {"127.0.0.1?x", 25, MailTls::StartTls, std::nullopt},
        {"127.0.0.1#x", 25, MailTls::StartTls, std::nullopt},
        {"user@127.0.0.1", 25, MailTls::StartTls, std::nullopt},
        {"127.0.0.1:26", 25, MailTls::StartTls, std::nullopt},
        {"127.0.0.1\r\n", 25, MailTls::StartTls, std::nullopt},
        {" 127.0.0.1", 25, MailTls::StartTls, std::nullopt},
        {"127.0.0.1%2f", 25, MailTls::StartTls, std::nullopt},
        {"[127.0.0.1]", 25, MailTls::StartTls, std::nullopt},
        {"fe80::1%eth0", 25, MailTls::StartTls, std::nullopt},
        {"[::1]/x]", 25, MailTls::StartTls, std::nullopt},
        {"邮件", 25, MailTls::StartTls, std::nullopt},
    };
    for (const Case& c : cases) {
        MailServer server;
        server.host = c.host;
        server.port = c.port;
        server.tls = c.tls;
        EXPECT_EQ(mail_server_url(server), c.url) << c.host << " " << c.port;
    }
}

TEST(MailSettings, UnusableHostOrUserConnectsNowhere)
{
    const SmtpServer peer(with_login());
    const std::string hosts[] = {"127.0.0.1/x", "user@127.0.0.1", "127.0.0.1\n", ""};
    const std::string users[] = {kUser + "\r\nAUTH PLAIN", std::string("feed\0back", 9), "feed\tback", "\x7f"};
    for (const std::string& host : hosts) {
        MailServer settings = settings_for(peer);
        settings.host = host;
        CurlMailConnection connection;
        EXPECT_FALSE(connection.connect_mail_server(settings, {})) << host;
        EXPECT_NE(connection.last_error(), "");
    }
    for (const std::string& user : users) {
        MailServer settings = settings_for(peer);
        settings.user = user;
        CurlMailConnection connection;
        EXPECT_FALSE(connection.connect_mail_server(settings, {})) << user;
    }
    EXPECT_EQ(peer.connection_count(), 0);
}

TEST(MailWaits, UnreachableServerFailsFast)
{
    CurlMailConnection connection;
    const auto started = Clock::now();
    EXPECT_FALSE(connection.connect_mail_server(plain_settings(test::closed_port()), {}));
    EXPECT_LT(Clock::now() - started, seconds(5));
    EXPECT_NE(connection.last_error(), "");
}

TEST(MailWaits, SilentServerIsGivenUpWithinTheConnectBound)
{
    const test::SilentServer silent;
    CurlMailConnection connection;
    const auto started = Clock::now();
    EXPECT_FALSE(connection.connect_mail_server(plain_settings(silent.port()), {}));
    EXPECT_LT(Clock::now() - started, seconds(20)) << "bounded by the 10 s connect timeout";
    EXPECT_EQ(connection.last_error().find(kPassword), std::string::npos);
}

// Requests a stop a little later, from a thread of its own, as the program's
// shutdown would; tells how long the stopped operation went on afterwards.
class LateStop {
public:
    LateStop()
        : thread_([this] {
              std::this_thread::sleep_for(milliseconds(300));
              requested_ = Clock::now();
              source_.request_stop();
          })
    {
    }
    std::stop_token token() const { return source_.get_token(); }
    Clock::duration ended_after_request()
    {
        const auto ended = Clock::now();
        thread_.join();
        return ended - requested_;
    }

private:
    std::stop_source source_;
    Clock::time_point requested_;
    std::thread thread_;
};

TEST(MailWaits, StopRequestCutsEveryWaitShort)
{
    {
        SCOPED_TRACE("a server that never greets");
        const test::SilentServer silent;
        CurlMailConnection connection;
        LateStop stop;
        EXPECT_FALSE(connection.connect_mail_server(plain_settings(silent.port()), stop.token()));
        EXPECT_LT(stop.ended_after_request(), seconds(1));
        EXPECT_EQ(connection.last_error(), "stopped");
    }
    struct Case {
        const char* stall;
        bool sent;  // the server accepted the mail before the stop
    };
    for (const Case c : {Case{"data", false}, Case{"quit", true}}) {
        SCOPED_TRACE(std::string("no reply to ") + c.stall);
        SmtpServer::Options options = with_login();
        options.stall = c.stall;
        const SmtpServer peer(options);
        CurlMailConnection connection;
        ASSERT_TRUE(connection.connect_mail_server(settings_for(peer), {})) << connection.last_error();
        LateStop stop;
        EXPECT_EQ(connection.send_mail(kSubject, kPrompt, kRecipient, kSender, stop.token()), c.sent)
            << connection.last_error();
        EXPECT_LT(stop.ended_after_request(), seconds(1));
        EXPECT_TRUE(peer.all_connections_closed());
    }
    {
        SCOPED_TRACE("stopped before it began");
        const SmtpServer peer(with_login());
        std::stop_source stop;
        stop.request_stop();
        CurlMailConnection connection;
        EXPECT_FALSE(connection.connect_mail_server(settings_for(peer), stop.get_token()));
        EXPECT_EQ(peer.connection_count(), 0);
    }
}

}  // namespace
}  // namespace kelvaro::ui
