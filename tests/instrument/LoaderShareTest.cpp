// Two programs on one loader: the child process, started by exec, is the other program.
#include "LoaderFixture.h"

#include "ChildProcess.h"
#include "framework/Timers.h"
#include "serial/Serial.h"
#include "sync/Clock.h"
#include "sync/NamedMutex.h"
#include "sync/NamedSharedMemory.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using rvk::test::ChildProcess;

class LoaderShareTest : public LoaderFixture {
protected:
    // This process is RVK2; the child is RVK unless told otherwise.
    void SetUp() override {
        LoaderFixture::SetUp();
        UseSettings(rvk::LoaderSettings::ForInstance(2));
    }
    // A child that opens the loader as RVK, reports its model, and holds it until told.
    std::unique_ptr<ChildProcess> StartPublisher() {
        return std::make_unique<ChildProcess>(
            RVK_LOADER_SHARE_CHILD,
            std::vector<std::string>{"publisher", dir.Path(), std::to_string(Scale())});
    }
    static double Scale() { return rvk::sync::Clock::Instance().Scale(); }
};

// Taken with pidfd_getfd, and from the first program's socket where that is refused (Yama).
TEST_F(LoaderShareTest, SecondProgramTakesThePortWithoutOpeningOrChangingIt) {
    for (const bool pidfdGetfdRefused : {false, true}) {
        SCOPED_TRACE(pidfdGetfdRefused ? "from the socket" : "by pidfd_getfd");
        peer.SetResponder(Model3Loader(0));
        auto rvk = StartPublisher();
        ASSERT_EQ(rvk->Receive(), static_cast<int32_t>(kLoaderModel3));
        peer.Clear();
        // The device cannot be opened from here: only the takeover can work.
        setenv("RVK_COM2", "/nonexistent/tty", 1);
        if (pidfdGetfdRefused) setenv("RVK_NO_PIDFD_GETFD", "1", 1);
        {
            CLoader loader(2);
            EXPECT_EQ(loader.m_model, kLoaderModel3);
            EXPECT_EQ(boxes.Count(), 0u);
            // Every byte went out at the 9600 baud the first program left on the port.
            EXPECT_EQ(peer.Received(), "VVET");
            EXPECT_EQ(peer.Bauds(), (std::vector<uint32_t>(4, 9600)));
            EXPECT_NE(loader.m_pShare->processId, static_cast<uint32_t>(getpid()));
        }
        unsetenv("RVK_NO_PIDFD_GETFD");
        setenv("RVK_COM2", peer.SlaveName().c_str(), 1);
        rvk->Send(1);
        EXPECT_EQ(rvk->Wait(), 0);
    }
}

// Where only the socket serves, the port is there while the first program has it open.
TEST_F(LoaderShareTest, ClosedPortIsServedNoLonger) {
    peer.SetResponder(Model1Loader());
    auto rvk = StartPublisher();
    ASSERT_EQ(rvk->Receive(), static_cast<int32_t>(kLoaderModel1));
    rvk->Send(2);
    ASSERT_EQ(rvk->Receive(), 1);
    peer.Clear();
    setenv("RVK_NO_PIDFD_GETFD", "1", 1);
    CLoader loader(2);
    unsetenv("RVK_NO_PIDFD_GETFD");
    EXPECT_EQ(loader.m_model, kLoaderNone);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Loader will be Disabled"});
    EXPECT_EQ(peer.Received(), "");
    rvk->Send(1);
    EXPECT_EQ(rvk->Wait(), 0);
}

TEST_F(LoaderShareTest, PublisherGoneWhileThisProgramHoldsTheMappingDisables) {
    peer.SetResponder(Model1Loader());
    auto rvk = StartPublisher();
    ASSERT_EQ(rvk->Receive(), static_cast<int32_t>(kLoaderModel1));
    CLoader loader(2);
    ASSERT_EQ(loader.m_model, kLoaderModel1);
    rvk->Kill();
    peer.Clear();
    EXPECT_FALSE(loader.Init(2));
    EXPECT_EQ(loader.m_model, kLoaderNone);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Loader will be Disabled"});
    EXPECT_EQ(peer.Received(), "");
}

TEST_F(LoaderShareTest, PublicationLeftByCrashedProgramsCountsAsNew) {
    peer.SetResponder(Model1Loader());
    {
        auto rvk = StartPublisher();
        ASSERT_EQ(rvk->Receive(), static_cast<int32_t>(kLoaderModel1));
        rvk->Kill();
    }
    CLoader loader(2);
    EXPECT_EQ(loader.m_model, kLoaderModel1);
    EXPECT_EQ(loader.m_pShare->processId, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(boxes.Count(), 0u);
}

// Live processes that publish what the loader must not take: nothing is sent to their
// descriptor, and the loader is disabled as for an ended publisher.
struct Squatter {
    const char* name;
    const char* program;
    bool publishTerminal;
};
class SquatterTest : public LoaderShareTest, public ::testing::WithParamInterface<Squatter> {};

TEST_P(SquatterTest, IsRefused) {
    const Squatter s = GetParam();
    const std::string slave = peer.SlaveName();
    ChildProcess squatter(
        RVK_LOADER_SHARE_CHILD,
        {"squatter", dir.Path(), s.program, s.publishTerminal ? slave : std::string("/dev/null")});
    ASSERT_EQ(squatter.Receive(), 1);
    peer.SetResponder(Model1Loader());
    CLoader loader(2);
    EXPECT_EQ(loader.m_model, kLoaderNone);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Loader will be Disabled"});
    EXPECT_EQ(peer.Received(), "");
    squatter.Send(1);
    EXPECT_EQ(squatter.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Publications, SquatterTest,
                         ::testing::Values(Squatter{"NotThePartner", "OTHER", true},
                                           Squatter{"ItselfNotThePartner", "RVK2", true},
                                           Squatter{"PartnerPublishingNoTerminal", "RVK", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderShareTest, MutexOfAKilledHolderIsTakenOver) {
    ChildProcess holder(RVK_LOADER_SHARE_CHILD, {"holder", dir.Path()});
    ASSERT_EQ(holder.Receive(), 1);
    holder.Kill();
    peer.SetResponder(Model1Loader());
    CLoader loader(2);
    EXPECT_EQ(loader.m_model, kLoaderModel1);
    // Released again after detection: a cycle can take it at once.
    EXPECT_NE(loader.m_hMutex.Lock(0), rvk::sync::LockResult::Timeout);
    loader.m_hMutex.Unlock();
}

TEST_F(LoaderShareTest, DetectionWaitsForTheOtherProgramsCycle) {
    peer.SetResponder(Model1Loader());
    auto rvk = StartPublisher();
    ASSERT_EQ(rvk->Receive(), static_cast<int32_t>(kLoaderModel1));
    // The other program's cycle: under the mutex until told, its last byte sent before it
    // lets go.
    const std::string slave = peer.SlaveName();
    ChildProcess cycle(RVK_LOADER_SHARE_CHILD,
                       {"cycle", dir.Path(), slave, std::to_string(Scale())});
    ASSERT_EQ(cycle.Receive(), 1);
    peer.Clear();
    std::thread release([&] {
        // Give this program's detection time to reach the mutex; the order holds either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cycle.Send(1);
    });
    CLoader loader(2);
    release.join();
    EXPECT_EQ(cycle.Wait(), 0);
    EXPECT_EQ(loader.m_model, kLoaderModel1);
    EXPECT_EQ(peer.Received(), "ZV");
    rvk->Send(1);
    EXPECT_EQ(rvk->Wait(), 0);
}

// The other program holds "LoaderMutex" and never lets go: detection, the manual reset and
// the shake synchronisation each wait a bounded time with timers and windows served, then
// disable the loader with its message; nothing reaches the line meanwhile.
struct HeldMutexCase {
    const char* name;
    LoaderPeer::Responder loader;
    // Run on a loader found before the mutex was taken; none: the detection itself.
    std::function<void(CLoader&)> operation;
};

TEST_F(LoaderShareTest, MutexNeverReleasedDisablesTheLoaderAfterABoundedWait) {
    const std::vector<HeldMutexCase> cases = {
        {"detection", Model1Loader(), nullptr},
        {"manual reset", Model1Loader(), [](CLoader& l) { l.Reset(); }},
        {"shake synchronisation", Model3Loader(0),
         [](CLoader& l) { EXPECT_NE(l.SyncShakeSetting(), 0); }},
    };
    for (const HeldMutexCase& c : cases) {
        SCOPED_TRACE(c.name);
        rvk::framework::MessageBoxScript script;
        peer.SetResponder(c.loader);
        std::unique_ptr<CLoader> loader;
        if (c.operation) {
            // Found at the loader's own pace: a fast clock would end its replies' waits
            // before a busy machine's peer has answered.
            rvk::sync::Clock::Instance().SetScale(1);
            loader = std::make_unique<CLoader>(2);
            ASSERT_NE(loader->m_model, kLoaderNone);
        }
        // The held mutex's bounded wait passes quickly.
        rvk::sync::Clock::Instance().SetScale(1000);
        ChildProcess holder(RVK_LOADER_SHARE_CHILD, {"holder", dir.Path()});
        ASSERT_EQ(holder.Receive(), 1);
        peer.Clear();
        int ticks = 0;
        const uintptr_t timer = rvk::framework::SetTimer(1000, [&](uint32_t) { ++ticks; });
        const uint64_t start = rvk::sync::NowMs();
        if (c.operation)
            c.operation(*loader);
        else
            loader = std::make_unique<CLoader>(2);
        const uint64_t waited = rvk::sync::NowMs() - start;
        rvk::framework::KillTimer(timer);
        EXPECT_EQ(loader->m_model, kLoaderNone);
        EXPECT_EQ(script.Texts(), std::vector<std::string>{"Loader will be Disabled"});
        // Long enough for a cycle of the other program, and served throughout.
        EXPECT_GE(waited, 60000u);
        EXPECT_GE(ticks, 30);
        EXPECT_EQ(peer.Received(), "");
        holder.Send(1);
        EXPECT_EQ(holder.Wait(), 0);
    }
}

// What stands where the mutex belongs cannot be had: the loader is disabled before anything
// is sent. The program runs as an unprivileged user in a folder of that user (the test lends
// it the folder and the line when it runs as root).
TEST_F(LoaderShareTest, MutexThatCannotBeHadDisablesTheLoader) {
    enum class Plant { Fifo, InvalidHeaderOfALiveHolder };
    const uid_t user = geteuid() == 0 ? 65534 : geteuid();
    for (Plant plant : {Plant::Fifo, Plant::InvalidHeaderOfALiveHolder}) {
        SCOPED_TRACE(static_cast<int>(plant));
        rvk::test::TempFolder own;
        const std::string segment = own.Path() + "/LoaderMutex.mutex.shm";
        int held = -1;
        if (plant == Plant::Fifo) {
            ASSERT_EQ(mkfifo(segment.c_str(), 0600), 0);
        } else {
            held = open(segment.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(held, 0);
            const std::string junk(8192, '\xAB');
            ASSERT_EQ(write(held, junk.data(), junk.size()), ssize_t(junk.size()));
            ASSERT_EQ(flock(held, LOCK_SH), 0); // a live holder
        }
        for (const std::string& path : {own.Path(), segment, peer.SlaveName()})
            ASSERT_EQ(chown(path.c_str(), user, user), 0) << path;
        peer.SetResponder(Model1Loader());
        ChildProcess rvk(RVK_LOADER_SHARE_CHILD, {"detect", own.Path(), std::to_string(user)});
        EXPECT_EQ(rvk.Receive(), static_cast<int32_t>(kLoaderNone));
        EXPECT_EQ(rvk.Receive(), 1) << "the one box is not \"Loader will be Disabled\"";
        EXPECT_EQ(peer.Received(), "");
        rvk.Send(1);
        EXPECT_EQ(rvk.Wait(), 0);
        if (held >= 0) close(held);
    }
}

} // namespace
