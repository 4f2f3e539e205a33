// The mail facility against a real SMTP server on 127.0.0.1 (aiosmtpd), a
// server that never answers and a port where nothing listens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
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
// Both passwords used in these tests end in " pass", so later checks search for " pass" to catch
// either one turning up in an error or on stderr.
const std::string kPassword = "Kelvaro-s3cret pass";
const std::string kSender = kUser;
const std::string kRecipient = "makers@[127.0.0.1]";

// Builds server options with the test account, so the peer demands this login; by default the peer
// offers STARTTLS.
SmtpServer::Options with_login(SmtpServer::Security security = SmtpServer::Security::StartTls)
{
    SmtpServer::Options options;
    options.security = security;
    options.user = kUser;
    options.password = kPassword;
    return options;
}

// Points the client at the peer with the same account and takes the peer's certificate file as the
// file of trusted certificates, so a self-signed server certificate verifies.
MailServer settings_for(const SmtpServer& peer, MailTls tls = MailTls::StartTls)
{
    return {"127.0.0.1", peer.port(), kUser, kPassword, tls, peer.certificate_file()};
}

// A server on 127.0.0.1 with the account, no TLS: for peers that never get that far.
MailServer plain_settings(int port) { return {"127.0.0.1", port, kUser, kPassword, MailTls::None, ""}; }

// Counts this process's open descriptors through /proc/self/fd. The iterator's own descriptor is
// counted in every call, so two counts taken the same way can be compared directly.
int open_descriptors()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator()));
}

// The login and the password must never be seen going over a connection that
// TLS does not protect.
void expect_no_login_on(const SmtpServer& peer)
{
    // Connections are numbered from 1 up to connection_count(), which is how transcript() takes
    // its argument.
    for (int n = 1; n <= peer.connection_count(); ++n) {
        const std::string transcript = peer.transcript(n);
        EXPECT_EQ(transcript.find("AUTH"), std::string::npos) << transcript;
        EXPECT_EQ(transcript.find(kPassword), std::string::npos) << transcript;
    }
}

TEST(MailDelivery, EveryMessageArrivesUnchangedOverAConnectionOfItsOwn)
{
    // Besides plain text, these bodies cover an empty body, a lone dot and a line holding only a
    // dot (the SMTP end-of-data marker, which has to be dot-stuffed), bare LF, lone CR, trailing
    // blanks and a 2000-character line, longer than the 998 characters a mail line may hold.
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
    // Taken after the peer has started, so whatever the peer holds open is in both counts and only
    // the client's descriptors can make them differ.
    const int descriptors = open_descriptors();
    for (std::size_t i = 0; i < std::size(bodies); ++i) {
        SCOPED_TRACE("body " + std::to_string(i));
        // Each body gets a fresh connection, so body 0 must arrive on connection 1, body 1 on
        // connection 2, and so on.
        const int number = static_cast<int>(i) + 1;
        {
            // The inner scope destroys the connection before the peer is checked, so
            // all_connections_closed() also covers what destruction leaves behind.
            CurlMailConnection connection;
            ASSERT_TRUE(connection.connect_mail_server(settings_for(peer), {})) << connection.last_error();
            ASSERT_TRUE(connection.send_mail(kSubject, bodies[i], kRecipient, kSender, {})) << connection.last_error();
            EXPECT_EQ(connection.last_error(), "");
            connection.close({});
        }
        ASSERT_EQ(peer.mails().size(), i + 1);
        EXPECT_EQ(peer.connection_count(), number) << "the login and the sending share one connection";
        EXPECT_TRUE(peer.all_connections_closed());
        const std::string transcript = peer.transcript(number);
        // If STARTTLS is missing, find() returns npos, the largest size_t, so this check fails
        // instead of passing by accident.
        EXPECT_LT(transcript.find("STARTTLS"), transcript.find("AUTH")) << "no login before TLS";
        // The search starts one past the first AUTH, so any second AUTH in the transcript breaks
        // the one-login rule.
        EXPECT_EQ(transcript.find("AUTH", transcript.find("AUTH") + 1), std::string::npos) << "one login";
        EXPECT_NE(transcript.find("QUIT"), std::string::npos) << "closed politely";

        const SmtpServer::Mail mail = peer.mails().back();
        EXPECT_EQ(mail.connection, number);
        EXPECT_EQ(mail.mail_from, kSender);
        EXPECT_EQ(mail.rcpt_to, std::vector<std::string>{kRecipient});
        // Python's email parser reads the raw DATA back; a non-empty "defects" field means the
        // message is malformed even if its body looks right.
        auto parsed = test::parse_mail_with_python(mail.data);
        EXPECT_EQ(parsed["defects"], "") << parsed["python_errors"];
        EXPECT_EQ(parsed["body"], bodies[i]);
        EXPECT_EQ(parsed["subject"], kSubject);
        EXPECT_EQ(parsed["from"], kSender);
        EXPECT_EQ(parsed["to"], kRecipient);
        EXPECT_LE(std::stoi(parsed["date_age"]), 60);
        // The Message-ID has to be 32 lowercase hex digits, with the sender's address literal as
        // its domain.
        EXPECT_TRUE(std::regex_match(parsed["message_id"], std::regex("<[0-9a-f]{32}@\\[127\\.0\\.0\\.1\\]>")))
            << parsed["message_id"];
    }
    EXPECT_EQ(open_descriptors(), descriptors) << "nothing left open";
}

TEST(MailSecurity, LogsInOnlyOverTheProtectionAskedFor)
{
    using Security = SmtpServer::Security;
    // One row per pairing of the peer's security and the client's TLS choice; failure holds a
    // fragment the error text must contain.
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
        {"server without STARTTLS", Security::Plain, "", MailTls::StartTls, false, "STARTTLS not supported"},
        {"certificate for another address", Security::StartTls, "IP:127.0.0.2", MailTls::StartTls, true,
         "no alternative certificate subject name matches"},
        {"certificate nobody vouches for", Security::StartTls, "IP:127.0.0.1", MailTls::StartTls, false,
         "self-signed certificate"},
        {"TLS expected, STARTTLS server", Security::StartTls, "IP:127.0.0.1", MailTls::Tls, true, "SSL"},
    };
    // Stderr is captured for the whole loop so that, at the end, nothing the client or its library
    // logged may contain the password.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpServer::Options options = with_login(c.server);
        options.certificate_names = c.certificate_names;
        const SmtpServer peer(options);
        MailServer settings = settings_for(peer, c.client);
        // With ca_file empty, the client has nothing to trust the peer's self-signed certificate
        // with, which is why that case fails with "self-signed certificate".
        if (!c.trust_certificate) settings.ca_file.clear();

        CurlMailConnection connection;
        const bool connected = connection.connect_mail_server(settings, {});
        EXPECT_EQ(connected, c.failure == nullptr) << connection.last_error();
        if (connected) {
            EXPECT_TRUE(connection.send_mail(kSubject, kPrompt, kRecipient, kSender, {})) << connection.last_error();
            ASSERT_EQ(peer.mails().size(), 1U);
            EXPECT_EQ(test::parse_mail_with_python(peer.mails()[0].data)["body"], kPrompt);
        } else {
            // Every failing case must give a reason that contains the fragment but never the
            // password.
            EXPECT_NE(connection.last_error().find(c.failure), std::string::npos) << connection.last_error();
            EXPECT_EQ(connection.last_error().find(kPassword), std::string::npos);
            EXPECT_TRUE(peer.mails().empty());
            // Only a Plain peer carries the whole conversation unencrypted, so only there does a
            // failed STARTTLS demand leave something to check for a leaked login.
            if (c.server == Security::Plain) expect_no_login_on(peer);
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr().find(kPassword), std::string::npos);
}

TEST(MailSecurity, CertificatesFileIsTakenOnlyAsARegularFileOfBoundedSize)
{
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer is passed and then
    // holds the created folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-certificates-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const SmtpServer peer(with_login());
    const auto path = [&](const char* name) { return (folder / name).string(); };

    // Opening a FIFO for reading blocks until a writer appears, so a client that opened it without
    // checking would hang.
    ASSERT_EQ(::mkfifo(path("fifo.pem").c_str(), 0600), 0);
    std::filesystem::create_directory(path("folder.pem"));
    std::ofstream(path("empty.pem")).close();
    std::filesystem::copy_file(peer.certificate_file(), path("too-large.pem"));
    // The file is padded with zero bytes to one byte over kMaxCertificatesFileBytes, the smallest
    // size that must be refused.
    std::filesystem::resize_file(path("too-large.pem"), kMaxCertificatesFileBytes + 1);
    std::filesystem::create_symlink(peer.certificate_file(), path("link.pem"));

    struct Case {
        const char* file;
        const char* failure;  // part of the reason given; nullptr: connects
    };
    const Case cases[] = {
        {"fifo.pem", "FIFO"},         {"folder.pem", "folder"},  {"empty.pem", "empty"},
        {"too-large.pem", "larger"},  {"missing.pem", "does not exist"},
        {"link.pem", nullptr},  // a link to the certificate is as good as the certificate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MailServer settings = settings_for(peer);
        settings.ca_file = path(c.file);
        // The count before the attempt lets a refusal be shown to happen before any connection
        // reaches the peer.
        const int connections = peer.connection_count();
        CurlMailConnection connection;
        // Connecting runs on its own thread so that a client blocked on the FIFO can be detected
        // and released instead of hanging the whole test.
        auto connected = std::async(std::launch::async, [&] { return connection.connect_mail_server(settings, {}); });
        if (connected.wait_for(seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "connecting hangs on the file";
            // Lets each hung open of the FIFO return, so that the test fails rather than hangs.
            while (connected.wait_for(milliseconds(100)) != std::future_status::ready)
                ::close(::open(settings.ca_file.c_str(), O_WRONLY | O_NONBLOCK));
        }
        // get() also waits out the release loop above, so the result is always ready here.
        EXPECT_EQ(connected.get(), c.failure == nullptr) << connection.last_error();
        if (c.failure) {
            EXPECT_NE(connection.last_error().find(c.failure), std::string::npos) << connection.last_error();
            // A refused certificates file must stop the attempt before it dials, so the peer's
            // count stays unchanged.
            EXPECT_EQ(peer.connection_count(), connections) << "refused before connecting";
        }
    }
    // The folder holds a FIFO, a directory and a symlink, so remove_all is used; the symlink is
    // removed, not the certificate it points to.
    std::filesystem::remove_all(folder);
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
    // With no user there is no AUTH; the peer then refuses MAIL with 530, so the failure only
    // shows when sending.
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
        // A refused login has to come back as the server's answer within 5 s, not as a timeout
        // running out.
        EXPECT_LT(Clock::now() - started, seconds(5)) << "a refusal is answered, not waited out";
        const std::string connect_error = connection.last_error();
        EXPECT_FALSE(connection.send_mail(kSubject, kPrompt, kRecipient, kSender, {}));
        EXPECT_TRUE(peer.mails().empty());
        // For rows that fail to connect, the reason is in the connect error; for the row with no
        // user, it is in the error left by send_mail.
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
    // These rows must be refused by the client before anything reaches the server, as opposed to
    // the 550 that the server itself returns.
    const char* unwritable = "cannot be written";
    // Two rows try to slip a CRLF and a further command or header through an address; the check at
    // the end shows "other@" never reached the server.
    const Case cases[] = {
        {"recipient refused by the server", "nobody@[127.0.0.1]", kSender, "RCPT failed: 550"},
        {"a second command hidden in the recipient", kRecipient + ">\r\nRCPT TO:<other@[127.0.0.1]", kSender,
         unwritable},
        {"a header hidden in the sender", kRecipient, kSender + "\r\nBcc: other@[127.0.0.1]", unwritable},
        {"recipient with a display name", "Makers <" + kRecipient + ">", kSender, unwritable},
        {"empty recipient", "", kSender, unwritable},
    };
    SmtpServer::Options options = with_login();
    // Only this address is refused at RCPT, which gives the first row its 550.
    options.refused_recipients = {"nobody@[127.0.0.1]"};
    const SmtpServer peer(options);
    // All rows share one peer, so every attempt adds a connection and the final checks cover every
    // transcript.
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

    // A connection that never connected must refuse to send without dialling anything.
    CurlMailConnection never_connected;
    EXPECT_FALSE(never_connected.send_mail(kSubject, kPrompt, kRecipient, kSender, {}));
    EXPECT_EQ(peer.connection_count(), 0);

    {
        CurlMailConnection connection;
        ASSERT_TRUE(connection.connect_mail_server(settings_for(peer), {}));
        ASSERT_TRUE(connection.send_mail(kSubject, kPrompt, kRecipient, kSender, {}));
        // A connection carries one mail: the second send fails even before close, and again after
        // it.
        EXPECT_FALSE(connection.send_mail(kSubject, kPrompt, kRecipient, kSender, {})) << "already used";
        connection.close({});
        EXPECT_FALSE(connection.send_mail(kSubject, kPrompt, kRecipient, kSender, {})) << "closed";
    }
    EXPECT_EQ(peer.mails().size(), 1U);
    EXPECT_EQ(peer.connection_count(), 1);

    // Closed unused, it takes leave all the same; abandoned, it is dropped
    // without a word, so that destroying a connection never waits.
    struct Case {
        const char* what;
        bool closed;
    };
    // Each row is copied by value; the abandoned row shows destruction without close(), which must
    // drop the connection without sending QUIT.
    for (const Case c : {Case{"closed unused", true}, Case{"abandoned", false}}) {
        SCOPED_TRACE(c.what);
        const int number = peer.connection_count() + 1;
        {
            // Built through the client factory, so the interface's destructor is what ends the
            // abandoned connection when the scope ends.
            const std::unique_ptr<MailConnection> unused = CurlMailClient().new_connection();
            ASSERT_TRUE(unused->connect_mail_server(settings_for(peer), {}));
            if (c.closed) unused->close({});
        }
        ASSERT_EQ(peer.connection_count(), number);
        EXPECT_TRUE(peer.all_connections_closed());
        // QUIT has to appear exactly when close() was called, and MAIL FROM never, since nothing
        // was sent.
        EXPECT_EQ(peer.transcript(number).find("QUIT") != std::string::npos, c.closed);
        EXPECT_EQ(peer.transcript(number).find("MAIL FROM"), std::string::npos);
    }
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
    // A nullopt row means the host or port must be refused, not escaped. Bare IPv6 gets brackets
    // added ("::1" gives "[::1]"), while ports 0 and 65536, URL delimiters, CR LF, spaces, percent
    // signs, zone ids, IPv4 in brackets and non-ASCII names are all refused.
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
        {std::string("::1\0.kelvaro.invalid", 20), 25, MailTls::StartTls, std::nullopt},
        {std::string("[::1\0]", 6), 25, MailTls::StartTls, std::nullopt},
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
    // The users carry CR LF, an embedded NUL (hence the length 9), a tab and DEL; any of them must
    // stop the connection before it dials.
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
    // None of the eight attempts may reach the peer.
    EXPECT_EQ(peer.connection_count(), 0);
}

TEST(MailWaits, UnreachableServerFailsFast)
{
    CurlMailConnection connection;
    const auto started = Clock::now();
    // Nothing listens on closed_port(), so the refusal comes back at once and does not wait out
    // the 10 s connect bound.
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
    // 20 s leaves room above the default 10 s connect bound.
    EXPECT_LT(Clock::now() - started, seconds(20)) << "bounded by the 10 s connect timeout";
    EXPECT_EQ(connection.last_error().find(kPassword), std::string::npos);
}

// Room for a loaded machine between a bound and the moment it shows; every
// bound a test gives lies further than this below ten times itself, so that a
// bound ten times too large cannot pass.
constexpr milliseconds kSlack{2500};

TEST(MailWaits, EachBoundEndsWhatOutlastsIt)
{
    struct Case {
        const char* what;
        bool silent;  // a server that accepts and never greets; otherwise smtp_server.py
        milliseconds reply_delay;
        const char* stall;
        // MailBounds holds connect, reply and whole, in that order.
        MailBounds bounds;
        milliseconds bound;        // the bound that ends it
        bool counted_from_sending;  // rather than from the start of connecting
    };
    const Case cases[] = {
        {"no greeting: the connect bound", true, {}, "", {milliseconds(500), seconds(10), seconds(20)},
         milliseconds(500), false},
        {"no reply to the data: the reply bound", false, {}, "data", {seconds(20), seconds(1), seconds(20)},
         seconds(1), true},
        // Every step in time, but all of them together (about 3.2 s) too slow;
        // on a slow machine the bound may end it while it logs in.
        {"every reply late: the whole bound", false, milliseconds(400), "",
         {seconds(20), seconds(10), milliseconds(2400)}, milliseconds(2400), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<test::SilentServer> silent;
        std::optional<SmtpServer> peer;
        int port = 0;
        if (c.silent) {
            port = silent.emplace().port();
        } else {
            SmtpServer::Options options = with_login(SmtpServer::Security::Plain);
            options.reply_delay = c.reply_delay;
            options.stall = c.stall;
            port = peer.emplace(options).port();
        }
        // Bounds given to the constructor replace the defaults checked at the end of this test.
        CurlMailConnection connection(c.bounds);
        auto started = Clock::now();
        const bool connected = connection.connect_mail_server(plain_settings(port), {});
        // For the reply bound, only the wait after connecting counts, so the clock restarts once
        // the connection stands.
        if (c.counted_from_sending) {
            ASSERT_TRUE(connected) << connection.last_error();
            started = Clock::now();
        }
        // The && skips send_mail when connecting already failed, so each row takes a single
        // failing path.
        EXPECT_FALSE(connected && connection.send_mail(kSubject, kPrompt, kRecipient, kSender, {}));
        const auto took = Clock::now() - started;
        // 50 ms below the bound is allowed, so that a bound ending much too early still fails.
        EXPECT_GE(took, c.bound - milliseconds(50)) << connection.last_error();
        EXPECT_LT(took, c.bound + kSlack) << connection.last_error();
        EXPECT_NE(connection.last_error(), "");
    }
    // The program's own bounds, as its README gives them.
    EXPECT_EQ(MailBounds{}.connect, seconds(10));
    EXPECT_EQ(MailBounds{}.reply, seconds(10));
    EXPECT_EQ(MailBounds{}.whole, seconds(30));
}

TEST(MailWaits, AnswerComesWithTheReplyToTheDataAndLeaveTakingEndsWithinTheWholeBound)
{
    SmtpServer::Options options = with_login();
    // The peer accepts the mail but never answers QUIT.
    options.stall = "quit";
    const SmtpServer peer(options);
    // A reply bound far beyond the whole bound: only the latter may end the wait for the reply to QUIT.
    const MailBounds bounds{seconds(10), seconds(20), seconds(4)};
    CurlMailConnection connection(bounds);
    const auto started = Clock::now();
    ASSERT_TRUE(connection.connect_mail_server(settings_for(peer), {})) << connection.last_error();
    ASSERT_TRUE(connection.send_mail(kSubject, kPrompt, kRecipient, kSender, {})) << connection.last_error();
    EXPECT_EQ(peer.mails().size(), 1U);
    // send_mail returns once DATA is answered, before QUIT is sent, so the caller does not wait on
    // the leave-taking.
    EXPECT_EQ(peer.transcript(1).find("QUIT"), std::string::npos) << "the answer waited for the leave-taking";

    connection.close({});
    // close() has to give up on the silent QUIT within the 4 s whole bound, counted from the start
    // of connecting, even though the reply bound is 20 s.
    EXPECT_LT(Clock::now() - started, bounds.whole + kSlack);
    EXPECT_NE(peer.transcript(1).find("QUIT"), std::string::npos);
    EXPECT_TRUE(peer.all_connections_closed());
}

// Requests a stop a little later, from a thread of its own, as the program's
// shutdown would; tells how long the stopped operation went on afterwards.
class LateStop {
public:
    // thread_ is declared last, so source_ and requested_ exist before the thread starts.
    LateStop()
        : thread_([this] {
              std::this_thread::sleep_for(milliseconds(300));
              // The stop time is written before the stop is requested and read only after join(),
              // so the reader never sees it unset.
              requested_ = Clock::now();
              source_.request_stop();
          })
    {
    }
    std::stop_token token() const { return source_.get_token(); }
    // Must be called exactly once before destruction, since it joins the thread and a joinable
    // std::thread terminates the program when destroyed.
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
        // A stop during connecting gives exactly "stopped" as the error.
        EXPECT_EQ(connection.last_error(), "stopped");
    }
    struct Case {
        const char* stall;
        bool sent;  // the server accepted the mail, and the stop comes while taking leave of it
    };
    // With "data" the stop cuts send_mail short and nothing is sent; with "quit" sending succeeds
    // and the stop cuts short close() waiting on the unanswered QUIT.
    for (const Case c : {Case{"data", false}, Case{"quit", true}}) {
        SCOPED_TRACE(std::string("no reply to ") + c.stall);
        SmtpServer::Options options = with_login();
        options.stall = c.stall;
        const SmtpServer peer(options);
        CurlMailConnection connection;
        ASSERT_TRUE(connection.connect_mail_server(settings_for(peer), {})) << connection.last_error();
        std::optional<LateStop> stop;
        // The 300 ms delay runs from emplace(), so for "data" the stop falls inside send_mail, and
        // for "quit" it is created only after send_mail returns.
        if (!c.sent) stop.emplace();
        // A default stop_token can never be stopped, so sending in the "quit" row runs unhindered.
        EXPECT_EQ(connection.send_mail(kSubject, kPrompt, kRecipient, kSender, stop ? stop->token() : std::stop_token{}),
                  c.sent)
            << connection.last_error();
        if (!stop) stop.emplace();
        connection.close(stop->token());
        EXPECT_LT(stop->ended_after_request(), seconds(1));
        EXPECT_TRUE(peer.all_connections_closed());
    }
    {
        SCOPED_TRACE("stopped before it began");
        const SmtpServer peer(with_login());
        std::stop_source stop;
        // A stop requested before connect_mail_server() must keep it from opening any connection.
        stop.request_stop();
        CurlMailConnection connection;
        EXPECT_FALSE(connection.connect_mail_server(settings_for(peer), stop.get_token()));
        EXPECT_EQ(peer.connection_count(), 0);
    }
}

}  // namespace
}  // namespace kelvaro::ui
