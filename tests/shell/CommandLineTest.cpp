/*
 * Feeds argument lists to the framework's parser with a CRVKCommandLine as receiver and checks the
 * fields it leaves behind. Switches may start with a slash or a dash and must match as whole
 * tokens, while plain parameters compete for the file name. The file and the print switch together
 * decide the shell command.
 */
#include "CRVKCommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// The list holds only the arguments, without the program's name, which would otherwise be taken as
// the file.
CRVKCommandLine Parse(const std::vector<std::string>& arguments) {
    CRVKCommandLine line;
    rvk::framework::ParseCommandLine(arguments, line);
    return line;
}
} // namespace

TEST(CommandLine, SwitchesAreWholeTokensInAnyLetterCase) {
    // "-32" must set Px32Mode as one token, and "/2" on its own sets SecondDrive.
    CRVKCommandLine a = Parse({"/w", "-32", "/F", "-c", "/l", "-v", "/j", "/a", "/2", "/r", "/s"});
    EXPECT_TRUE(a.WideFrame);
    EXPECT_TRUE(a.Px32Mode);
    EXPECT_TRUE(a.NoAutoloader);
    EXPECT_EQ(a.CalibrationDisc, 1);
    EXPECT_TRUE(a.LotusFormat);
    EXPECT_TRUE(a.SwitchV);
    EXPECT_TRUE(a.SwitchJ);
    EXPECT_TRUE(a.AcceptAnyModule);
    EXPECT_TRUE(a.SecondDrive);
    EXPECT_TRUE(a.SwitchR);
    EXPECT_TRUE(a.SwitchS);
    EXPECT_TRUE(a.m_strFileName.empty());

    // Parts of a token, or a switch without its slash, set nothing.
    CRVKCommandLine b = Parse({"/W2", "/3", "/322", "F", "/FC"});
    EXPECT_FALSE(b.WideFrame);
    EXPECT_FALSE(b.Px32Mode);
    EXPECT_FALSE(b.SecondDrive);
    EXPECT_FALSE(b.NoAutoloader);
    EXPECT_EQ(b.CalibrationDisc, 0);
    EXPECT_EQ(b.m_strFileName, "F"); // the first plain parameter is the file
}

TEST(CommandLine, TheFirstPlainParameterIsTheFileToOpen) {
    // The path's blank survives because each argument is one string, and "other.rvk" does not
    // replace the first file.
    CRVKCommandLine c = Parse({"/2", "/home/op/RVK Data/disc.rvk", "other.rvk"});
    EXPECT_TRUE(c.SecondDrive);
    EXPECT_EQ(c.m_strFileName, "/home/op/RVK Data/disc.rvk");
    EXPECT_EQ(c.m_nShellCommand, rvk::framework::CCommandLineInfo::FileOpen);
    CRVKCommandLine none = Parse({});
    EXPECT_EQ(none.m_nShellCommand, rvk::framework::CCommandLineInfo::FileNew);
    CRVKCommandLine print = Parse({"/p", "disc.rvk"});
    EXPECT_EQ(print.m_nShellCommand, rvk::framework::CCommandLineInfo::FilePrint);
}
