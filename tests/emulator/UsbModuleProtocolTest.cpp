// The module's requests during a test, on the module itself with a sampler the test sets and
// program time the test gives: 'I' reset, 'S' latch, 'G' send the records, and the faults.
#include "ModuleRecordDecoding.h"
#include "UsbModule.h"

#include <gtest/gtest.h>

#include <string>

namespace rvk::emulator {
namespace {

using test::RecordsOf;
using test::Words;

// reflectivity, i3, i11, beta, jitter, focus, tracking
const AnalogSample kDemoStart{72, 0.32, 0.71, 2.5, 7.8, 0.04, 0.03};

// Runs a module with no drive, library or real clock behind it. The sampler hands out sample and
// counts its calls in looks; now is the module's time and moves only when a test or Received
// advances it. A test fills in setup before Make and may change sample between writes.
struct ModuleFixture : ::testing::Test {
    ModuleSetup setup;
    ModuleSample sample{kDemoStart, false};
    int looks = 0;
    uint64_t now = 1000;

    UsbModule Make() {
        setup.analyzer = 'D';
        setup.serial = "A12345";
        return UsbModule(setup);
    }
    // All the letters go in one write. That matters to the samples, because the module looks at
    // the drive once per write and not once per 'S'.
    void Send(UsbModule& module, const std::string& requests) {
        module.Write(reinterpret_cast<const uint8_t*>(requests.data()), requests.size(), now,
                     [this] { return ++looks, sample; });
    }
    // Everything the module sent, once it is due.
    std::vector<uint8_t> Received(UsbModule& module) {
        // The clock stays advanced, so whatever is sent next is sent after this reply fell due.
        now += UsbModule::kReplyMs;
        return module.Take(100000, now);
    }
};

TEST(ModuleRecord, WordsDecodeBackToTheAnalogValues) {
    struct Case {
        AnalogSample analog;
        bool dvd;
    } cases[] = {
        {kDemoStart, false},                            // small errors
        {{108.7, 0.25, 0.7, 5.71, 0, 10, 9.08}, false}, // large ones
        {{45, 0.2, 0.6, -4.5, 8, -3.2, 12.4}, true},    // DVD: errors about 50
        {{300, 0.5, 0.9, 30, 0, 200, 500}, false},      // near the top of the words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.analog.reflectivity);
        // For the second case: 108.7 x 9.2 gives 1000, i11 gives 0.7 x 1000 = 700 and i3 0.25 x
        // 1000 = 250. The fourth word is 0.25 x 700 / 0.14 = 1250, beta 5.71 x 700 / 100 = 40, and
        // focus 10 + 50 = 60. Tracking is (9.08 / 0.5) to the power 1 / 1.3, about 9.3, plus 60.7,
        // which makes 70.
        RecordWords w = WordsOf({c.analog, c.dvd});
        test::ExpectDecodesTo(Words(w.begin(), w.end()), c.analog, c.dvd);
    }
    // The program's own example record, 1000 700 250 . 40 60 70.
    EXPECT_EQ(WordsOf({AnalogSample{108.7, 0.25, 0.7, 5.71, 0, 10, 9.08}, false}),
              (RecordWords{1000, 700, 250, 1250, 40, 60, 70}));
    EXPECT_EQ(WordsOf({std::nullopt, false}), RecordWords{}) << "no disc, no signal";
    // The program divides by w0 and w1: a disc that reflects at all never gives 0 there.
    RecordWords faint = WordsOf({AnalogSample{0.01, 0.3, 0, 1, 0, 0, 0}, false});
    // 0.01 x 9.2 is 0.092 and would round to 0, as would the i11 of 0 in the next word; both are
    // raised to 1.
    EXPECT_EQ(faint[0], 1);
    EXPECT_EQ(faint[1], 1);
    // 61 would leave a difference of 0.3, which decoding replaces by 5, so no tracking error would
    // read as about 4.05. 62 leaves 1.3 and reads as about 0.7.
    EXPECT_EQ(faint[6], 62) << "the least tracking word whose difference is not taken as 5";
}

// The version counts as a number, not as text: \"1.10 \" and \"1.1  \" are the same, and 12.5 is
// above 2. From 1.1 up a record has seven words, at 1.05 and below it has five.
TEST(ModuleRecord, WordsPerRecordFollowTheVersion) {
    const std::pair<const char*, size_t> cases[] = {
        {"1.10 ", 7}, {"1.1  ", 7}, {"12.5 ", 7}, {"2    ", 7}, {"1.05 ", 5},
        {"1.0  ", 5}, {"1    ", 5}, {"0.99 ", 5}, {".5   ", 5},
    };
    for (const auto& [version, words] : cases)
        EXPECT_EQ(WordsPerRecord(version), words) << version;
}

TEST_F(ModuleFixture, LatchedSamplesComeAsRecordsOfTheVersionsLength) {
    const std::pair<const char*, size_t> versions[] = {{"1.10 ", 7}, {"1.05 ", 5}};
    for (const auto& [version, w] : versions) {
        SCOPED_TRACE(version);
        setup.version = version;
        UsbModule module = Make();
        Send(module, "I");
        Send(module, "S");
        sample.analog->reflectivity = 60;
        Send(module, "S");
        EXPECT_TRUE(Received(module).empty()) << "'I' and 'S' send nothing";
        Send(module, "G");
        EXPECT_EQ(module.Available(now + UsbModule::kReplyMs - 1), 0u) << "not due yet";
        auto records = RecordsOf(Received(module), w);
        ASSERT_EQ(records.size(), 2u);
        RecordWords first = WordsOf({kDemoStart, false});
        // The short record is the long one without its last two words, focus and tracking.
        EXPECT_EQ(records[0], Words(first.begin(), first.begin() + long(w)));
        EXPECT_EQ(records[1][0], 552) << "60 x 9.2";
        Send(module, "G");
        EXPECT_TRUE(Received(module).empty()) << "'G' with nothing latched";
        // The fixture's sample outlives this round, and the next version expects its first record
        // to be the demo values again.
        sample.analog->reflectivity = 72;
    }
}

TEST_F(ModuleFixture, ResetDropsTheLatchedSamplesAndRepliesWait) {
    setup.lateMs = 500;
    UsbModule module = Make();
    Send(module, "SSS");
    EXPECT_EQ(looks, 1) << "one look at the drive per write";
    // The letters act in order: 'I' drops the three samples, 'S' latches one, 'V' answers with the
    // version and 'G' with that single record. The replies are due 500 ms after the write, so
    // nothing shows at 499.
    Send(module, "ISVG");
    now += 499;
    EXPECT_EQ(module.Available(now), 0u);
    now += 1;
    std::vector<uint8_t> bytes = module.Take(100, now);
    ASSERT_EQ(bytes.size(), 5u + 14u) << "the version, then the one sample after the reset";
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "1.10 ");
}

TEST_F(ModuleFixture, Faults) {
    const size_t record = 14;
    // Three samples make 42 bytes. Partial cuts that reply short, even to nothing, and burst adds
    // 40 copies of the last record, 43 in all. Both leave the version reply alone and act once,
    // while silent holds back every reply and stays on.
    struct Case {
        const char* name;
        std::function<void(ModuleSetup&)> fault;
        size_t firstReply, secondReply; // bytes of two 'G' of three samples each
    } cases[] = {
        {"none", [](ModuleSetup&) {}, 3 * record, 3 * record},
        {"silent", [](ModuleSetup& s) { s.silent = true; }, 0, 0},
        {"partial=20", [](ModuleSetup& s) { s.partial = 20; }, 20, 3 * record},
        {"partial=0", [](ModuleSetup& s) { s.partial = 0; }, 0, 3 * record},
        {"burst=40", [](ModuleSetup& s) { s.burst = 40; }, 43 * record, 3 * record},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup = ModuleSetup{};
        c.fault(setup);
        UsbModule module = Make();
        Send(module, "G"); // nothing latched: the fault waits for a reply
        Send(module, "VSS");
        // Makes the third record differ from the first two, so that the copies in a burst can be
        // told to be of the last one: the i3 word goes from 212 to 265.
        sample.analog->i3 = 0.4;
        Send(module, "SG");
        std::vector<uint8_t> first = Received(module);
        ASSERT_EQ(first.size(), (c.name == std::string("silent") ? 0 : 5) + c.firstReply);
        if (c.firstReply > 3 * record) {
            // Skips the five version bytes, which would otherwise shift all the words.
            auto records = RecordsOf({first.begin() + 5, first.end()}, 7);
            for (size_t k = 2; k < records.size(); ++k)
                EXPECT_EQ(records[k], records[2]) << "copies of the last record";
            EXPECT_NE(records[1], records[2]);
        }
        Send(module, "SSSG");
        EXPECT_EQ(Received(module).size(), c.secondReply) << "the fault is used up";
        sample.analog->i3 = kDemoStart.i3;
    }
}

TEST_F(ModuleFixture, FaultsSetLaterApplyToTheNextReply) {
    UsbModule module = Make();
    ModuleSetup faults;
    faults.partial = 3;
    faults.silent = true;
    module.SetFaults(faults, {"partial"});
    EXPECT_FALSE(module.Setup().silent) << "only the keys given";
    EXPECT_EQ(module.Setup().partial, 3u);
    Send(module, "SG");
    EXPECT_EQ(Received(module).size(), 3u);
    // Unset, which is not the same as 0: partial=0 is a fault of its own that sends nothing.
    EXPECT_FALSE(module.Setup().partial);
    module.SetFaults(faults, {"silent"});
    Send(module, "VSG");
    EXPECT_TRUE(Received(module).empty());
}

TEST_F(ModuleFixture, AReopenedModuleHasNothingLatched) {
    UsbModule module = Make();
    std::string why;
    ASSERT_TRUE(module.Open(why));
    Send(module, "SS");
    module.Close();
    ASSERT_TRUE(module.Open(why));
    Send(module, "G");
    EXPECT_TRUE(Received(module).empty());
}

} // namespace
} // namespace rvk::emulator
