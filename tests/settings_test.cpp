// Reading kelvaro.ini and streams.tsv.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "catalogue/catalogue.h"
#include "ui/settings/settings.h"

namespace kelvaro::ui {
namespace {

class SettingsFiles : public ::testing::Test {
protected:
    SettingsFiles()
    {
        dir = std::filesystem::temp_directory_path() /
              ("kelvaro-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~SettingsFiles() override { std::filesystem::remove_all(dir); }
    void write(const std::string& name, const std::string& content)
    {
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    Settings load() { return load_settings(dir, diag, catalogue::category_entry_count); }
    std::filesystem::path dir;
    std::ostringstream diag;
};

TEST_F(SettingsFiles, MissingFilesMeanDefaults)
{
    const Settings s = load();
    EXPECT_EQ(s.mail_server_port, 25);
    EXPECT_TRUE(s.stream_overrides.empty());
    EXPECT_EQ(diag.str(), "");
}

TEST_F(SettingsFiles, IniValuesAndBrokenLines)
{
    write("kelvaro.ini",
          "# comment\n[kelvaro]\nchat_account = 10001\nwebsite_url=http://127.0.0.1:8080/\r\n"
          "mail_server_port = 2525\nthis line has no equals sign\nmail_server_port = 99999\ncolour = blue\n");
    const Settings s = load();
    EXPECT_EQ(s.chat_account, "10001");
    EXPECT_EQ(s.website_url, "http://127.0.0.1:8080/");
    EXPECT_EQ(s.mail_server_port, 2525);
    const std::string file = (dir / "kelvaro.ini").string();
    EXPECT_NE(diag.str().find(file + ":6: "), std::string::npos) << diag.str();
    EXPECT_NE(diag.str().find(file + ":7: mail_server_port"), std::string::npos) << diag.str();
    EXPECT_NE(diag.str().find(file + ":8: unknown setting 'colour'"), std::string::npos) << diag.str();
}

TEST_F(SettingsFiles, StreamOverridesTakenByteForByte)
{
    write("streams.tsv",
          "# category\tposition\taddress\n"
          "1\t0\thttp://127.0.0.1:8000/a.ts\n"
          "\n"
          "1\t30\t mms://127.0.0.1/lead\n"
          "8\t25\trtsp://127.0.0.1/尾 \n"
          "28\t110\thttp://127.0.0.1/x\ty\r\n");
    const Settings s = load();
    EXPECT_EQ(diag.str(), "");
    const std::map<std::pair<int, int>, std::string> expected = {
        {{1, 0}, "http://127.0.0.1:8000/a.ts"},
        {{1, 30}, " mms://127.0.0.1/lead"},
        {{8, 25}, "rtsp://127.0.0.1/尾 "},
        {{28, 110}, "http://127.0.0.1/x\ty"},
    };
    EXPECT_EQ(s.stream_overrides, expected);
}

TEST_F(SettingsFiles, MalformedStreamLinesAreReportedAndTheRestIsKept)
{
    write("streams.tsv",
          "1\t0\thttp://127.0.0.1/ok\n"  // 1
          "no tabs at all\n"             // 2
          "29\t0\thttp://127.0.0.1/\n"   // 3
          "1\t31\thttp://127.0.0.1/\n"   // 4
          "1\t-1\thttp://127.0.0.1/\n"   // 5
          "x\t0\thttp://127.0.0.1/\n"    // 6
          "2\t3\t\n"                     // 7
          "2\t4\thttp://127.0.0.1/ok2\n");
    const Settings s = load();
    EXPECT_EQ(s.stream_overrides.size(), 2u);
    EXPECT_EQ(s.stream_overrides.at({2, 4}), "http://127.0.0.1/ok2");
    const std::string file = (dir / "streams.tsv").string();
    for (int line = 2; line <= 7; ++line)
        EXPECT_NE(diag.str().find(file + ":" + std::to_string(line) + ": "), std::string::npos) << line << diag.str();
    EXPECT_EQ(diag.str().find(file + ":1: "), std::string::npos);
    EXPECT_EQ(diag.str().find(file + ":8: "), std::string::npos);
}

TEST_F(SettingsFiles, UnreadableFileIsReported)
{
    std::filesystem::create_directories(dir / "streams.tsv");
    const Settings s = load();
    EXPECT_TRUE(s.stream_overrides.empty());
    EXPECT_NE(diag.str().find((dir / "streams.tsv").string()), std::string::npos);
}

TEST(SettingsFolder, FollowsXdgConfigHome)
{
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string old_xdg = xdg ? xdg : "";
    setenv("XDG_CONFIG_HOME", "/tmp/kelvaro-xdg", 1);
    EXPECT_EQ(settings_folder(), std::filesystem::path("/tmp/kelvaro-xdg/kelvaro"));
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/tmp/kelvaro-home", 1);
    EXPECT_EQ(settings_folder(), std::filesystem::path("/tmp/kelvaro-home/.config/kelvaro"));
    setenv("HOME", home.c_str(), 1);
    if (xdg) setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1);
}

}  // namespace
}  // namespace kelvaro::ui
