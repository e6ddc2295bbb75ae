/*
 * Runs Profile against real files in a temporary folder made for each test and removed after it.
 * Writes change a Profile in memory, Flush carries them to disk, and the result is judged by the
 * raw text of the file or by a second Profile opened on the same folder. Flush is therefore
 * asserted before anything is read back. The later tests put a file, link, pipe or folder in place
 * before the Profile opens, then check what it reads, what it reports and what it leaves on disk.
 */
#include "framework/Profile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using rvk::framework::Profile;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array is needed because mkdtemp replaces the X characters in place with the
        // name it made.
        char tmpl[] = "/tmp/rvk-profile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // remove_all deletes a symbolic link itself and does not follow it, so a link to a device goes
    // without the device being touched.
    void TearDown() override { fs::remove_all(dir); }

    // A file that cannot be opened reads as empty text, so a missing profile shows up as a failed
    // comparison and not as an error here.
    std::string Read(const std::string& name) const {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteRaw(const std::string& name, const std::string& text) const {
        // The unnamed stream closes at the end of this statement, so the whole text is in the file
        // before a test opens a Profile on it. Earlier content is replaced.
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
    // Sections stand in the order of their first write, with a blank line between them and none
    // after the last. The second write to CDgain changed the value under the first spelling and
    // added no second line.
    EXPECT_EQ(text, "[REF]\nCDGain=2.500\n\n[Options]\nRVKPort=3\n");
    Profile again("RVK", dir);
    EXPECT_EQ(again.GetProfileString("REF", "CDGAIN"), "2.500");
}

TEST_F(ProfileTest, ValuesSurviveASaveExactly) {
    // Each text holds something a plain key=value line could lose or misread: blanks at the ends,
    // a line break, quotes, a backslash, a comment sign. The value with the NUL gives its length,
    // 3 + 1 + 4 = 8, because a string built from the bare literal would stop after "nul".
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
    // The product is cut to eight bits: i = 6 gives 222, i = 7 gives 259 - 256 = 3. As 37 is odd,
    // the 44 bytes all differ, so a lost or swapped byte changes the result.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37);
    {
        Profile p("RVK", dir);
        for (size_t i = 0; i < std::size(tricky); ++i)
            p.WriteProfileString("USER", "VALUE" + std::to_string(i), tricky[i]);
        p.WriteProfileInt("OPTIONS", "Neg", -7);
        // This is the largest value a 32-bit int holds, so a reader that overflows or rejects the
        // limit itself is noticed.
        p.WriteProfileInt("OPTIONS", "Big", 2147483647);
        p.WriteProfileBinary("SETTINGS", "Window Placement", bytes);
        ASSERT_TRUE(p.Flush());
    }
    Profile p("RVK", dir);
    // VALUE0 was saved as empty text. The default "missing" tells a stored empty value from a key
    // that was lost.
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
    // Neither of the two folder levels exists yet, so both have to be made on the way to the saved
    // file.
    std::string nested = dir + "/a/Varnet Systems";
    {
        Profile p("RVK2", nested);
        p.WriteProfileInt("OPTIONS", "CDSpeed", 2);
        ASSERT_TRUE(p.Flush());
    }
    struct stat st {};
    ASSERT_EQ(stat((nested + "/RVK2.ini").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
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
    // 200 lines of at least 58 bytes come to more than 11,000 bytes, far beyond the limit set
    // below, so the save cannot fit by chance.
    for (int i = 0; i < 200; ++i)
        p.WriteProfileString("USER", "VALUE" + std::to_string(i), std::string(50, 'x'));

    // Files larger than 64 bytes cannot be written while the limit holds.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write that passes the limit
    // fails with an error that Flush can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, which lets an ordinary user
    // raise the soft one again.
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is lifted, since the limit holds for the
    // whole process and would also cut test output sent to a file.
    bool ok = p.Flush();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // Saving again while it still fails (the program saves at close and again at exit) tells
    // no one anew.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    bool again1 = p.Flush(), again2 = p.Flush();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(again1 || again2);

    EXPECT_FALSE(ok);
    // Three saves failed, yet the reporter was called once.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("RVK.ini"), std::string::npos);
    EXPECT_EQ(p.LastError(), reports[0]);
    // The old file must be unchanged to the byte, and the count below shows that the failed
    // attempts left no partial file beside it.
    EXPECT_EQ(Read("RVK.ini"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Once the disk takes it again, the changes are still there to save.
    EXPECT_TRUE(p.Flush());
    Profile again("RVK", dir);
    // VALUE199 was the last change made before the failures, so finding it shows that the pending
    // changes were kept to their end.
    EXPECT_EQ(again.GetProfileString("USER", "VALUE199"), std::string(50, 'x'));
}

TEST_F(ProfileTest, ADamagedOrHandEditedFileGivesDefaultsForWhatCannotBeRead) {
    // The text opens with a UTF-8 byte order mark and a key that stands before any section. The
    // header after it lacks its closing bracket, so the key "lost" must not count as part of
    // OPTIONS.
    std::string garbage = "\xEF\xBB\xBFstray=1\n[OPTIONS\nlost=1\n[OPTIONS]\r\n"
                          "  CDSpeed =  2  \r\n; comment\n# comment\nno equals sign\n=novalue\n"
                          "Text=12abc\nHuge=99999999999\nDword=4294967295\nMinus=-3\nPlus=+4\n"
                          "Empty=\nCDSpeed=3\n[SETTINGS]\nWindow Placement=hex:abc\nOther=zz\n";
    // The length is given because the text begins with a NUL, which would otherwise end it at
    // once.
    garbage += std::string("\0\xff\xfe[\x01]\n", 7);
    WriteRaw("RVK.ini", garbage);
    Profile p("RVK", dir);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "CDSpeed", 0), 3); // the later line wins
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "lost", 9), 9);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "stray", 9), 9);
    // The whole value has to be a number: "12abc" gives the default 5, not 12.
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Text", 5), 5);
    // 99999999999 does not fit in 32 bits, so the default is returned and not a cut-off value.
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Huge", 5), 5);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Dword", 5), -1); // a double word's bit pattern
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Minus", 5), -3);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Plus", 5), 4);
    // The key exists with an empty value. As a number that is unreadable and gives the default,
    // while as a string it is a value and beats the default "d".
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "Empty", 5), 5);
    EXPECT_EQ(p.GetProfileString("OPTIONS", "Empty", "d"), "");
    // The vector starts with one byte so that the check for empty shows a failed read clearing it.
    // "hex:abc" has three digits, which do not make whole bytes, and "zz" lacks the hex: prefix.
    std::vector<std::uint8_t> bytes{1};
    EXPECT_FALSE(p.GetProfileBinary("SETTINGS", "Window Placement", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(p.GetProfileBinary("SETTINGS", "Other", bytes));
}

TEST_F(ProfileTest, ASaveKeepsWhatAnotherProgramChangedOnDiskMeanwhile) {
    WriteRaw("RVK.ini", "[OPTIONS]\nCDSpeed=4\nPASSWORD=old\nRVKPort=1\n[USER]\nLABEL0=a\n");
    Profile program("RVK", dir); // the one the running program holds
    {
        Profile other("RVK", dir); // the installation command, meanwhile
        other.WriteProfileString("OPTIONS", "PASSWORD", "installed");
        other.WriteProfileString("Recent File List", "File1", "/discs/one.rvk");
        other.WriteProfileInt("OPTIONS", "RVKPort", 3);
        ASSERT_TRUE(other.Flush());
    }
    // The program writes its whole model: unchanged values as it read them, one changed.
    program.WriteProfileString("OPTIONS", "PASSWORD", "old");
    program.WriteProfileInt("OPTIONS", "CDSpeed", 2);
    // Three values meet here: 1 was read at the start, 3 is on disk and 2 is written now. The
    // value differs from the one read, so it goes over the one on disk, in the section and key
    // spelling of the file.
    program.WriteProfileInt("options", "rvkport", 2); // changed here and there: this one wins
    program.WriteProfileString("USER", "LABEL0", "a");
    program.WriteProfileString("USER", "LABEL1", "new");
    ASSERT_TRUE(program.Flush());
    // CDSpeed and RVKPort come from the program, PASSWORD and the last section from the other
    // writer. The order of the file on disk is kept, and LABEL1 joins the end of its section.
    EXPECT_EQ(Read("RVK.ini"), "[OPTIONS]\nCDSpeed=2\nPASSWORD=installed\nRVKPort=2\n\n"
                               "[USER]\nLABEL0=a\nLABEL1=new\n\n"
                               "[Recent File List]\nFile1=/discs/one.rvk\n");
    // The held profile now reads what the file holds, and its next save keeps it.
    EXPECT_EQ(program.GetProfileString("OPTIONS", "PASSWORD"), "installed");
    EXPECT_EQ(program.GetProfileString("Recent File List", "File1"), "/discs/one.rvk");
    program.WriteProfileInt("OPTIONS", "CDSpeed", 3);
    // A second save must compare with the merged state. Were "old" still held as the program's own
    // value, it would now replace "installed".
    ASSERT_TRUE(program.Flush());
    EXPECT_EQ(Profile("RVK", dir).GetProfileString("OPTIONS", "PASSWORD"), "installed");
}

TEST_F(ProfileTest, SixtyThousandKeysLoadAndSaveInTheFilesOrder) {
    // Each key is looked up by hash: a linear scan per key took minutes here.
    std::string text = "[MANY]\n";
    // The keys run downwards, so a save that sorted them would be noticed; Kn holds 59999 - n. A
    // line has at most 1 + 5 + 1 + 5 + 1 = 13 bytes, about 780,000 in all, which stays under the
    // 1048576 bytes a profile may have. A higher count could pass that limit.
    for (int i = 0; i < 60000; ++i)
        text += "K" + std::to_string(59999 - i) + "=" + std::to_string(i) + "\n";
    WriteRaw("RVK.ini", text);
    Profile p("RVK", dir);
    EXPECT_EQ(p.GetProfileInt("many", "k0", -1), 59999);
    EXPECT_EQ(p.GetProfileInt("MANY", "K59999", -1), 0);
    for (int i = 0; i < 60000; i += 997)
        p.WriteProfileInt("MANY", "K" + std::to_string(i), 59999 - i); // the same values
    p.WriteProfileString("OTHER", "Key", "v");
    ASSERT_TRUE(p.Flush());
    EXPECT_EQ(Read("RVK.ini"), text + "\n[OTHER]\nKey=v\n");
}

TEST_F(ProfileTest, AProfileKeptAsALinkStaysALink) {
    fs::create_directory(dir + "/real");
    std::ofstream(dir + "/real/RVK.ini") << "[OPTIONS]\nCDSpeed=1\n";
    // The target is relative and is resolved from the folder of the link, not from the working
    // directory.
    fs::create_symlink("real/RVK.ini", dir + "/RVK.ini");
    Profile p("RVK", dir);
    EXPECT_EQ(p.GetProfileInt("OPTIONS", "CDSpeed", 0), 1);
    p.WriteProfileInt("OPTIONS", "CDSpeed", 5);
    ASSERT_TRUE(p.Flush());
    // This check is fatal because read_symlink throws when the path is no link. A save that
    // renamed a new file over the path would leave a regular file here.
    ASSERT_TRUE(fs::is_symlink(dir + "/RVK.ini"));
    EXPECT_EQ(fs::read_symlink(dir + "/RVK.ini"), "real/RVK.ini");
    EXPECT_EQ(Read("real/RVK.ini"), "[OPTIONS]\nCDSpeed=5\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/real"), fs::directory_iterator()), 1);
}

TEST_F(ProfileTest, AFileThatExistsButCannotBeReadIsNeverSavedOver) {
    // plant puts the obstacle at the profile's path, and cause is the end of the message expected
    // for it.
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* cause;
    };
    const std::string path = dir + "/RVK.ini";
    // An ordinary open of a pipe for reading waits for a writer, and /dev/zero never comes to an
    // end, so these must be refused by their kind before their content is read. The last case is
    // one byte over the limit.
    const Case cases[] = {
        {"folder", [&] { fs::create_directory(path); }, "it is a folder"},
        {"pipe",
         [&] {
             ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
             fs::create_symlink("pipe", path);
         },
         "it is not a regular file"},
        {"device", [&] { fs::create_symlink("/dev/zero", path); }, "it is not a regular file"},
        {"too large",
         [&] { WriteRaw("RVK.ini", std::string(rvk::framework::kMaxProfileBytes + 1, '#')); },
         "it is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        c.plant();
        // symlink_status looks at the link and not its target, so for the pipe and the device it
        // notices a link replaced by a file.
        const auto kind = fs::symlink_status(path).type();
        // The size stays 0 for what is not a regular file, and the check of it further down is
        // then passed over.
        const auto size = fs::is_regular_file(path) ? fs::file_size(path) : 0;
        // Declared outside the block so that the count is read after the Profile is gone, which
        // takes in any report made while it was being destroyed.
        int reports = 0;
        {
            Profile p("RVK", dir);
            p.SetErrorReporter([&](const std::string&) { ++reports; });
            EXPECT_EQ(p.OpenError(),
                      "The settings file " + path + " cannot be read: " + c.cause + ".");
            EXPECT_EQ(p.GetProfileInt("OPTIONS", "CDSpeed", 4), 4);
            p.WriteProfileInt("OPTIONS", "CDSpeed", 2);
            EXPECT_FALSE(p.Flush());
            EXPECT_EQ(p.LastError(), p.OpenError());
        }
        EXPECT_EQ(reports, 0); // the opening said it already
        EXPECT_EQ(fs::symlink_status(path).type(), kind);
        if (size) {
            EXPECT_EQ(fs::file_size(path), size);
        }
        // The pipe case planted two entries, the pipe and the link to it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
                  std::string(c.name) == "pipe" ? 2 : 1);
    }
}

TEST_F(ProfileTest, AFileOfAnotherUserOrWritableByOthersIsSavedAsTheUsersOwn) {
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "another user's" : "mode 0666");
        if (foreign && geteuid() != 0) continue; // only root can plant another user's file
        WriteRaw("RVK.ini", "[OPTIONS]\nCDSpeed=1\n");
        const std::string path = dir + "/RVK.ini";
        // The mode is set by chmod because the umask may take bits away when a file is created.
        // The foreign file gets 0600, so its owner is the only thing wrong with it.
        ASSERT_EQ(chmod(path.c_str(), foreign ? 0600 : 0666), 0);
        if (foreign) {
            // This case runs as root, so 65534 is sure to be an id other than the user's own.
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        Profile p("RVK", dir);
        EXPECT_EQ(p.TrustProblem(),
                  foreign ? "it belongs to another user" : "other users can change it");
        EXPECT_EQ(p.GetProfileInt("OPTIONS", "CDSpeed", 0), 1);
        ASSERT_TRUE(p.Flush()); // nothing changed, but the file is made the user's
        EXPECT_EQ(p.TrustProblem(), "");
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(Read("RVK.ini"), "[OPTIONS]\nCDSpeed=1\n");
    }
}

TEST_F(ProfileTest, TheDefaultFolderFollowsTheEnvironment) {
    const char* savedDir = std::getenv("RVK_PROFILE_DIR");
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    // The values are copied because setenv and unsetenv may invalidate what getenv returned.
    // Further down the old pointers are only compared with null.
    std::string keepDir = savedDir ? savedDir : "", keepXdg = savedXdg ? savedXdg : "";

    unsetenv("RVK_PROFILE_DIR");
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    EXPECT_EQ(Profile::DefaultFolder(), dir + "/Varnet Systems");
    EXPECT_EQ(Profile("RVK2").FilePath(), dir + "/Varnet Systems/RVK2.ini");
    // Both variables are set now. RVK_PROFILE_DIR wins and is taken as it stands, with no folder
    // added below it.
    setenv("RVK_PROFILE_DIR", "/somewhere/else", 1);
    EXPECT_EQ(Profile::DefaultFolder(), "/somewhere/else");

    // A variable that was unset is unset again and not left as empty text, which later code could
    // treat differently.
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
