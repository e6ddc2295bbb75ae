// The recent-file list: its order and length, its keys in the profile, and its place on the
// File menu.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/CRecentFileList.h"
#include "framework/Profile.h"

namespace fw = rvk::framework;
using fw::MenuItem;

namespace {

// The id of the placeholder is also that of the first entry. Further entries count up from it, so
// the second one has 57617.
constexpr unsigned kFirst = 57616;

fw::CRecentFileList FourEntries() {
    // The section and the key prefix give the profile keys File1 to File4, and the last argument
    // is the greatest length.
    return fw::CRecentFileList(kFirst, "Recent File List", "File", 4);
}

// The texts of the File popup, "-" for a separator, "(grey)" after a greyed item.
std::vector<std::string> FileMenu(const fw::CMenu& menu) {
    std::vector<std::string> texts;
    // The File popup is the first item of the bar that Menu() builds. The id is part of the text
    // so that one comparison covers order, wording, greying and ids.
    for (const MenuItem& item : menu.GetItem(0)->popup)
        texts.push_back(item.separator ? "-"
                                       : item.text + (item.grayed ? " (grey)" : "") + " " +
                                             std::to_string(item.id));
    return texts;
}

fw::CMenu Menu() {
    // The placeholder stands between two separators with a command on either side, so an update
    // that moves or removes a neighbour changes the compared texts.
    return fw::CMenu(
        {MenuItem::Popup("&File", {MenuItem::Command("&Open...", 1), MenuItem::Separator(),
                                   MenuItem::Command("Recent File", kFirst), MenuItem::Separator(),
                                   MenuItem::Command("E&xit", 2)}),
         MenuItem::Command("E&ject!", 3)});
}

TEST(RecentFileList, NewestFirstOnceEachAndFourAtMost) {
    // The list grows as a; b a; a b; c a b; e c a b; f e c a. Adding a again moves it to the
    // front, the empty path is ignored, and b falls off the end as the fifth.
    fw::CRecentFileList list = FourEntries();
    for (const char* path :
         {"/d/a.rvk", "/d/b.rvk", "/d/a.rvk", "", "/d/c.rvk", "/d/e.rvk", "/d/f.rvk"})
        list.Add(path);
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list[0], "/d/f.rvk");
    EXPECT_EQ(list[1], "/d/e.rvk");
    EXPECT_EQ(list[2], "/d/c.rvk");
    EXPECT_EQ(list[3], "/d/a.rvk");
    list.Remove(1);
    // An index past the end is ignored, so only the removal of entry 1, e.rvk, shows in the count.
    list.Remove(7);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list[1], "/d/c.rvk");
}

TEST(RecentFileList, KeptInTheProfile) {
    char pattern[] = "/tmp/rvk-mru-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    {
        fw::Profile profile("RVK", dir);
        // File2 is left out to make a gap, and File5 lies beyond the four keys the list reads.
        profile.WriteProfileString("Recent File List", "File1", "/d/one.rvk");
        profile.WriteProfileString("Recent File List", "File3", "/d/three.rvk");
        profile.WriteProfileString("Recent File List", "File5", "/d/beyond.rvk");
        ASSERT_TRUE(profile.Flush());
    }
    {
        fw::Profile profile("RVK", dir);
        fw::CRecentFileList list = FourEntries();
        list.ReadList(profile);
        // The gap is closed on reading: File3 becomes entry 1, and File5 is not taken.
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list[0], "/d/one.rvk");
        EXPECT_EQ(list[1], "/d/three.rvk");
        list.Add("/d/new.rvk");
        list.WriteList(profile);
        ASSERT_TRUE(profile.Flush());
    }
    fw::Profile profile("RVK", dir);
    // Writing numbers the entries anew, so /d/three.rvk is still under File3, now as the third of
    // three. The fourth key reads as empty text.
    const std::vector<std::string> keys = {"/d/new.rvk", "/d/one.rvk", "/d/three.rvk", ""};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(profile.GetProfileString("Recent File List", "File" + std::to_string(i + 1)),
                  keys[size_t(i)])
            << i;
    std::filesystem::remove_all(dir);
}

TEST(RecentFileList, ShownOnTheFileMenuInPlaceOfThePlaceholder) {
    struct Case {
        const char* name;
        std::vector<std::string> files; // added oldest first
        std::vector<std::string> entries;
    };
    const std::string longName = "/home/operator/test results/2024/march/line 2/disc0001.rvk";
    // In menu text a single & marks the mnemonic, so one in a file name is doubled. A long path
    // loses its middle folders first; when the name alone is long, as with these 44 characters,
    // the folders go altogether and the name stays whole.
    const Case cases[] = {
        {"empty: the placeholder, greyed", {}, {"Recent File (grey) 57616"}},
        {"two", {"/d/a.rvk", "/d/b.rvk"}, {"&1 /d/b.rvk 57616", "&2 /d/a.rvk 57617"}},
        {"an ampersand is no mnemonic", {"/d/R&D.rvk"}, {"&1 /d/R&&D.rvk 57616"}},
        {"long: its middle folders left out",
         {longName},
         {"&1 /home/.../line 2/disc0001.rvk 57616"}},
        {"a long name alone",
         {"/d/" + std::string(40, 'x') + ".rvk"},
         {"&1 " + std::string(40, 'x') + ".rvk 57616"}},
    };
    for (const Case& c : cases) {
        fw::CMenu menu = Menu();
        fw::CRecentFileList list = FourEntries();
        for (const std::string& file : c.files)
            list.Add(file);
        list.UpdateMenu(menu);
        std::vector<std::string> expected = {"&Open... 1", "-"};
        expected.insert(expected.end(), c.entries.begin(), c.entries.end());
        expected.insert(expected.end(), {"-", "E&xit 2"});
        EXPECT_EQ(FileMenu(menu), expected) << c.name;
        // Again with the list emptied: the placeholder comes back where the entries were.
        while (list.GetCount() > 0)
            list.Remove(0);
        // This update works on the menu the first one changed, so it has to find its place where
        // the placeholder may already have been replaced by entries.
        list.UpdateMenu(menu);
        EXPECT_EQ(FileMenu(menu),
                  (std::vector<std::string>{"&Open... 1", "-", "Recent File (grey) 57616", "-",
                                            "E&xit 2"}))
            << c.name;
    }
}

} // namespace
