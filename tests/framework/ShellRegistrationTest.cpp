/*
 * Registers a file type under a temporary XDG_DATA_HOME and reads back the two files this
 * produces, a MIME package and a desktop entry. The fixture redirects the data folder and swaps
 * the tool runner for one that records command lines, so a test can check which database updates
 * were asked for without running them. The last two tests go further and let the desktop's own
 * tools read the files; they are skipped where those tools are not installed.
 */
#include "framework/ShellRegistration.h"

#include "TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using rvk::framework::ShellFileType;
using rvk::framework::ShellRegistration;
using rvk::test::TempFolder;

namespace {

const ShellFileType kRvkType{".rvk", "RVKData", "RVK Test"};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Paths are taken relative to root and sorted, because the order of a directory walk is
// unspecified and the temporary folder has a new name on each run.
std::vector<std::string> FilesUnder(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.push_back(std::filesystem::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

class ShellRegistrationTest : public ::testing::Test {
protected:
    // The database tools are recorded, not run, unless a test puts the real runner back.
    void SetUp() override {
        setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        // The recorder holds a pointer to this fixture, so it must not outlive the test. The
        // runner it replaces is kept for TearDown.
        m_previous = ShellRegistration::SetToolRunner(
            [this](const std::vector<std::string>& argv) { m_tools.push_back(argv); });
    }
    void TearDown() override {
        // Also undoes the change of a test that installed another runner itself.
        ShellRegistration::SetToolRunner(m_previous);
        unsetenv("XDG_DATA_HOME");
    }

    ShellRegistration::ToolRunner m_previous;
    // One command line for each call, in the order of the calls.
    std::vector<std::vector<std::string>> m_tools;

    TempFolder m_tmp;
    // Built from m_tmp, so it has to be declared after it: members are initialised in the order of
    // declaration. Only the path is formed here, and the folder itself comes with the first
    // registration.
    std::string m_data = m_tmp.Path() + "/data";
};

TEST_F(ShellRegistrationTest, WritesTheMimeTypeAndTheOpenCommandOnly) {
    ASSERT_TRUE(ShellRegistration("RVK", "/opt/rvk/bin/rvk").RegisterShellFileTypes(kRvkType));

    // The comparison is with the full list, so an extra file of any kind fails the test.
    EXPECT_EQ(FilesUnder(m_data), (std::vector<std::string>{"applications/rvkdata.desktop",
                                                            "mime/packages/rvkdata.xml"}));
    EXPECT_EQ(ShellRegistration::MimeTypePath(kRvkType), m_data + "/mime/packages/rvkdata.xml");
    EXPECT_EQ(ReadFile(m_data + "/mime/packages/rvkdata.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"application/x-rvkdata\">\n"
              "    <comment>RVK Test</comment>\n"
              "    <glob pattern=\"*.rvk\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
    std::string entry = ReadFile(m_data + "/applications/rvkdata.desktop");
    EXPECT_EQ(entry, "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=RVK\n"
                     "Comment=RVK Test\n"
                     "Exec=\"/opt/rvk/bin/rvk\" %f\n"
                     "MimeType=application/x-rvkdata;\n"
                     "NoDisplay=true\n"
                     "Terminal=false\n");
    // No print command, in neither of the forms a desktop offers one.
    EXPECT_EQ(entry.find("Actions"), std::string::npos);
    // Leaving out the first letter finds both "Print" and "print".
    EXPECT_EQ(entry.find("rint"), std::string::npos);
}

// Written at every start: an unchanged registration leaves the files alone, and the program that
// started last owns the open command.
TEST_F(ShellRegistrationTest, RepeatedStartsAreIdempotentAndTheLastProgramOwnsTheOpenCommand) {
    ShellRegistration rvk("RVK", "/opt/rvk/bin/rvk");
    ASSERT_TRUE(rvk.RegisterShellFileTypes(kRvkType));
    std::string entryPath = ShellRegistration::DesktopEntryPath(kRvkType);
    std::string first = ReadFile(entryPath);
    struct stat before {};
    ASSERT_EQ(stat(entryPath.c_str(), &before), 0);

    ASSERT_TRUE(rvk.RegisterShellFileTypes(kRvkType));
    struct stat after {};
    ASSERT_EQ(stat(entryPath.c_str(), &after), 0);
    // A file written anew and renamed into place would have another inode number, so the same
    // number shows that the entry was not replaced, even by equal text.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFile(entryPath), first);
    EXPECT_EQ(after.st_mode & 0777, 0644u);

    // The type is the same and so is the path of the entry, which is why the second program's text
    // takes the place of the first.
    ASSERT_TRUE(ShellRegistration("RVK2", "/opt/rvk/bin/rvk2").RegisterShellFileTypes(kRvkType));
    std::string second = ReadFile(entryPath);
    EXPECT_NE(second.find("Name=RVK2\n"), std::string::npos);
    EXPECT_NE(second.find("Exec=\"/opt/rvk/bin/rvk2\" %f\n"), std::string::npos);
    // Replaced whole: no temporary files left beside it.
    EXPECT_EQ(FilesUnder(m_data).size(), 2u);
}

// The program path becomes exactly one argument whatever it holds; paths that cannot be written
// into a desktop entry safely are refused and nothing is written.
TEST_F(ShellRegistrationTest, ProgramPathIsQuotedAsOneArgument) {
    struct Case {
        std::string path;
        std::string exec; // empty: refused
    };
    // Two layers of escaping apply. Inside the quoted argument a backslash goes before each quote,
    // backtick, dollar sign and backslash; then the desktop entry's string rules double every
    // backslash. So a"b becomes a\"b and then a\\"b, and a single backslash ends up as four. A
    // percent sign is doubled because it starts a field code. A line break would begin a new key
    // in the entry, so such a path is refused, as are relative and empty ones.
    const Case cases[] = {
        {"/home/op/my programs/rvk", "Exec=\"/home/op/my programs/rvk\" %f\n"},
        {"/opt/100%/rvk", "Exec=\"/opt/100%%/rvk\" %f\n"},
        {"/opt/a\"b/rvk", "Exec=\"/opt/a\\\\\"b/rvk\" %f\n"},
        {"/opt/$HOME`id`/rvk", "Exec=\"/opt/\\\\$HOME\\\\`id\\\\`/rvk\" %f\n"},
        {"/opt/a\\b/rvk", "Exec=\"/opt/a\\\\\\\\b/rvk\" %f\n"},
        {"/opt/rvk\nExec=/bin/evil", ""},
        {"rvk", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Clearing the folder keeps an earlier case's entry from being read as this one's, and
        // lets the check below show that a refusal does not even create the folder.
        std::filesystem::remove_all(m_data);
        bool ok = ShellRegistration("RVK", c.path).RegisterShellFileTypes(kRvkType);
        if (c.exec.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(std::filesystem::exists(m_data));
            continue;
        }
        ASSERT_TRUE(ok);
        std::string entry = ReadFile(ShellRegistration::DesktopEntryPath(kRvkType));
        EXPECT_NE(entry.find(c.exec), std::string::npos) << entry;
    }
}

TEST_F(ShellRegistrationTest, DataFolderFallsBackToHomeWhenUnsetOrRelative) {
    std::string home = m_tmp.Path() + "/home";
    const char* oldHome = std::getenv("HOME");
    // Copied because the setenv below may invalidate the pointer getenv returned.
    std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    // The cast gives all three elements the type const char*; with a bare nullptr the list would
    // have no common type to deduce.
    for (const char* value : {static_cast<const char*>(nullptr), "relative/data", ""}) {
        SCOPED_TRACE(value ? value : "(unset)");
        if (value)
            setenv("XDG_DATA_HOME", value, 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(ShellRegistration::DataHome(), home + "/.local/share");
    }
    // The loop ended with XDG_DATA_HOME set to empty text, so this registration really writes
    // below HOME.
    ASSERT_TRUE(ShellRegistration("RVK", "/opt/rvk/bin/rvk").RegisterShellFileTypes(kRvkType));
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/mime/packages/rvkdata.xml"));
    // TearDown deals with XDG_DATA_HOME only, so HOME has to be put back here.
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}

// A changed file is followed by its database's update, an unchanged one by none.
TEST_F(ShellRegistrationTest, ChangedFilesUpdateTheirDesktopDatabases) {
    ShellRegistration rvk("RVK", "/opt/rvk/bin/rvk");
    ASSERT_TRUE(rvk.RegisterShellFileTypes(kRvkType));
    using Argv = std::vector<std::string>;
    // Each tool is given the top folder of its database, mime and not mime/packages, and the MIME
    // types are updated before the programs that refer to them.
    EXPECT_EQ(m_tools, (std::vector<Argv>{{"update-mime-database", m_data + "/mime"},
                                          {"update-desktop-database", m_data + "/applications"}}));
    m_tools.clear();
    ASSERT_TRUE(rvk.RegisterShellFileTypes(kRvkType));
    EXPECT_TRUE(m_tools.empty());
    ASSERT_TRUE(ShellRegistration("RVK2", "/opt/rvk/bin/rvk2").RegisterShellFileTypes(kRvkType));
    // Another program changes the Name and Exec lines of the desktop entry. The MIME package
    // describes only the type and stays the same, so its database needs no update.
    EXPECT_EQ(m_tools, (std::vector<Argv>{{"update-desktop-database", m_data + "/applications"}}));
}

// The desktop finds the handler from the updated databases: the file's type, its program,
// and an entry the desktop's validator accepts.
TEST_F(ShellRegistrationTest, TheDesktopFindsTheHandler) {
    for (const char* tool : {"gio", "desktop-file-validate", "update-desktop-database"})
        if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << tool << " is not installed";
    // A null runner stands for the real one, so the registration below updates the databases
    // itself.
    ShellRegistration::SetToolRunner(nullptr);
    // The desktop lists a handler only when its program exists.
    const std::string program = m_tmp.Path() + "/rvk";
    std::ofstream(program) << "#!/bin/sh\n";
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    ASSERT_TRUE(ShellRegistration("RVK", program).RegisterShellFileTypes(kRvkType));
    const std::string file = m_tmp.Path() + "/t1.rvk";
    std::ofstream(file) << "test";
    // Returns what the command printed, errors included, so that a failing tool's message is part
    // of the compared text. A command that cannot be started gives empty text.
    const auto run = [](const std::string& command) {
        std::string out;
        if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
            char buffer[512];
            while (size_t n = fread(buffer, 1, sizeof buffer, p))
                out.append(buffer, n);
            pclose(p);
        }
        return out;
    };
    // The system data folder is fixed here, while XDG_DATA_HOME is inherited from this process,
    // where SetUp pointed it at the test's folder.
    const std::string env = "XDG_DATA_DIRS=/usr/share ";
    EXPECT_NE(run(env + "gio info -a standard::content-type '" + file + "'")
                  .find("application/x-rvkdata"),
              std::string::npos);
    EXPECT_NE(run(env + "gio mime application/x-rvkdata").find("rvkdata.desktop"),
              std::string::npos);
    // The validator prints nothing about an entry it accepts, so any output at all is a failure.
    EXPECT_EQ(run("desktop-file-validate '" + ShellRegistration::DesktopEntryPath(kRvkType) + "'"),
              "");
}

// The desktop's own MIME tool reads what we wrote: the extension maps to the type.
TEST_F(ShellRegistrationTest, MimeDatabaseToolAcceptsTheType) {
    if (std::system("command -v update-mime-database >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "update-mime-database (shared-mime-info) is not installed";
    ASSERT_TRUE(ShellRegistration("RVK", "/opt/rvk/bin/rvk").RegisterShellFileTypes(kRvkType));
    // The registration above only recorded its tool calls, so the database has to be built here
    // before globs2 exists.
    std::string command = "update-mime-database '" + m_data + "/mime' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string globs = ReadFile(m_data + "/mime/globs2");
    // Lines in globs2 begin with a weight, as in weight:type:pattern. The search starts at the
    // first colon and so does not depend on the weight.
    EXPECT_NE(globs.find(":application/x-rvkdata:*.rvk"), std::string::npos) << globs;
}

} // namespace
