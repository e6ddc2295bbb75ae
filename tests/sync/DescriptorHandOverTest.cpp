// The port handed over on the owner's socket, with pidfd_getfd refused as Yama refuses it
// (RVK_NO_PIDFD_GETFD). The other processes are started by exec: this one runs the owner's
// thread.
#include "sync/DescriptorHandOver.h"

#include "ChildProcess.h"
#include "PtyFixture.h"
#include "sync/NamedSharedMemory.h"
#include "sync/ProcessHandle.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace rvk::sync;
using rvk::test::ChildProcess;

namespace {

constexpr char kName[] = "dllmemfilemap";
constexpr size_t kSize = 80;

uint32_t Field(const NamedSharedMemory& m, int index) {
    uint32_t v;
    std::memcpy(&v, static_cast<const char*>(m.View()) + 4 * index, 4);
    return v;
}

// pidfd_getfd refused in this process while it lives.
struct PidfdGetfdRefused {
    PidfdGetfdRefused() { setenv("RVK_NO_PIDFD_GETFD", "1", 1); }
    ~PidfdGetfdRefused() { unsetenv("RVK_NO_PIDFD_GETFD"); }
};

class DescriptorHandOverTest : public rvk::test::PtyFixture {
protected:
    void TearDown() override {
        for (auto& child : children) {
            child->Send(1);
            child->Wait();
        }
        PtyFixture::TearDown();
    }
    // A child of HandOverChild's roles, once it is ready.
    ChildProcess& Start(const std::vector<std::string>& args) {
        children.push_back(std::make_unique<ChildProcess>(RVK_HAND_OVER_CHILD, args));
        EXPECT_EQ(children.back()->Receive(), 1) << args[0];
        return *children.back();
    }
    std::string Socket() const { return dir.File(HandOverSocketName(kName)); }

    std::vector<std::unique_ptr<ChildProcess>> children;
};

TEST_F(DescriptorHandOverTest, PartnerTakesThePortFromTheOwnersSocket) {
    ChildProcess& owner = Start({"owner", dir.Path(), "RVK", "RVK2", slaveName});
    PidfdGetfdRefused refused;
    NamedSharedMemory m;
    ASSERT_TRUE(m.Create(kName, kSize, "RVK2", dir.Path()));
    ASSERT_EQ(Field(m, 0), static_cast<uint32_t>(owner.Pid()));
    ProcessHandle process = OpenPartnerProcess(m, Field(m, 0), "RVK");
    ASSERT_TRUE(process.Valid());
    EXPECT_EQ(DuplicatePeerDescriptor(process, Field(m, 1)), -1);
    EXPECT_EQ(errno, EPERM);

    // Only this user can reach the socket.
    struct stat st {};
    ASSERT_EQ(lstat(Socket().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());

    const int port = TakePeerDescriptor(process, Field(m, 1), kName, dir.Path());
    ASSERT_GE(port, 0) << std::strerror(errno);
    EXPECT_TRUE(fcntl(port, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(fcntl(port, F_GETFL) & O_ACCMODE, O_RDWR);
    ASSERT_EQ(write(port, "V", 1), 1);
    EXPECT_EQ(ReadSome(master), "V");

    // The owner closes its port: the socket goes with it, the taken port stays open.
    owner.Send(2);
    ASSERT_EQ(owner.Receive(), 1);
    EXPECT_NE(lstat(Socket().c_str(), &st), 0);
    EXPECT_EQ(TakePeerDescriptor(process, Field(m, 1), kName, dir.Path()), -1);
    EXPECT_EQ(errno, ENOENT);
    ASSERT_EQ(write(port, "0201", 4), 4);
    EXPECT_EQ(ReadSome(master), "0201");
    close(port);
}

// This process owns the port; its thread serves the callers while the test waits on them.
TEST_F(DescriptorHandOverTest, OwnerHandsThePortToItsPartnerOnly) {
    struct Caller {
        const char* what;
        const char* program; // "-": does not hold the mapping
        bool served;
    };
    const Caller callers[] = {
        {"the partner", "RVK2", true},
        {"another program", "OTHER", false},
        {"a second copy of the owner's program", "RVK", false},
        {"a process that does not hold the mapping", "-", false},
        {"the partner again", "RVK2", true},
    };
    NamedSharedMemory m;
    ASSERT_TRUE(m.Create(kName, kSize, "RVK", dir.Path()));
    const int port = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(port, 0);
    const uint32_t share[2] = {static_cast<uint32_t>(getpid()), static_cast<uint32_t>(port)};
    std::memcpy(m.View(), share, sizeof share);
    DescriptorHandOver handOver;
    ASSERT_TRUE(handOver.Start(m, kName, "RVK2", port, dir.Path()));
    // The port number it was given may go: it serves a copy of its own.
    close(port);
    for (const Caller& c : callers) {
        SCOPED_TRACE(c.what);
        ChildProcess taker(RVK_HAND_OVER_CHILD,
                           {"taker", dir.Path(), c.program, "RVK", std::to_string(getpid())});
        const int32_t result = taker.Receive();
        if (c.served) {
            EXPECT_EQ(result, 0) << std::strerror(result);
            EXPECT_EQ(ReadSome(master), "T");
        } else {
            EXPECT_EQ(result, ECONNREFUSED);
            EXPECT_EQ(ReadSome(master, 200), "");
        }
        taker.Send(1);
        EXPECT_EQ(taker.Wait(), 0);
    }
    handOver.Stop();
    struct stat st {};
    EXPECT_NE(lstat(Socket().c_str(), &st), 0);
    EXPECT_FALSE(handOver.Running());
}

// Each owner the taker must refuse: within the bound, nothing kept, and the owner left as it was.
TEST_F(DescriptorHandOverTest, TakerRefusesAnythingButThePublishedOwnersTerminal) {
    struct Owner {
        const char* what;
        // Starts the processes; gives the process id the taker takes from.
        std::function<pid_t()> start;
        int error;
        bool needsRoot;
    };
    const Owner owners[] = {
        {"an owner that serves no terminal",
         [&] {
             return Start({"owner", dir.Path(), "RVK", "RVK2", "/dev/null"}).Pid();
         },
         ENOTTY, false},
        {"a socket served by another process than the published owner",
         [&] {
             const pid_t published = Start({"holder", dir.Path(), "RVK"}).Pid();
             Start({"owner", dir.Path(), "RVK", "RVK2", slaveName});
             return published;
         },
         EACCES, false},
        {"an owner that never answers",
         [&] {
             return Start({"silent", dir.Path(), "RVK"}).Pid();
         },
         ETIMEDOUT, false},
        {"an owner that does not listen",
         [&] {
             return Start({"holder", dir.Path(), "RVK"}).Pid();
         },
         ENOENT, false},
        {"a socket listening as another user",
         [&] {
             return Start({"otheruser", dir.Path(), "RVK", slaveName,
                           std::to_string(rvk::test::kUnprivileged)})
                 .Pid();
         },
         EACCES, true},
    };
    PidfdGetfdRefused refused;
    for (const Owner& o : owners) {
        SCOPED_TRACE(o.what);
        if (o.needsRoot && !rvk::test::RunningAsRoot()) continue;
        NamedSharedMemory m;
        ASSERT_TRUE(m.Create(kName, kSize, "RVK2", dir.Path()));
        const pid_t pid = o.start();
        ProcessHandle process = OpenPartnerProcess(m, static_cast<uint32_t>(pid), "RVK");
        ASSERT_TRUE(process.Valid());
        EXPECT_EQ(TakePeerDescriptor(process, Field(m, 1), kName, dir.Path()), -1);
        EXPECT_EQ(errno, o.error);
        EXPECT_EQ(ReadSome(master, 200), "");
        // Still there: the wait ended by itself.
        EXPECT_TRUE(process.IsAlive());
        for (auto& child : children) {
            child->Send(1);
            EXPECT_EQ(child->Wait(), 0);
        }
        children.clear();
    }
}

} // namespace
