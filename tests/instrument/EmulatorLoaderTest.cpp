// The autoloader class against the emulator's loaders: which model hangs on the port, and a
// load, unload and reject cycle that moves a disc between the bins and the analyzer's tray.
#include "Benches.h"
#include "CLoader.h"
#include "CRVKDevice.h"
#include "CScsiDevice.h"
#include "CScsiDeviceList.h"
#include "EmulatorProcess.h"
#include "aspi/ManagerLibrary.h"
#include "framework/MessageBoxScript.h"
#include "serial/Serial.h"
#include "sync/Clock.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace benches = rvk::test::benches;

namespace {

std::string Bench(const std::string& loaderLine) {
    return benches::kAdapter + benches::Analyzer("0:0", "letter=D") + loaderLine + "\n";
}

class EmulatorLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("RVK_TIME_SCALE", "10", 1);
        rvk::sync::Clock::Instance().SetScale(10);
        char folder[] = "/tmp/rvk-loader-share-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        chmod(folder, 0700);
        m_share = folder;
        rvk::LoaderSettings settings = rvk::LoaderSettings::ForInstance(1);
        settings.shareDirectory = m_share;
        settings.shake = [] { return 0u; };
        settings.automationOff = [this] { automationOff = true; };
        settings.analyzerDrive = [this] { return analyzer.get(); };
        CLoader::SetSettings(settings);
    }
    void TearDown() override {
        analyzer.reset();
        rvk::serial::ClosePort(m_analyzerPort);
        emulator.reset();
        CScsiDevice::SetCdromLetters(nullptr, nullptr);
        unsetenv("RVK_TIME_SCALE");
        rvk::sync::Clock::Instance().SetScale(1);
        std::string clean = "rm -rf '" + m_share + "'";
        (void)std::system(clean.c_str());
    }
    void Start(const std::string& loaderLine) {
        emulator = std::make_unique<rvk::emulator::EmulatorProcess>(Bench(loaderLine));
        ASSERT_TRUE(emulator->Started()) << emulator->StartError();
    }
    // The analyzer drive with its serial link open, as the main frame and document have it.
    void OpenAnalyzer() {
        m_analyzerPort = rvk::serial::OpenPort("COM1");
        ASSERT_NE(m_analyzerPort, rvk::serial::kInvalidPort);
        rvk::serial::LineSettings line;
        line.baudRate = 38400;
        line.parity = rvk::serial::Parity::Mark;
        ASSERT_TRUE(rvk::serial::SetLineSettings(m_analyzerPort, line));
        std::snprintf(m_letters, sizeof m_letters, "%s", rvk::aspi::CdromDriveLetters().c_str());
        m_count = int(std::strlen(m_letters));
        CScsiDevice::SetCdromLetters(m_letters, &m_count);
        m_list = std::make_unique<CScsiDeviceList>(true, 5, false);
        analyzer = std::make_unique<CRVKDevice>(m_analyzerPort);
        ASSERT_EQ(analyzer->Attach(m_list->GetDevice(0)), 0u);
    }
    std::string Show() { return emulator->Ctl({"loader", "show"}); }
    uint32_t PollUntilReady() {
        uint32_t s = 0;
        for (int i = 0; i < 80 && s != 1; ++i) {
            s = analyzer->PollDiscState();
            if (s != 1) rvk::sync::SleepMs(250);
        }
        return s;
    }

    std::unique_ptr<rvk::emulator::EmulatorProcess> emulator;
    std::unique_ptr<CRVKDevice> analyzer;
    rvk::framework::MessageBoxScript boxes;
    bool automationOff = false;

private:
    std::string m_share;
    rvk::serial::PortHandle m_analyzerPort = rvk::serial::kInvalidPort;
    char m_letters[29] = {};
    int m_count = 0;
    std::unique_ptr<CScsiDeviceList> m_list;
};

} // namespace

TEST_F(EmulatorLoaderTest, DetectsEachModelAtItsLineSpeed) {
    for (int model : {1, 2, 3}) {
        Start("loader model=" + std::to_string(model) + " port=2 move-ms=500");
        CLoader loader;
        EXPECT_TRUE(loader.Init(2)) << "model " << model;
        EXPECT_EQ(loader.m_model, uint32_t(model));
        rvk::serial::LineSettings line;
        ASSERT_TRUE(rvk::serial::GetLineSettings(loader.m_hPort, &line));
        EXPECT_EQ(line.baudRate, model == 1 ? 38400u : 9600u) << "model " << model;
        loader.ClosePort();
        loader.CloseMapping();
        emulator.reset();
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(EmulatorLoaderTest, NoLoaderOnThePortDisablesAutomation) {
    Start("");
    // A port with nothing behind it.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    setenv("RVK_COM2", ptsname(master), 1);
    CLoader loader;
    EXPECT_FALSE(loader.Init(2));
    EXPECT_EQ(loader.m_model, 0u);
    EXPECT_TRUE(automationOff);
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts().back(), "Loader not found; will be Disabled");
    loader.ClosePort();
    unsetenv("RVK_COM2");
    close(master);
}

TEST_F(EmulatorLoaderTest, LoadUnloadAndRejectMoveADiscBetweenBinsAndTheTray) {
    Start("loader model=1 port=2 input=audio,data output-capacity=5 move-ms=500");
    OpenAnalyzer();
    CLoader loader;
    ASSERT_TRUE(loader.Init(2));

    // Load: open the tray, load from input bin 2, close the tray: the analyzer sees a disc.
    loader.Reset();
    EXPECT_TRUE(loader.WaitReady(0));
    analyzer->MoveTray(true, false);
    EXPECT_EQ(loader.LoadDisc(2), LoaderReply('X'));
    analyzer->MoveTray(false, false);
    EXPECT_EQ(PollUntilReady(), 1u);
    EXPECT_NE(Show().find("bin 2 input count=1"), std::string::npos) << Show();

    // Unload into the output bin.
    analyzer->MoveTray(true, false);
    LoaderReply unloaded = loader.UnloadDisc(1);
    EXPECT_FALSE(IsLoaderError(unloaded)) << std::hex << unloaded;
    EXPECT_NE(Show().find("bin 1 output count=1"), std::string::npos) << Show();

    // Load the next one and reject it: it ends in the reject bin, the tray open again.
    EXPECT_FALSE(IsLoaderError(loader.LoadDisc(2)));
    LoaderReply rejected = loader.RejectDisc();
    EXPECT_FALSE(IsLoaderError(rejected)) << std::hex << rejected;
    EXPECT_NE(Show().find("bin 4 reject count=1"), std::string::npos) << Show();
    EXPECT_NE(Show().find("bin 2 input count=0"), std::string::npos) << Show();

    // Out of discs: the answer the cycles read as such, not an error number.
    analyzer->MoveTray(false, false);
    EXPECT_FALSE(IsLoaderError(loader.LoadDisc(2)));
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

TEST_F(EmulatorLoaderTest, AnErrorNumberIsReturnedTaggedNotAsAnAnswer) {
    Start("loader model=1 port=2 input=audio move-ms=500");
    CLoader loader;
    ASSERT_TRUE(loader.Init(2));
    ASSERT_NE(emulator->Ctl({"loader", "fault", "error", "0x58"}).rfind("error", 0), 0u);
    LoaderReply reply = loader.LoadDisc(2);
    EXPECT_TRUE(IsLoaderError(reply));
    EXPECT_EQ(LoaderErrorNumber(reply), 0x58u); // not to be taken for 'X'
}
