/*
 * Exercises claims on a class name from two sides: several SingleInstance objects inside this
 * process, and a child process that holds a claim until it is told to end. The tests claim inside
 * temporary folders, so they never meet a real running program. Beside the returned result they
 * look at the file system and try to connect to the socket, because a socket file can outlive the
 * process that listened on it. The child reports its result before the parent goes on, which fixes
 * the order of the competing claims.
 */
#include "framework/SingleInstance.h"

#include "ChildProcess.h"
#include "TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using rvk::framework::SingleInstance;
using rvk::test::ChildProcess;
using rvk::test::TempFolder;
using Result = SingleInstance::ClaimResult;

namespace {

// Connecting to a stream socket succeeds only while something listens on it, so a file left behind
// by a dead process gives false, just as a missing file does.
bool CanConnect(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    // The copy writes no terminator. The path is shorter than the array, so a zero byte from the
    // initialization still follows it.
    path.copy(address.sun_path, path.size());
    bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return ok;
}

// A second program holding the class: claims it in a child process, reports the result and then
// waits until told to exit or is killed.
class OtherProcess {
public:
    // Blocks until the child has sent its result, so the claim is settled once the object exists.
    // The child then sits in its second call, Receive, and keeps the claim.
    OtherProcess(const std::string& className, const std::string& folder)
        : m_child([&](ChildProcess& self) {
              SingleInstance instance(className, folder);
              self.Send(static_cast<int32_t>(instance.Claim()));
              self.Receive();
              // Ends without releasing: the claim must go with the process.
              return 0;
          }) {
        const int32_t result = m_child.Receive();
        // A negative value is no result at all and leaves the initial Failed in place, so a child
        // that broke down cannot pass for a holder.
        if (result >= 0) m_result = static_cast<Result>(result);
    }

    Result ClaimResult() const { return m_result; }

    // Takes 0 or SIGKILL. A killed child gets no chance to run cleanup; otherwise the value sent
    // wakes its Receive and the child returns normally, and Wait lets that exit finish before the
    // caller claims the name again.
    void End(int how) {
        if (how == SIGKILL)
            m_child.Kill();
        else if (m_child.Send(0))
            m_child.Wait();
    }

private:
    ChildProcess m_child;
    Result m_result = Result::Failed;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    TempFolder m_tmp;
    // Must stay declared after m_tmp, whose path it reads during initialization. Nothing in the
    // fixture creates this subfolder, so that is left to the claim.
    std::string m_folder = m_tmp.Path() + "/rvk";
};

TEST_F(SingleInstanceTest, HeldByAnotherProcessUntilItEndsHoweverItEnds) {
    // Both rounds use the same names and folder, so the second one also needs the claims of the
    // first to end with their objects.
    for (int how : {0, SIGKILL}) {
        SCOPED_TRACE(how == SIGKILL ? "killed" : "exited");
        OtherProcess other("RVKMainFrame", m_folder);
        ASSERT_EQ(other.ClaimResult(), Result::Claimed);
        // The same object is refused here and succeeds after the holder's end, so a refusal must
        // leave nothing behind that blocks a later attempt.
        SingleInstance second("RVKMainFrame", m_folder);
        EXPECT_EQ(second.Claim(), Result::AlreadyRunning);
        EXPECT_FALSE(second.IsClaimed());
        EXPECT_EQ(second.ListenSocket(), -1);
        // The other class is free meanwhile.
        SingleInstance partner("RVK2MainFrame", m_folder);
        EXPECT_EQ(partner.Claim(), Result::Claimed);

        other.End(how);
        // The dead holder's socket file is still there; the new holder replaces it.
        ASSERT_EQ(second.Claim(), Result::Claimed);
        EXPECT_GE(second.ListenSocket(), 0);
        EXPECT_TRUE(CanConnect(second.SocketPath()));
    }
}

TEST_F(SingleInstanceTest, SecondClaimInTheSameProcessFailsUntilReleased) {
    SingleInstance first("RVK2MainFrame", m_folder);
    SingleInstance second("RVK2MainFrame", m_folder);
    ASSERT_EQ(first.Claim(), Result::Claimed);
    // Claiming again through the holder is harmless, while another object in the same process is
    // refused. A lock owned by the process as a whole, such as a POSIX record lock, would let that
    // second object through.
    EXPECT_EQ(first.Claim(), Result::Claimed);
    EXPECT_EQ(second.Claim(), Result::AlreadyRunning);
    EXPECT_TRUE(CanConnect(first.SocketPath()));

    first.Release();
    EXPECT_FALSE(CanConnect(first.SocketPath()));
    struct stat st {};
    EXPECT_NE(stat(first.SocketPath().c_str(), &st), 0);
    EXPECT_EQ(second.Claim(), Result::Claimed);
}

TEST_F(SingleInstanceTest, LivesInAFolderOnlyItsUserCanOpen) {
    SingleInstance instance("RVKMainFrame", m_folder);
    ASSERT_EQ(instance.Claim(), Result::Claimed);
    struct stat st {};
    ASSERT_EQ(stat(m_folder.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(instance.SocketPath(), m_folder + "/RVKMainFrame.sock");
    ASSERT_EQ(stat(instance.SocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    // Without a folder argument the path comes from this variable plus "/rvk". Only the path is
    // asked for and nothing is claimed. The variable belongs to the whole process, hence the
    // removal afterwards.
    setenv("XDG_RUNTIME_DIR", m_tmp.Path().c_str(), 1);
    EXPECT_EQ(SingleInstance("RVK2MainFrame").SocketPath(),
              m_tmp.Path() + "/rvk/RVK2MainFrame.sock");
    unsetenv("XDG_RUNTIME_DIR");
}

// A folder another user could reach is refused rather than used: a stranger could otherwise
// hold the name first or talk to the socket.
TEST_F(SingleInstanceTest, RefusesAFolderOthersCouldReach) {
    enum class Fault { GroupOpen, WorldWritable, SymbolicLink, OtherOwner };
    for (Fault fault :
         {Fault::GroupOpen, Fault::WorldWritable, Fault::SymbolicLink, Fault::OtherOwner}) {
        SCOPED_TRACE(static_cast<int>(fault));
        TempFolder tmp;
        std::string folder = tmp.Path() + "/rvk";
        switch (fault) {
        case Fault::GroupOpen:
            ASSERT_EQ(mkdir(folder.c_str(), 0750), 0);
            break;
        case Fault::WorldWritable:
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            // The mode given to mkdir is reduced by the umask, 0777 becoming 0755 under 022, so
            // chmod sets the write bits explicitly.
            ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
            break;
        case Fault::SymbolicLink:
            ASSERT_EQ(mkdir((tmp.Path() + "/real").c_str(), 0700), 0);
            // The link leads to a private folder of the same user, which leaves the link itself as
            // the only ground for refusal.
            ASSERT_EQ(symlink((tmp.Path() + "/real").c_str(), folder.c_str()), 0);
            break;
        case Fault::OtherOwner:
            // Giving a folder to another owner needs privileges, so without root this case is
            // passed over; continue goes on with the loop, not the switch.
            if (geteuid() != 0) continue;
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
            break;
        }
        SingleInstance instance("RVKMainFrame", folder);
        EXPECT_EQ(instance.Claim(), Result::Failed);
        EXPECT_FALSE(instance.IsClaimed());
        struct stat st {};
        EXPECT_NE(lstat((folder + "/RVKMainFrame.lock").c_str(), &st), 0);
        // Matters for the symbolic link, where a lock file could have been created in the folder
        // behind it. In the other cases that folder does not exist.
        EXPECT_NE(lstat((tmp.Path() + "/real/RVKMainFrame.lock").c_str(), &st), 0);
    }
}

} // namespace
