// The shell's open command over the single-instance socket: its grammar, the bounds of what
// the receiver takes, the answer, and its run held back while a pumped wait is open.
#include "framework/ShellOpenCommand.h"
#include "TempFolder.h"
#include "framework/MessagePump.h"
#include "framework/SingleInstance.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace rvk::framework;

TEST(ShellOpenCommand, Grammar) {
    const struct {
        std::string command;
        std::optional<std::string> path;
    } cases[] = {
        {"[open(\"/data/t1.rvk\")]", "/data/t1.rvk"},
        {"[open(\"/data/t1.rvk\"", "/data/t1.rvk"}, // the name ends at its closing quote
        {"[open(\"\")]", ""},
        {"[OPEN(\"/data/t1.rvk\")]", std::nullopt},
        {"[open(/data/t1.rvk)]", std::nullopt},
        {"[open(\"/data/t1.rvk", std::nullopt},
        {" [open(\"/x\")]", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseOpenCommand(c.command), c.path) << c.command;

    EXPECT_EQ(FormatOpenCommand("/data/t 1.rvk"), "[open(\"/data/t 1.rvk\")]");
    for (const std::string refused :
         {"/data/\"t1.rvk", "/data/t1\n.rvk", "/data/t1\x7f.rvk", "data/t1.rvk", ""})
        EXPECT_FALSE(FormatOpenCommand(refused).has_value()) << refused;
    EXPECT_FALSE(FormatOpenCommand("/" + std::string(kMaxShellCommand, 'a')).has_value());
}

namespace {

class ShellOpenServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(instance.Claim(), SingleInstance::ClaimResult::Claimed);
        server = std::make_unique<ShellCommandServer>(
            instance.ListenSocket(), [this](const std::string& c) { run.push_back(c); });
    }

    // Sends from another thread while this one serves the socket in a pumped wait.
    bool Send(const std::string& command) {
        std::atomic<bool> done{false}, answered{false};
        std::thread sender([&] {
            answered = SendShellCommand(instance.SocketPath(), command, 5000);
            done = true;
        });
        for (int i = 0; i < 300 && !done; ++i)
            WaitAndPumpMessages(10);
        sender.join();
        return answered;
    }

    rvk::test::TempFolder folder{"rvk-shellopen"};
    SingleInstance instance{"RVKTestFrame", folder.Path()};
    std::vector<std::string> run;
    std::unique_ptr<ShellCommandServer> server;
};

} // namespace

TEST_F(ShellOpenServerTest, TakesOneCommandAnswersAndRunsItOnceNoWaitIsOpen) {
    EXPECT_TRUE(Send("[open(\"/data/t1.rvk\")]"));
    // Taken during the pumped wait, not run inside it.
    EXPECT_EQ(server->Waiting(), 1u);
    EXPECT_TRUE(run.empty());
    for (int i = 0; i < 50 && run.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(run, std::vector<std::string>{"[open(\"/data/t1.rvk\")]"});
}

TEST_F(ShellOpenServerTest, OtherCommandsAndOversizedOnesGetNoAnswer) {
    EXPECT_FALSE(Send("[OPEN(\"/data/t1.rvk\")]"));
    EXPECT_FALSE(Send("[open(\"/" + std::string(kMaxShellCommand, 'a') + "\")]"));
    EXPECT_EQ(server->Waiting(), 0u);
    // Nobody listening: no answer either.
    const std::string path = instance.SocketPath();
    instance.Release();
    EXPECT_FALSE(SendShellCommand(path, "[open(\"/x\")]", 100));
}
