/*
 * Checks how one process takes over a terminal descriptor that another has published in shared
 * memory. The publisher writes its process id and descriptor number into the mapping; the taker
 * opens that process with OpenPartnerProcess, which checks that it is a live holder registered as
 * the expected program, and then copies the descriptor with DuplicatePeerDescriptor, which accepts
 * only a terminal. The refusal cases are split between these two steps. The last test covers the
 * start time that tells processes apart.
 */
#include "sync/ProcessHandle.h"

#include "ChildProcess.h"
#include "PtyFixture.h"
#include "sync/NamedSharedMemory.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace rvk::sync;
using rvk::test::ChildProcess;

namespace {

constexpr size_t kSize = 80;

// The first 8 bytes as the loader writes them: process id, then its port handle.
void Publish(void* view, uint32_t pid, uint32_t fd) {
    // Both fields are 4 bytes wide in native byte order. Field reads them back by index: 0 is at
    // offset 0, 1 at offset 4.
    std::memcpy(view, &pid, 4);
    std::memcpy(static_cast<char*>(view) + 4, &fd, 4);
}
uint32_t Field(const void* view, int index) {
    uint32_t v;
    std::memcpy(&v, static_cast<const char*>(view) + 4 * index, 4);
    return v;
}

class HandleSharingTest : public rvk::test::PtyFixture {};

TEST_F(HandleSharingTest, PartnerTakesItsOwnDescriptorForThePublishedPort) {
    ChildProcess publisher([&](ChildProcess& self) {
        NamedSharedMemory m;
        if (!m.Create("dllmemfilemap", kSize, "RVK", dir.Path()) || m.AlreadyExisted()) return 1;
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of this process.
        int port = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        if (port < 0) return 2;
        Publish(m.View(), static_cast<uint32_t>(getpid()), static_cast<uint32_t>(port));
        self.Send(1);
        self.Receive();
        return 0;
    });
    // The word comes after Publish, so both fields are filled in before they are read.
    ASSERT_EQ(publisher.Receive(), 1);

    NamedSharedMemory m;
    ASSERT_TRUE(m.Create("dllmemfilemap", kSize, "RVK2", dir.Path()));
    ASSERT_TRUE(m.AlreadyExisted());
    EXPECT_EQ(Field(m.View(), 0), static_cast<uint32_t>(publisher.Pid()));
    ProcessHandle process = OpenPartnerProcess(m, Field(m.View(), 0), "RVK");
    ASSERT_TRUE(process.Valid());
    // The published number means something only in the publisher. The call gives a new descriptor
    // in this process for the same open terminal.
    int port = DuplicatePeerDescriptor(process, Field(m.View(), 1));
    ASSERT_GE(port, 0);
    // The publisher opened its port without O_CLOEXEC, so the flag comes from the taking, not from
    // the original.
    EXPECT_TRUE(fcntl(port, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(fcntl(port, F_GETFL) & O_ACCMODE, O_RDWR);
    ASSERT_EQ(write(port, "V", 1), 1);
    EXPECT_EQ(ReadSome(master), "V");

    // The publisher ends; the port stays open through the duplicate.
    publisher.Send(1);
    EXPECT_EQ(publisher.Wait(), 0);
    // The handle still refers to the ended process and reports it as gone; it doesn't keep it
    // alive.
    EXPECT_FALSE(process.IsAlive());
    ASSERT_EQ(write(port, "0201", 4), 4);
    EXPECT_EQ(ReadSome(master), "0201");
    close(port);
}

// Each publication the taker must refuse; what it names is never touched.
TEST_F(HandleSharingTest, RefusesPublicationsThatAreNotALivePartnersPort) {
    enum class Port { Pty, Pipe, RegularFile, DevNull, NotOpen };
    struct Case {
        const char* what;
        const char* program; // the publisher registers as this; nullptr: never opens the mapping
        Port port;
        // True: the publisher ends before the taker looks, so the mapping still names a process
        // that is gone.
        bool endsFirst;
        // False: OpenPartnerProcess must refuse. True: the process is accepted and the refusal
        // must come from DuplicatePeerDescriptor.
        bool processAccepted;
    };
    const Case cases[] = {
        {"a second copy of the taker's own program", "RVK2", Port::Pty, false, false},
        {"a live process that does not hold the mapping", nullptr, Port::Pty, false, false},
        {"a publisher that has ended", "RVK", Port::Pty, true, false},
        {"a pipe", "RVK", Port::Pipe, false, true},
        {"a regular file", "RVK", Port::RegularFile, false, true},
        {"a character device that is no terminal", "RVK", Port::DevNull, false, true},
        {"a handle that is not open", "RVK", Port::NotOpen, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NamedSharedMemory m;
        // Created before the publisher starts and closed at the end of each round, so every case
        // begins with a mapping of its own.
        ASSERT_TRUE(m.Create("dllmemfilemap", kSize, "RVK2", dir.Path()));
        std::string file = dir.Path() + "/results.txt";
        ChildProcess publisher([&](ChildProcess& self) {
            NamedSharedMemory mine;
            if (c.program && !mine.Create("dllmemfilemap", kSize, c.program, dir.Path())) return 1;
            int fds[2] = {-1, -1};
            int fd = -1;
            switch (c.port) {
            case Port::Pty:
                fd = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
                break;
            case Port::Pipe:
                if (pipe(fds) == 0) fd = fds[1];
                break;
            case Port::RegularFile:
                fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
                break;
            case Port::DevNull:
                fd = open("/dev/null", O_RDWR);
                break;
            case Port::NotOpen:
                // A number far above those in use here, published without opening anything.
                fd = 900;
                break;
            }
            if (fd < 0) return 2;
            // Written through the taker's mapping, which the child also has, because a publisher
            // without a program has no mapping of its own.
            Publish(m.View(), static_cast<uint32_t>(getpid()), static_cast<uint32_t>(fd));
            self.Send(1);
            // Keeps the process and its descriptor alive until the taker has tried.
            if (!c.endsFirst) self.Receive();
            return 0;
        });
        ASSERT_EQ(publisher.Receive(), 1);
        if (c.endsFirst) {
            ASSERT_EQ(publisher.Wait(), 0);
        }

        ProcessHandle process = OpenPartnerProcess(m, Field(m.View(), 0), "RVK");
        EXPECT_EQ(process.Valid(), c.processAccepted);
        if (process.Valid()) {
            EXPECT_EQ(DuplicatePeerDescriptor(process, Field(m.View(), 1)), -1);
        }
        if (c.port == Port::RegularFile) {
            struct stat st {};
            EXPECT_EQ(stat(file.c_str(), &st), 0);
            // The publisher created the file empty, so a size of 0 shows that nothing was written
            // to it.
            EXPECT_EQ(st.st_size, 0);
        }
        if (!c.endsFirst) {
            publisher.Send(1);
            EXPECT_EQ(publisher.Wait(), 0);
        }
    }
}

TEST_F(HandleSharingTest, RefusesItselfAndImpossibleProcessIds) {
    NamedSharedMemory m;
    ASSERT_TRUE(m.Create("dllmemfilemap", kSize, "RVK", dir.Path()));
    // The last value is -1 when taken as a signed process id. The process's own id is refused
    // although it is alive and registered as RVK, since a partner must be another process.
    for (uint32_t pid : {0u, static_cast<uint32_t>(getpid()), 0xFFFFFFFFu}) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(OpenPartnerProcess(m, pid, "RVK").Valid());
    }
    // A default handle refers to no process, so there is nothing to copy from.
    EXPECT_EQ(DuplicatePeerDescriptor(ProcessHandle(), 0), -1);
}

TEST(ProcessStartTime, ReadsTheStartOfLiveProcessesOnly) {
    EXPECT_NE(ProcessStartTime(getpid()), 0u);
    // The start time is fixed for the life of a process, so two readings agree and it can serve as
    // part of its identity.
    EXPECT_EQ(ProcessStartTime(getpid()), ProcessStartTime(getpid()));
    EXPECT_EQ(ProcessStartTime(0), 0u);
    ChildProcess ended([](ChildProcess&) { return 0; });
    ASSERT_EQ(ended.Wait(), 0);
    // Wait has returned, so the process is gone and the result is 0, the value for no such
    // process.
    EXPECT_EQ(ProcessStartTime(ended.Pid()), 0u);
}

} // namespace
