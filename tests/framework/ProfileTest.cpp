#include "framework/Profile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using rvk::framework::Profile;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/rvk-profile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Read(const std::string& name) const {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteRaw(const std::string& name, const std::string& text) const {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }

    std::string dir;
};

TEST_F(ProfileTest, SectionsAndKeysMatchWithoutRegardToCaseAndKeepTheirFirstSpelling) {
    {
        Profile p("RVK", dir);
        p.WriteProfileString("REF", "CDGain", "1.000");
        p.WriteProfileString("ref", "CDgain", "2.500"); // the same value under another spelling
        p.WriteProfileInt("Options", "RVKPort", 3);
        EXPECT_EQ(p.GetProfileString("Ref", "cdgain"), "2.500");
        EXPECT_EQ(p.GetProfileInt("OPTIONS", "rvkport", 1), 3);
        ASSERT_TRUE(p.Flush());
    }
    std::string text = Read("RVK.ini");
    EXPECT_EQ(text, "[REF]\nCDGain=2.500\n\n[Options]\nRVKPort=3\n");
    Profile again("RVK", dir);
    EXPECT_EQ(again.GetProfileString("REF", "CDGAIN"), "2.500");
}

TEST_F(ProfileTest, ValuesSurviveASaveExactly) {
    const std::string tricky[] = {"",
                                  " two blanks ",
                                  "line one\r\nline two",
                                  "back\\slash",
                                  "\"quoted\"",
                                  "semi;colon # hash = equals",
                                  "tab\there",
                                  std::string("nul\0byte", 8),
                                  "\"",
                                  "trailing\\"};
    std::vector<std::uint8_t> bytes(44);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37);
    {
        Profile p("RVK", dir);
        for (size_t i = 0; i < std::size(tricky); ++i)
            p.WriteProfileString("USER", "VALUE" + std::to_string(i), tricky[i]);
        p.WriteProfileInt("OPTIONS", "Neg", -7);
        p.WriteProfileInt("OPTIONS", "Big", 2147483647);
        p.WriteProfileBinary("SETTINGS", "Window Placement", bytes);
        ASSERT_TRUE(p.Flush());
    }
    Profile p("RVK", dir);
    for (size_t i = 0; i < std::size(tricky); ++i)
        EXPECT_EQ(p.GetProfileString("USER", "VALUE" + std::to_string(i), "missing"), tricky[i])
            << i;
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Neg", 0), -7);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Big", 0), 2147483647);
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(p.GetProfileBinary("settings", "window placement", back));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(p.GetProfileString("USER", "nothing", "dflt"), "dflt");
}

TEST_F(ProfileTest, TheFileIsTheUsersOnlyAndCreatedWithItsFolder) {
    std::string nested = dir + "/a/Varnet Systems";
    {
        Profile p("RVK2", nested);
        p.WriteProfileInt("OPTIONS", "CDSpeed", 2);
        ASSERT_TRUE(p.Flush());
    }
    struct stat st {};
    ASSERT_EQ(stat((nested + "/RVK2.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(nested), fs::directory_iterator()), 1);
}

TEST_F(ProfileTest, AFailedSaveIsReportedOnceAndLeavesTheOldProfileWhole) {
    {
        Profile p("RVK", dir);
        p.WriteProfileString("USER", "LABEL0", "old");
        ASSERT_TRUE(p.Flush());
    }
    const std::string before = Read("RVK.ini");

    Profile p("RVK", dir);
    std::vector<std::string> reports;
    p.SetErrorReporter([&](const std::string& m) { reports.push_back(m); });
    for (int i = 0; i < 200; ++i)
        p.WriteProfileString("USER", "VALUE" + std::to_string(i), std::string(50, 'x'));

    // Files larger than 64 bytes cannot be written while the limit holds.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = p.Flush();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("RVK.ini"), std::string::npos);
    EXPECT_EQ(p.LastError(), reports[0]);
    EXPECT_EQ(Read("RVK.ini"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Once the disk takes it again, the changes are still there to save.
    EXPECT_TRUE(p.Flush());
    Profile again("RVK", dir);
    EXPECT_EQ(again.GetProfileString("USER", "VALUE199"), std::string(50, 'x'));
}

TEST_F(ProfileTest, ADamagedOrHandEditedFileGivesDefaultsForWhatCannotBeRead) {
    std::string garbage = "\xEF\xBB\xBFstray=1\n[OPTIONS\nlost=1\n[OPTIONS]\r\n"
                          "  CDSpeed =  2  \r\n; comment\n# comment\nno equals sign\n=novalue\n"
                          "Text=12abc\nHuge=99999999999\nDword=4294967295\nMinus=-3\nPlus=+4\n"
                          "Empty=\nCDSpeed=3\n[SETTINGS]\nWindow Placement=hex:abc\nOther=zz\n";
    garbage += std::string("\0\xff\xfe[\x01]\n", 7);
    WriteRaw("RVK.ini", garbage);
    Profile p("RVK", dir);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "CDSpeed", 0), 3); // the later line wins
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "lost", 9), 9);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "stray", 9), 9);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Text", 5), 5);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Huge", 5), 5);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Dword", 5), -1); // a double word's bit pattern
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Minus", 5), -3);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Plus", 5), 4);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Empty", 5), 5);
    EXPECT_EQ(p.GetProfileString("OPTIONS", "Empty", "d"), "");
    std::vector<std::uint8_t> bytes{1};
    EXPECT_FALSE(p.GetProfileBinary("SETTINGS", "Window Placement", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(p.GetProfileBinary("SETTINGS", "Other", bytes));
}

TEST_F(ProfileTest, TheDefaultFolderFollowsTheEnvironment) {
    const char* savedDir = std::getenv("RVK_PROFILE_DIR");
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    std::string keepDir = savedDir ? savedDir : "", keepXdg = savedXdg ? savedXdg : "";

    unsetenv("RVK_PROFILE_DIR");
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    EXPECT_EQ(Profile::DefaultFolder(), dir + "/Varnet Systems");
    EXPECT_EQ(Profile("RVK2").FilePath(), dir + "/Varnet Systems/RVK2.ini");
    setenv("RVK_PROFILE_DIR", "/somewhere/else", 1);
    EXPECT_EQ(Profile::DefaultFolder(), "/somewhere/else");

    if (savedDir)
        setenv("RVK_PROFILE_DIR", keepDir.c_str(), 1);
    else
        unsetenv("RVK_PROFILE_DIR");
    if (savedXdg)
        setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
