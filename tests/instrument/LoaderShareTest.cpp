// Two programs on one loader: the child process, started by exec, is the other program.
#include "LoaderFixture.h"

#include "ChildProcess.h"
#include "serial/Serial.h"
#include "sync/Clock.h"
#include "sync/NamedMutex.h"
#include "sync/NamedSharedMemory.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using rvk::sync::testing::ChildProcess;

class LoaderShareTest : public LoaderFixture {
protected:
    // This process is RVK2; the child is RVK unless told otherwise.
    void SetUp() override {
        LoaderFixture::SetUp();
        UseSettings(LoaderSettings::ForInstance(2));
    }
    // A child that opens the loader as RVK, reports its model, and holds it until told.
    std::unique_ptr<ChildProcess> StartPublisher() {
        return std::make_unique<ChildProcess>(
            RVK_LOADER_SHARE_CHILD,
            std::vector<std::string>{"publisher", dir.Path(), std::to_string(Scale())});
    }
    static double Scale() { return rvk::sync::Clock::Instance().Scale(); }
};

TEST_F(LoaderShareTest, SecondProgramTakesThePortWithoutOpeningOrChangingIt) {
    peer.SetResponder(Model3Loader(0));
    auto rvk = StartPublisher();
    ASSERT_EQ(rvk->Receive(), static_cast<int32_t>(kLoaderModel3));
    peer.Clear();
    // The device cannot be opened from here: only the takeover can work.
    setenv("RVK_COM2", "/nonexistent/tty", 1);
    CLoader loader(2);
    EXPECT_EQ(loader.m_model, kLoaderModel3);
    EXPECT_EQ(boxes.Count(), 0u);
    // Every byte went out at the 9600 baud the first program left on the port.
    EXPECT_EQ(peer.Received(), "VVET");
    EXPECT_EQ(peer.Bauds(), (std::vector<uint32_t>(4, 9600)));
    EXPECT_NE(loader.m_pShare->processId, static_cast<uint32_t>(getpid()));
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
    ChildProcess squatter(RVK_LOADER_SHARE_CHILD,
                          {"squatter", dir.Path(), s.program,
                           s.publishTerminal ? slave : std::string("/dev/null")});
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

} // namespace
