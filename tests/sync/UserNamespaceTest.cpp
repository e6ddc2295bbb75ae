/*
 * Checks how OpenUserDirectory vets the folder that holds the named objects, using real folders on
 * disk. One test lets it create the folder and reads back the permission bits, another hands it
 * folders with one fault each and expects both it and the objects' Create to refuse. The last asks
 * for the default path with XDG_RUNTIME_DIR set and then unset, so it changes the process
 * environment and has to put it back.
 */
#include "sync/UserNamespace.h"

#include "TempFolder.h"
#include "sync/NamedMutex.h"
#include "sync/NamedSharedMemory.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace rvk::sync;
using rvk::test::TempFolder;

namespace {

TEST(UserNamespace, MissingFolderIsCreatedPrivate) {
    TempFolder tmp;
    std::string path = tmp.Path() + "/rvk";
    int fd = OpenUserDirectory(path);
    ASSERT_GE(fd, 0);
    close(fd);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    NamedSharedMemory m;
    ASSERT_TRUE(m.Create("dllmemfilemap", 80, "RVK", path));
    ASSERT_EQ(stat((path + "/dllmemfilemap.shm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Any folder another user could enter, plant in or redirect is refused, and so is every named
// object in it.
TEST(UserNamespace, RefusesFoldersOthersCouldReachOrRedirect) {
    enum class Fault { GroupReadable, WorldWritable, SymbolicLink, NotAFolder, OtherOwner };
    for (Fault fault : {Fault::GroupReadable, Fault::WorldWritable, Fault::SymbolicLink,
                        Fault::NotAFolder, Fault::OtherOwner}) {
        SCOPED_TRACE(static_cast<int>(fault));
        // A new folder for each fault, so the path made for one case is gone before the next makes
        // its own.
        TempFolder tmp;
        std::string path = tmp.Path() + "/rvk";
        std::string good = tmp.Path() + "/good";
        ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
        switch (fault) {
        case Fault::GroupReadable:
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
            // The umask can clear bits from mkdir's mode but not from chmod's, so the group bits
            // are certain to be set.
            ASSERT_EQ(chmod(path.c_str(), 0750), 0);
            break;
        case Fault::WorldWritable:
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
            ASSERT_EQ(chmod(path.c_str(), 0777), 0);
            break;
        case Fault::SymbolicLink:
            // The target is itself a private 0700 folder, which leaves the link as the only reason
            // to refuse.
            ASSERT_EQ(symlink(good.c_str(), path.c_str()), 0);
            break;
        case Fault::NotAFolder: {
            FILE* f = fopen(path.c_str(), "w");
            ASSERT_TRUE(f);
            fclose(f);
            break;
        }
        case Fault::OtherOwner:
            // GTEST_SKIP leaves the whole test, so this case stands last in the list, after the
            // others have run.
            if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
            ASSERT_EQ(chown(path.c_str(), 12345, 12345), 0);
            break;
        }
        std::string why;
        EXPECT_EQ(OpenUserDirectory(path, &why), -1);
        EXPECT_NE(why.find(path), std::string::npos) << why; // the folder is named
        NamedSharedMemory m;
        EXPECT_FALSE(m.Create("dllmemfilemap", 80, "RVK", path));
        NamedMutex mutex;
        EXPECT_FALSE(mutex.Create("LoaderMutex", path));
    }
}

TEST(UserNamespace, DefaultFolderIsPerUser) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the setenv below may invalidate the pointer getenv returned.
    std::string keep = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(DefaultUserDirectory(), "/run/user/4242/rvk");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(DefaultUserDirectory(), "/tmp/rvk-" + std::to_string(getuid()));
    if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

} // namespace
