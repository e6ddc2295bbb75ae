// The load cycle of Start under automation: against a scripted loader for every answer the
// cycle must tell apart, and against the emulator's loaders, whose discs really reach the
// analyzer's tray. The other program's view of "LoaderMutex" is taken from another thread with
// a handle of its own, at every box and after every path.
#include "LoadCycle.h"
#include "EmulatorLoaderFixture.h"
#include "LoaderFixture.h"
#include "LoaderMutexHold.h"
#include "LoaderMutexSpy.h"
#include "framework/Timers.h"
#include "sync/NamedMutex.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using rvk::views::LoaderBins;
using rvk::views::RunStartLoadCycle;

void ExpectBins(const LoaderBins& bins, int input, int output) {
    EXPECT_EQ(bins.Input, input);
    EXPECT_EQ(bins.Output, output);
}

// Each byte the cycle sends gets the next reply; the loader sends nothing unasked.
struct CycleCase {
    const char* name;
    LoaderModel model;
    LoaderBins before;
    std::vector<std::string> replies;
    std::string sent;
    bool loaded;
    const char* box; // null: none
    LoaderBins after;
};

// Before the loads: the reset, then the wait for state 0 (letters 'M', 'F'; the digit loader
// has none).
const std::string kLetterStart = "\x03"
                                 "CMF";
const std::vector<std::string> kLetterRest = {"", "", "M0", "X"};
const char kDigitId[] = "Ferret2 Controller";

std::vector<std::string> Letters(std::vector<std::string> loads) {
    std::vector<std::string> r = kLetterRest;
    r.insert(r.end(), loads.begin(), loads.end());
    return r;
}
std::vector<std::string> Digits(std::vector<std::string> loads) {
    std::vector<std::string> r = {kDigitId};
    r.insert(r.end(), loads.begin(), loads.end());
    return r;
}
// A move answered '0' and its four polls.
const std::vector<std::string> kDigitDone = {"", "0", "0", "0", "0", "0"};
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const CycleCase kCycleCases[] = {
    {"LetterLoaded", 1, {}, Letters({"X"}), kLetterStart + "I", true, nullptr, {2, 1}},
    // Nothing to load: the error cleared, at rest again before the box.
    {"LetterOutOfDiscs",
     3,
     {},
     Letters({" ", "X", "M0", "X"}),
     kLetterStart + "IEMF",
     false,
     "Out of Discs",
     {2, 1}},
    // Error 0x58 is not 'X', nor 0x20 ' ': the loader is reset.
    {"LetterError58",
     1,
     {},
     Letters({"E", "58"}),
     kLetterStart + "IS\x03"
                    "C",
     false,
     "Robotic Error",
     {2, 1}},
    {"LetterError20",
     3,
     {},
     Letters({"E", "20"}),
     kLetterStart + "IS\x03"
                    "C",
     false,
     "Robotic Error",
     {2, 1}},
    {"LetterOtherAnswer",
     1,
     {},
     Letters({"Q"}),
     kLetterStart + "I\x03"
                    "C",
     false,
     "Robotic Error",
     {2, 1}},
    {"DigitLoaded", 2, {}, Digits(kDigitDone), "X51RRRR", true, nullptr, {2, 1}},
    {"DigitRetriesThenLoaded",
     2,
     {},
     Digits({"", "6", "", "6"}) + kDigitDone,
     "X515151RRRR",
     true,
     nullptr,
     {2, 1}},
    {"DigitRetriesThenCannotLoad",
     2,
     {},
     Digits({"", "6", "", "6", "", "6"}),
     "X515151",
     false,
     "Cannot Load Disc",
     {2, 1}},
    {"DigitOtherAnswer", 2, {}, Digits({"", "5"}), "X51", false, "Robotic Error", {2, 1}},
    // Bin 2 empty: bin 3 once, its discs to go to output bin 2.
    {"DigitBothInputBinsEmpty",
     2,
     {},
     Digits({"", "1", "", "1"}),
     "X5161",
     false,
     "Out of Discs",
     {2, 1}},
    {"DigitSecondBinLoaded",
     2,
     {},
     Digits({"", "1"}) + kDigitDone,
     "X5161RRRR",
     true,
     nullptr,
     {3, 2}},
    {"DigitSecondBinRetryIsNoLoad",
     2,
     {},
     Digits({"", "1", "", "6"}),
     "X5161",
     false,
     "Cannot Load Disc",
     {3, 2}},
    {"DigitSecondBinOtherIsNoLoad",
     2,
     {},
     Digits({"", "1", "", "9"}),
     "X5161",
     false,
     "Robotic Error",
     {3, 2}},
    {"DigitSecondBinEmpty", 2, {3, 2}, Digits({"", "1"}), "X61", false, "Out of Discs", {2, 1}},
    {"NoModel", 0, {}, {}, "", true, nullptr, {2, 1}},
};

void PrintTo(const CycleCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadCycleTest : public LoaderTrayFixture, public ::testing::WithParamInterface<CycleCase> {
protected:
    // A loader as detection leaves it (the boxes of the port it opened first are not
    // recorded past this).
    std::unique_ptr<CLoader> FoundLoader(LoaderModel model) {
        auto loader = std::make_unique<CLoader>(0);
        EXPECT_TRUE(loader->OpenPort(2));
        EXPECT_TRUE(loader->m_hMutex.Create("LoaderMutex", dir.Path()));
        loader->m_model = model;
        peer.Clear();
        return loader;
    }
};

TEST_P(LoadCycleTest, AnswersGiveLoadOrBoxWithTheMutexFree) {
    const CycleCase& c = GetParam();
    auto loader = FoundLoader(c.model);
    MutexSpyBoxes spy(dir.Path());
    peer.SetResponder(LoaderPeer::Script(c.replies));
    LoaderBins bins = c.before;

    EXPECT_EQ(RunStartLoadCycle(*loader, *drive, bins), c.loaded);
    peer.WaitReceived(c.sent.size());
    EXPECT_EQ(peer.Received(), c.sent);
    // The tray opened and closed again on every path.
    tray.WaitReceived(2);
    EXPECT_EQ(tray.Received(), "\x20\x20");
    ExpectBins(bins, c.after.Input, c.after.Output);
    if (c.box) {
        EXPECT_EQ(spy.Texts(), std::vector<std::string>{c.box});
        EXPECT_EQ(spy.Boxes()[0].type, rvk::framework::MB_OK);
    } else {
        EXPECT_TRUE(spy.Texts().empty());
    }
    EXPECT_EQ(spy.freeAtBox, std::vector<bool>(spy.Count(), true));
    EXPECT_TRUE(MutexFreeForTheOtherProgram(dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Answers, LoadCycleTest, ::testing::ValuesIn(kCycleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sort of a tested disc by every answer the cycle tells apart: the bin by the verdict (asked
// again before each attempt), the letter loaders reset after a failure, the box it names.
TEST_F(LoadCycleTest, SortGoesByTheVerdictAndNamesWhatWentWrong) {
    using rvk::views::SortOutcome;
    struct Case {
        const char* name;
        LoaderModel model;
        bool passed, noReject;
        std::vector<std::string> replies;
        std::string sent;
        SortOutcome outcome;
        int verdicts; // times the verdict was asked
    };
    const std::string reset = "\x03"
                              "C";
    const Case cases[] = {
        {"letter passed", kLoaderModel1, true, false, {"X"}, "A", SortOutcome::Sorted, 1},
        {"letter failed", kLoaderModel3, false, false, {"X", "X"}, "GR", SortOutcome::Sorted, 1},
        {"letter failed, no reject",
         kLoaderModel1,
         false,
         true,
         {"X"},
         "A",
         SortOutcome::Sorted,
         0},
        {"output bin full",
         kLoaderModel1,
         true,
         false,
         {"E", "A0"},
         "AS" + reset,
         SortOutcome::OutputBinFull,
         1},
        {"reject bin full",
         kLoaderModel1,
         false,
         false,
         {"X", "E", "50"},
         "GRS" + reset,
         SortOutcome::RejectBinFull,
         1},
        {"no disc in the tray",
         kLoaderModel1,
         true,
         false,
         {"E", "30"},
         "AS" + reset,
         SortOutcome::CannotRemove,
         1},
        {"no tray open",
         kLoaderModel3,
         true,
         false,
         {"E", "90"},
         "AS" + reset,
         SortOutcome::CannotRemove,
         1},
        {"error B0",
         kLoaderModel1,
         true,
         false,
         {"E", "B0"},
         "AS" + reset,
         SortOutcome::CannotRemove,
         1},
        {"other error",
         kLoaderModel1,
         true,
         false,
         {"E", "58"},
         "AS" + reset,
         SortOutcome::RoboticError,
         1},
        {"other answer",
         kLoaderModel1,
         true,
         false,
         {"Q"},
         "A" + reset,
         SortOutcome::RoboticError,
         1},
        {"digit passed", kLoaderModel2, true, false, kDigitDone, "14RRRR", SortOutcome::Sorted, 1},
        {"digit failed", kLoaderModel2, false, false, kDigitDone, "17RRRR", SortOutcome::Sorted, 1},
        {"digit retries", kLoaderModel2, true, false,
         std::vector<std::string>{"", "6", "", "1"} + kDigitDone, "141414RRRR", SortOutcome::Sorted,
         3},
        {"digit cannot remove",
         kLoaderModel2,
         true,
         false,
         {"", "1", "", "6", "", "1"},
         "141414",
         SortOutcome::CannotRemove,
         3},
        {"digit other answer",
         kLoaderModel2,
         true,
         false,
         {"", "5"},
         "14",
         SortOutcome::RoboticError,
         1},
        {"no model", kLoaderNone, false, false, {}, "", SortOutcome::Sorted, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader = FoundLoader(c.model);
        rvk::framework::MessageBoxScript script;
        peer.SetResponder(LoaderPeer::Script(c.replies));
        int verdicts = 0;
        const SortOutcome outcome = rvk::views::SortDisc(
            *loader, LoaderBins{},
            [&] {
                ++verdicts;
                return c.passed;
            },
            c.noReject);
        EXPECT_EQ(outcome, c.outcome);
        peer.WaitReceived(c.sent.size());
        EXPECT_EQ(peer.Received(), c.sent);
        EXPECT_EQ(verdicts, c.verdicts);
        EXPECT_TRUE(script.Texts().empty()) << "the box is the caller's";
    }
    EXPECT_STREQ(rvk::views::SortFailureText(SortOutcome::OutputBinFull), "Output Bin Full");
    EXPECT_STREQ(rvk::views::SortFailureText(SortOutcome::RejectBinFull), "Reject Bin Full");
    EXPECT_STREQ(rvk::views::SortFailureText(SortOutcome::CannotRemove), "Cannot Remove Disc");
    EXPECT_STREQ(rvk::views::SortFailureText(SortOutcome::RoboticError), "Robotic Error");
}

// The other program's cycle holds the mutex: the wait serves timers and windows, a second
// Start meanwhile finds the loader busy, and nothing reaches the loader before the mutex is had.
TEST_F(LoadCycleTest, WaitsForTheOtherProgramWithWindowsServed) {
    auto loader = FoundLoader(kLoaderModel1);
    rvk::framework::MessageBoxScript script;
    peer.SetResponder(LoaderPeer::Script(Letters({"X"})));
    std::atomic<int> ticks{0};
    std::atomic<bool> sentWhileHeld{false};
    std::atomic<bool> holding{false};
    std::thread other([&] {
        rvk::sync::NamedMutex mutex;
        ASSERT_TRUE(mutex.Create("LoaderMutex", dir.Path()));
        ASSERT_EQ(mutex.Lock(0), rvk::sync::LockResult::Acquired);
        holding = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ticks < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sentWhileHeld = !peer.Received().empty();
        mutex.Unlock();
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    LoaderBins bins;
    bool secondStart = true;
    const uintptr_t timer = rvk::framework::SetTimer(1000, [&](uint32_t) {
        if (++ticks == 1) secondStart = RunStartLoadCycle(*loader, *drive, bins);
    });
    EXPECT_TRUE(RunStartLoadCycle(*loader, *drive, bins));
    rvk::framework::KillTimer(timer);
    other.join();
    EXPECT_GE(ticks, 3);
    EXPECT_FALSE(secondStart);
    EXPECT_FALSE(sentWhileHeld);
    EXPECT_EQ(peer.Received(), kLetterStart + "I");
    EXPECT_TRUE(script.Texts().empty());
    EXPECT_TRUE(MutexFreeForTheOtherProgram(dir.Path()));
}

// Start pressed again while the tray opens (the wait serves the windows) starts no second
// cycle inside the first.
TEST_F(LoadCycleTest, StartDuringTheCycleDoesNothing) {
    auto loader = FoundLoader(kLoaderModel1);
    rvk::framework::MessageBoxScript script;
    peer.SetResponder(LoaderPeer::Script(Letters({"X"})));
    LoaderBins bins;
    int again = -1;
    const uintptr_t timer = rvk::framework::SetTimer(500, [&](uint32_t) {
        if (again >= 0) return;
        again = 2; // pressed once
        again = RunStartLoadCycle(*loader, *drive, bins) ? 1 : 0;
    });
    EXPECT_TRUE(RunStartLoadCycle(*loader, *drive, bins));
    rvk::framework::KillTimer(timer);
    EXPECT_EQ(again, 0);
    peer.WaitReceived(5);
    EXPECT_EQ(peer.Received(), kLetterStart + "I");
    tray.WaitReceived(2);
    EXPECT_EQ(tray.Received(), "\x20\x20");
    EXPECT_TRUE(script.Texts().empty());
}

// A holder that never lets go: after the bounded wait the loader is disabled as everywhere
// else, and the cycle touches neither the loader nor the tray.
TEST_F(LoadCycleTest, MutexNeverReleasedDisablesTheLoader) {
    rvk::sync::Clock::Instance().SetScale(1000);
    auto loader = FoundLoader(kLoaderModel1);
    rvk::framework::MessageBoxScript script;
    peer.SetResponder(LoaderPeer::Script(Letters({"X"})));
    std::atomic<bool> holding{false}, done{false};
    std::thread other([&] {
        rvk::sync::NamedMutex mutex;
        ASSERT_TRUE(mutex.Create("LoaderMutex", dir.Path()));
        ASSERT_EQ(mutex.Lock(0), rvk::sync::LockResult::Acquired);
        holding = true;
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        mutex.Unlock();
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    LoaderBins bins;
    EXPECT_FALSE(RunStartLoadCycle(*loader, *drive, bins));
    done = true;
    other.join();
    EXPECT_EQ(loader->m_model, kLoaderNone);
    EXPECT_EQ(script.Texts(), std::vector<std::string>{"Loader will be Disabled"});
    EXPECT_EQ(peer.Received(), "");
    EXPECT_EQ(tray.Received(), "");
    ExpectBins(bins, 2, 1);
}

// Against the emulator's loaders: the disc reaches the analyzer, or the box says why not.
class EmulatorLoadCycleTest : public EmulatorLoaderFixture {
protected:
    // The cycle on a loader found on the port; its result, the boxes with the mutex state at
    // each.
    bool Cycle(LoaderBins& bins, std::vector<std::string>* texts = nullptr) {
        MutexSpyBoxes spy(ShareDirectory());
        CLoader loader;
        EXPECT_NE(loader.m_model, kLoaderNone);
        const bool loaded = RunStartLoadCycle(loader, *analyzer, bins);
        EXPECT_EQ(spy.freeAtBox, std::vector<bool>(spy.Count(), true));
        EXPECT_TRUE(MutexFreeForTheOtherProgram(ShareDirectory()));
        if (texts) *texts = spy.Texts();
        loader.ClosePort();
        loader.CloseMapping();
        return loaded;
    }
};

struct EmulatedCase {
    int model;
    const char* input;    // the input bin's discs
    const char* analyzer; // the analyzer's words: its disc
    const char* box;      // null: the disc was loaded
};

TEST_F(EmulatorLoadCycleTest, DiscReachesTheAnalyzerOrTheBoxSaysWhyNot) {
    const EmulatedCase cases[] = {
        {1, "input=audio", "letter=D", nullptr},
        {2, "input=audio", "letter=D", nullptr},
        {3, "input=audio", "letter=D", nullptr},
        // The digit loader tries its second input bin, then starts again from the first.
        {1, "", "letter=D", "Out of Discs"},
        {2, "", "letter=D", "Out of Discs"},
        {3, "", "letter=D", "Out of Discs"},
        // A tray that holds a disc: the digit loader answers "try again" three times, the
        // letter loader an error number.
        {2, "input=audio", "letter=D disc=demo", "Cannot Load Disc"},
        {1, "input=audio", "letter=D disc=demo", "Robotic Error"},
    };
    for (const EmulatedCase& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " " + c.input + " " + c.analyzer);
        Start("loader model=" + std::to_string(c.model) + " port=2 " + c.input + " move-ms=500",
              c.analyzer);
        OpenAnalyzer();
        LoaderBins bins;
        std::vector<std::string> texts;
        EXPECT_EQ(Cycle(bins, &texts), c.box == nullptr);
        ExpectBins(bins, 2, 1);
        if (c.box) {
            EXPECT_EQ(texts, std::vector<std::string>{c.box});
        } else {
            EXPECT_TRUE(texts.empty());
            EXPECT_EQ(PollUntilReady(), 1u);
        }
        const bool discLeft = c.box && *c.input;
        EXPECT_NE(Show().find(discLeft ? "bin 2 input count=1" : "bin 2 input count=0"),
                  std::string::npos)
            << Show();
        analyzer.reset();
        emulator.reset();
    }
}

TEST_F(EmulatorLoadCycleTest, LoadFailingWithError58IsARoboticError) {
    Start("loader model=1 port=2 input=audio move-ms=500");
    OpenAnalyzer();
    // Armed while the tray opens: the reset before it clears armed faults.
    std::string armed;
    const uintptr_t timer = rvk::framework::SetTimer(1500, [&](uint32_t) {
        if (armed.empty()) armed = emulator->Ctl({"loader", "fault", "error", "0x58"});
    });
    LoaderBins bins;
    std::vector<std::string> texts;
    EXPECT_FALSE(Cycle(bins, &texts));
    rvk::framework::KillTimer(timer);
    ASSERT_FALSE(armed.empty());
    EXPECT_NE(armed.rfind("error", 0), 0u) << armed;
    EXPECT_EQ(texts, std::vector<std::string>{"Robotic Error"});
    EXPECT_NE(Show().find("bin 2 input count=1"), std::string::npos) << Show();
}

} // namespace
