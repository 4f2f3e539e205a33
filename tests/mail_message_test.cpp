// The feedback mail as composed for sending, read back by Python's standard
// mail parser; and the mail address check the settings rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "quiet_regex.h"
#include "smtp_peer.h"
#include "ui/mail/mail_message.h"

namespace kelvaro::ui {
namespace {

using test::parse_mail_with_python;

const std::string kSubject = "Kelvaro意见建议留言箱";
const std::string kPrompt = "请在此处留下您宝贵的意见：";

// Field order is subject, body, sender, recipient; both addresses use bracketed IPv4 literals,
// which later checks expect to see unchanged in the headers.
MailMessage feedback(std::string body = kPrompt)
{
    return {kSubject, std::move(body), "feedback@[127.0.0.1]", "makers@[127.0.0.1]"};
}

// Splits only on CR LF, so a bare LF stays inside its line. A trailing CR LF adds no empty last
// line: "a\r\nb\r\n" gives {"a", "b"}, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Keeps every header line with its closing CR LF but drops the blank line and the body.
std::string header_block(const std::string& message) { return message.substr(0, message.find("\r\n\r\n") + 2); }

// Gathers 6 bits per digit and emits a byte once 8 or more are pending. Characters outside the
// alphabet, '=' padding included, are skipped. For "TWE=", T=19, W=22 and E=4 give 18 bits and
// emit 0x4D then 0x61, that is "Ma".
std::string decode_base64(const std::string& text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const std::size_t value = digits.find(c);
        if (value == std::string::npos) continue;
        bits = (bits << 6) | static_cast<unsigned>(value);
        if ((count += 6) >= 8) bytes += static_cast<char>((bits >> (count -= 8)) & 0xFF);
    }
    return bytes;
}

// Checks only each lead byte's sequence length and that its continuation bytes are 10xxxxxx. For
// "\xe6\x84", the lead E6 needs three bytes but only two remain, so the result is false. A stray
// continuation byte as lead gives n = 0.
bool is_whole_utf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// One address and whether is_mail_address must accept it.
struct AddressCase {
    const char* address;
    bool valid;
};

TEST(MailAddress, AcceptsPlainAddressesOnly)
{
    // Only bare addresses pass: no display names, quoting, spaces, controls, non-ASCII, leading,
    // trailing or doubled dots, or IPv6 literals. Bracketed domains must be complete IPv4
    // literals.
    const AddressCase cases[] = {
        {"feedback@kelvaro", true},
        {"first.last+tag@mail.kelvaro-tv.cn", true},
        {"a!#$%&'*+-/=?^_`{|}~z@x", true},
        {"makers@[127.0.0.1]", true},
        {"", false},
        {"@kelvaro", false},
        {"feedback@", false},
        {"feedback", false},
        {"feed@back@kelvaro", false},
        {"feed back@kelvaro", false},
        {"feedback@kel varo", false},
        {" feedback@kelvaro", false},
        {"feedback@kelvaro\r\nBcc: x@y", false},
        {"feedback@kelvaro\n", false},
        {"feed\tback@kelvaro", false},
        {"Makers <makers@kelvaro>", false},
        {"<makers@kelvaro>", false},
        {"\"quoted\"@kelvaro", false},
        {"a,b@kelvaro", false},
        {"a;b@kelvaro", false},
        {"a\\b@kelvaro", false},
        {"a(b)@kelvaro", false},
        {".feedback@kelvaro", false},
        {"feedback.@kelvaro", false},
        {"feed..back@kelvaro", false},
        {"feedback@.kelvaro", false},
        {"feedback@kelvaro.", false},
        {"feedback@kel..varo", false},
        {"feedback@-kelvaro", false},
        {"feedback@kelvaro_tv", false},
        {"意见@kelvaro", false},
        {"feedback@[127.0.0]", false},
        {"feedback@[::1]", false},
        {"feedback@127.0.0.1]", false},
    };
    // Streams the address into the failure message, so a failing case names itself.
    for (const AddressCase& c : cases) EXPECT_EQ(is_mail_address(c.address), c.valid) << c.address;
    // The local part may be at most 64 characters.
    EXPECT_TRUE(is_mail_address(std::string(64, 'a') + "@kelvaro"));
    EXPECT_FALSE(is_mail_address(std::string(65, 'a') + "@kelvaro"));
    // The domain label of 70 characters exceeds the per-label limit even though the whole address
    // stays under the total length limit.
    EXPECT_FALSE(is_mail_address("a@" + std::string(50, 'b') + "." + std::string(70, 'c')));  // label over 63
    const std::string label(60, 'b');
    // Four 60-character labels plus three dots make 243 characters.
    const std::string long_domain = label + "." + label + "." + label + "." + label;  // 243 characters
    // 10 + 1 + 243 = 254 characters, exactly the longest address accepted.
    EXPECT_TRUE(is_mail_address(std::string(10, 'a') + "@" + long_domain));   // 254 in all, the most
    EXPECT_FALSE(is_mail_address(std::string(11, 'a') + "@" + long_domain));  // 255
}

// Each case must make composition fail outright rather than escape, fold or re-encode the bad
// value.
TEST(MailMessage, RefusesHeaderValuesThatCannotBeWrittenAsGiven)
{
    struct Case {
        const char* what;
        MailMessage message;
    };
    const Case cases[] = {
        {"subject with CR LF and a header after it", {kSubject + "\r\nBcc: x@kelvaro", "", "a@kelvaro", "b@kelvaro"}},
        {"subject with LF", {"a\nb", "", "a@kelvaro", "b@kelvaro"}},
        {"subject with CR", {"a\rb", "", "a@kelvaro", "b@kelvaro"}},
        {"subject with a tab", {"a\tb", "", "a@kelvaro", "b@kelvaro"}},
        {"subject with NUL", {std::string("a\0b", 3), "", "a@kelvaro", "b@kelvaro"}},
        {"subject with DEL", {"a\x7f", "", "a@kelvaro", "b@kelvaro"}},
        {"subject with a C1 control (NEL)", {"a\xc2\x85", "", "a@kelvaro", "b@kelvaro"}},
        {"subject not UTF-8", {"\xd2\xe2\xbc\xfb", "", "a@kelvaro", "b@kelvaro"}},  // GBK
        {"subject with a cut character", {"\xe6\x84", "", "a@kelvaro", "b@kelvaro"}},
        {"subject with an overlong form", {"\xc0\xaf", "", "a@kelvaro", "b@kelvaro"}},
        {"sender with CR LF", {kSubject, "", "a@kelvaro\r\nBcc: x@kelvaro", "b@kelvaro"}},
        {"recipient with LF", {kSubject, "", "a@kelvaro", "b@kelvaro\nBcc: x@kelvaro"}},
        {"recipient with a display name", {kSubject, "", "a@kelvaro", "Makers <b@kelvaro>"}},
        {"empty sender", {kSubject, "", "", "b@kelvaro"}},
        {"empty recipient", {kSubject, "", "a@kelvaro", ""}},
    };
    // The case description is printed so a failing case can be identified.
    for (const Case& c : cases) EXPECT_EQ(compose_mail_message(c.message), std::nullopt) << c.what;
}

TEST(MailMessage, CarriesTheFeedbackAsAStandardParserReadsIt)
{
    const std::optional<std::string> message = compose_mail_message(feedback());
    ASSERT_TRUE(message);

    // Requires these headers in exactly this order, with the header block ending right after
    // Content-Transfer-Encoding.
    const std::regex header_names(
        "Date: .*\r\nFrom: feedback@\\[127\\.0\\.0\\.1\\]\r\nTo: makers@\\[127\\.0\\.0\\.1\\]\r\nSubject: .*\r\n"
        "Message-ID: .*\r\nMIME-Version: 1\\.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
        "Content-Transfer-Encoding: base64\r\n");
    EXPECT_TRUE(std::regex_match(header_block(*message), header_names)) << header_block(*message);
    // Every LF must follow a CR and every CR must precede an LF, so no bare line ends reach the
    // wire.
    for (std::size_t i = 0; i < message->size(); ++i) {
        if ((*message)[i] == '\n') {
            EXPECT_TRUE(i > 0 && (*message)[i - 1] == '\r') << "bare LF at " << i;
        }
        if ((*message)[i] == '\r') {
            EXPECT_TRUE(i + 1 < message->size() && (*message)[i + 1] == '\n') << "bare CR at " << i;
        }
    }

    // The helper returns named fields from Python's parser; a non-empty "defects" means the parser
    // had to repair something.
    auto mail = parse_mail_with_python(*message);
    EXPECT_EQ(mail["defects"], "") << mail["python_errors"];
    EXPECT_EQ(mail["subject"], kSubject);
    EXPECT_EQ(mail["from"], "feedback@[127.0.0.1]");
    EXPECT_EQ(mail["to"], "makers@[127.0.0.1]");
    EXPECT_EQ(mail["content_type"], "text/plain");
    EXPECT_EQ(mail["charset"], "utf-8");
    EXPECT_EQ(mail["body"], kPrompt);
    // The Message-ID is 32 lowercase hex digits at the sender's domain.
    EXPECT_TRUE(std::regex_match(mail["message_id"], std::regex("<[0-9a-f]{32}@\\[127\\.0\\.0\\.1\\]>")))
        << mail["message_id"];
}

TEST(MailMessage, MessageIdsDifferFromMailToMail)
{
    // With sender a@kelvaro the id's domain is kelvaro, matching the earlier bracketed case where
    // it followed the sender.
    const std::regex id_line("Message-ID: <([0-9a-f]{32})@kelvaro>\r\n");
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        const auto message = compose_mail_message({kSubject, "", "a@kelvaro", "b@kelvaro"});
        ASSERT_TRUE(message);
        std::smatch id;
        ASSERT_TRUE(std::regex_search(*message, id, id_line)) << *message;
        // Each new id is compared with all earlier ones, so all three must differ pairwise.
        for (const std::string& earlier : ids) EXPECT_NE(id[1].str(), earlier);
        ids.push_back(id[1].str());
    }
}

TEST(MailMessage, LongSubjectsAreFoldedIntoEncodedWordsOfWholeCharacters)
{
    std::string chinese;
    for (int i = 0; i < 40; ++i) chinese += kSubject;
    std::string four_byte;
    for (int i = 0; i < 30; ++i) four_byte += "a\xf0\x9f\x93\xba";  // U+1F4FA television
    // Covers empty, one ASCII character, a long CJK run, 500 ASCII bytes and four-byte characters
    // mixed with ASCII.
    const std::string subjects[] = {"", "K", kSubject, chinese, std::string(500, 'K'), four_byte};

    for (const std::string& subject : subjects) {
        const auto message = compose_mail_message({subject, "body", "a@kelvaro", "b@kelvaro"});
        ASSERT_TRUE(message);
        const std::string headers = header_block(*message);
        std::string decoded;
        const std::regex word("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]+)\\?=");
        const std::size_t subject_start = headers.find("Subject:");
        // The subject field runs to the next header, so any folded continuation lines are
        // included.
        const std::size_t subject_end = headers.find("\r\nMessage-ID:");
        const std::string subject_field = headers.substr(subject_start, subject_end - subject_start);
        for (std::sregex_iterator w(subject_field.begin(), subject_field.end(), word), end; w != end; ++w) {
            // An encoded word, delimiters included, stays within 75 characters.
            EXPECT_LE(w->str().size(), 75U) << "an encoded word is at most 75 characters";
            const std::string text = decode_base64((*w)[1].str());
            EXPECT_TRUE(is_whole_utf8(text)) << "a word never splits a character";
            decoded += text;
        }
        // The decoded words must join to the exact subject, so even an ASCII subject such as "K"
        // is written as encoded words.
        EXPECT_EQ(decoded, subject);
        // Every header line, folded pieces included, stays within 78 characters before its CR LF.
        for (const std::string& line : lines_of(headers)) EXPECT_LE(line.size(), 78U) << line;
        EXPECT_EQ(parse_mail_with_python(*message)["subject"], subject);
    }
}

TEST(MailMessage, BodyTravelsAsBase64LinesAndDecodesToTheSameBytes)
{
    std::string every_byte;
    // All 256 byte values, including NUL, CR, LF and bytes that are not valid UTF-8.
    for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
    const std::string bodies[] = {
        "",
        kPrompt,
        ".",
        "first\r\n.\r\nlast",
        "one\r\ntwo\nthree\r\n\r\nfour\n\n",
        std::string(2000, 'x'),
        std::string(57, 'y'),  // exactly one full line of base64
        std::string(58, 'y'),
        every_byte,
    };
    for (const std::string& body : bodies) {
        const auto message = compose_mail_message(feedback(body));
        ASSERT_TRUE(message);
        const std::vector<std::string> lines = lines_of(message->substr(message->find("\r\n\r\n") + 4));
        // All body lines but the last are exactly 76 base64 characters. So 57 bytes fill one line,
        // and 58 bytes add a second line of four characters.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i + 1 < lines.size())
                EXPECT_EQ(lines[i].size(), 76U);
            else
                EXPECT_LE(lines[i].size(), 76U);
        }
        // The message always ends with CR LF, even for an empty body.
        EXPECT_EQ(message->substr(message->size() - 2), "\r\n");
        // The decoded body must match byte for byte, including lone dots and mixed line endings.
        EXPECT_EQ(parse_mail_with_python(*message)["body"], body) << "body of " << body.size() << " bytes";
    }
}

// The zone under test, for one scope; the previous one comes back afterwards.
class LocalZone {
public:
    // Saves any existing TZ, then sets the new one and calls tzset so later local-time conversions
    // use it.
    explicit LocalZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~LocalZone()
    {
        // Restores the saved TZ, or unsets it if there was none, and calls tzset again so later
        // tests see the old zone.
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Stays empty when TZ was unset on entry.
    std::optional<std::string> old_;
};

TEST(MailMessage, DateIsLocalTimeWithItsNumericZone)
{
    struct Case {
        const char* tz;
        const char* zone;
        int offset_seconds;
    };
    // POSIX TZ offsets are inverted: "CST-8" is eight hours east and gives +0800. "NST+3:30" gives
    // -0330, which is -12600 seconds.
    const Case cases[] = {
        {"CST-8", "+0800", 8 * 3600},
        {"UTC0", "+0000", 0},
        {"NST+3:30", "-0330", -(3 * 3600 + 1800)},
    };
    for (const Case& c : cases) {
        const LocalZone zone(c.tz);
        const auto message = compose_mail_message(feedback());
        ASSERT_TRUE(message);
        // A leading '+' is escaped because it would otherwise act as a regex quantifier.
        const std::string zone_pattern = (c.zone[0] == '+' ? "\\" : "") + std::string(c.zone);
        const std::regex date("Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
                              "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                              "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] " +
                              zone_pattern + "\r\n");
        EXPECT_TRUE(std::regex_search(*message, date)) << c.tz << "\n" << header_block(*message);
        auto mail = parse_mail_with_python(*message);
        // Python's parsed offset in seconds must match the zone just set.
        EXPECT_EQ(mail["date_offset"], std::to_string(c.offset_seconds)) << c.tz;
        // The date must be the current time, parsed as at most 60 seconds old.
        EXPECT_LE(std::stoi(mail["date_age"]), 60) << c.tz;
    }
}

}  // namespace
}  // namespace kelvaro::ui
