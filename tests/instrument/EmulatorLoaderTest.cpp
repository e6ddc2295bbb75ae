// The autoloader class against the emulator's loaders: which model hangs on the port, and a
// load, unload and reject cycle that moves a disc between the bins and the analyzer's tray.
#include "EmulatorLoaderFixture.h"

using EmulatorLoaderTest = EmulatorLoaderFixture;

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
