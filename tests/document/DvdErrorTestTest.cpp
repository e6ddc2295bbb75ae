// The DVD document's error test on a started program against the emulator: Sum8 and Sum1
// runs on the same data, in both orders, against a model of the samples over the emulator's
// parity profile; what one run or disc must not leave to the next; the start's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include <QCryptographicHash>

#include "CDVDDoc.h"
#include "CRVKDevice.h"
#include "DiscLibrary.h"
#include "DiscProgramFixture.h"
#include "DvdParity.h"
#include "MediaMode.h"
#include "TestThreadBlock.h"
#include "framework/MessagePump.h"
#include "framework/WorkerThread.h"
#include "sync/Clock.h"

namespace fw = rvk::framework;
namespace measure = rvk::measure;
using measure::kRunSum1;
using measure::kRunSum8;

namespace {

// Parity counts that change over the disc, with an uncorrectable stretch.
const char* const kDvdDisc = "disc name=\"DVD PARITY\" medium=dvd-rom\n"
                             "track mode1 length=20000\n"
                             "parity 0 pi=5 pif=0 po=1 pof=0 uncorrectable=0\n"
                             "parity 2000 pi=120 pif=6 po=30 pof=1 uncorrectable=0\n"
                             "parity 2400 pi=40 pif=2 po=8 pof=0 uncorrectable=3\n"
                             "parity 2600 pi=10 pif=0 po=2 pof=0 uncorrectable=0\n"
                             "parity 19999 pi=10 pif=0 po=2 pof=0 uncorrectable=0\n";

constexpr uint32_t kStart = 1024, kStop = 3400; // 18 samples and one of 72 sectors
constexpr uint32_t kFirstPoint = kStart / 256;

class DvdErrorTestTest : public DiscProgramFixture {
protected:
    void TearDown() override {
        g_testThreadBlock.Abort = 1;
        if (dvd) {
            if (dvd->WorkerHandle) dvd->WorkerHandle->Wait(rvk::sync::kInfinite);
            dvd->OnCloseDocument();
            dvd = nullptr;
        }
        TimerDocument = doc;
        theApp.CurrentDocument = doc;
        g_testThreadBlock.Abort = 0;
        MediaMode = kMediaCd;
        DiscProgramFixture::TearDown();
    }

    // A DVD document on the program's drive with the disc identified as one session.
    void OpenDvd() {
        // The emulator's time runs fast: its DVD reads at the test speed take a moment.
        setenv("RVK_TIME_SCALE", "50", 1);
        StartWith(kDvdDisc, false);
        unsetenv("RVK_TIME_SCALE");
        dvd = new CDVDDoc();
        ASSERT_NE(dvd->m_pDevice, nullptr);
        // Known to the drive object: its poll does not report the disc as a new one.
        dvd->m_pDevice->m_state = kStateReady;
        MediaMode = kMediaDvd;
        const uint8_t info[8] = {0, 32, 0x0E, 1, 1, 1, 1, 0};
        std::memcpy(dvd->DvdDiscInformation, info, sizeof info);
        ASSERT_TRUE(dvd->ParseToc(1));
        dvd->TestState = kStateReady;
        dvd->m_pDevice->m_state = kStateReady;
        dvd->m_pDevice->m_hMainViewWnd = fw::kNoWindow;
    }

    // One run as the DVD main view starts it, to its end and the tick after it.
    void Run(uint32_t kind, uint32_t start = kStart, uint32_t stop = kStop) {
        dvd->MeasureKind = kind;
        ASSERT_TRUE(dvd->StartErrorTest(start, stop));
        for (int i = 0; i < 6000 && dvd->WorkerHandle->IsRunning(); ++i)
            fw::WaitAndPumpMessages(10);
        ASSERT_FALSE(dvd->WorkerHandle->IsRunning());
        EXPECT_EQ(dvd->WorkerHandle->GetExitCode(), 0u);
        fw::WaitAndPumpMessages(2500);
        EXPECT_EQ(g_testThreadBlock.BatchCount, 0);
        // The view's end of test.
        dvd->TestState = kStateReady;
        dvd->m_pDevice->m_state = kStateReady;
    }

    // The samples the kind makes of start..stop: each of 128 sectors (the last one shorter),
    // from the emulator's counts of the ECC blocks it covers.
    std::vector<SampleRecord> Samples(uint32_t kind, uint32_t start = kStart,
                                      uint32_t stop = kStop) {
        std::string error;
        auto disc = rvk::emulator::DiscLibrary::Find(discPath, error);
        EXPECT_TRUE(disc) << error;
        std::vector<SampleRecord> samples;
        for (uint32_t s = start; s < stop; s += 128) {
            SampleRecord r;
            float* v = r.Value;
            for (uint32_t b = s; b < std::min(s + 128, stop); b += 16) {
                const auto p = disc->ParityAt(int32_t(b));
                if (kind == kRunSum8) {
                    v[1] += float(p.piBytes), v[4] += float(p.poBytes);
                    v[6] += float(p.uncorrectable);
                } else {
                    v[0] = std::max(v[0], float(p.piBytes));
                    v[2] = std::max(v[2], float(p.piFailures));
                    v[3] = std::max(v[3], float(p.poBytes));
                    v[5] = std::max(v[5], float(p.poFailures));
                    v[6] = std::max(v[6], float(p.uncorrectable));
                }
            }
            samples.push_back(r);
        }
        return samples;
    }
    // A channel's points: the start's zeros, then the larger of each two samples.
    static std::vector<float> Points(const std::vector<SampleRecord>& s, int c,
                                     uint32_t firstPoint = kFirstPoint) {
        std::vector<float> points(firstPoint, 0.0f);
        for (size_t i = 0; i < s.size(); i += 2)
            points.push_back(std::max(s[i].Value[c], i + 1 < s.size() ? s[i + 1].Value[c] : 0.0f));
        return points;
    }
    std::vector<float> Series(int c) const {
        const auto& series = dvd->ChannelSeries[c];
        return {series->Data(), series->Data() + series->GetPointCount()};
    }

    // After a run of each kind over start..stop, first the one named: each run's channels as
    // its samples give them, UNCR the larger of the two runs point by point and its item the
    // larger of the first run's and the second's; averages over every sample.
    void ExpectBothRunsAsModelled(uint32_t first, uint32_t start, uint32_t stop) {
        const uint32_t firstPoint = start / 256;
        const auto s8 = Samples(kRunSum8, start, stop), s1 = Samples(kRunSum1, start, stop);
        ASSERT_EQ(s8.size(), (stop - start + 127) / 128);
        const float n = float(s8.size());
        for (int c : {1, 4})
            EXPECT_EQ(Series(c), Points(s8, c, firstPoint)) << c;
        for (int c : {0, 2, 3, 5})
            EXPECT_EQ(Series(c), Points(s1, c, firstPoint)) << c;
        std::vector<float> uncr = Points(s8, 6, firstPoint);
        const std::vector<float> uncr1 = Points(s1, 6, firstPoint);
        for (size_t p = 0; p < uncr.size(); ++p)
            uncr[p] = std::max(uncr[p], uncr1[p]);
        EXPECT_EQ(Series(6), uncr);

        const float* r = dvd->ErrorRateResults;
        float sum8[7] = {}, sum1[7] = {}, peak[7] = {};
        for (size_t i = 0; i < s8.size(); ++i)
            for (int c = 0; c < 7; ++c) {
                sum8[c] += s8[i].Value[c];
                sum1[c] += s1[i].Value[c];
                peak[c] = std::max(peak[c], c == 1 || c == 4 ? s8[i].Value[c] : s1[i].Value[c]);
            }
        for (int c : {1, 4}) {
            EXPECT_FLOAT_EQ(r[measure::kDvdAve + c], sum8[c] / n) << c;
            EXPECT_EQ(r[measure::kDvdTotal + c], sum8[c]) << c;
            EXPECT_EQ(r[measure::kDvdPeak + c], peak[c]) << c;
        }
        for (int c : {0, 2, 3, 5}) {
            EXPECT_FLOAT_EQ(r[measure::kDvdAve + c], sum1[c] / n) << c;
            EXPECT_EQ(r[measure::kDvdTotal + c], sum1[c]) << c;
            EXPECT_EQ(r[measure::kDvdPeak + c], peak[c]) << c;
        }
        float largest1 = 0;
        for (const SampleRecord& x : s1)
            largest1 = std::max(largest1, x.Value[6]);
        EXPECT_EQ(r[measure::kDvdUncr],
                  first == kRunSum8 ? std::max(sum8[6], largest1) : std::max(sum1[6], sum8[6]));
    }

    CDVDDoc* dvd = nullptr;
};

// Both orders: each run's channels as its samples give them, UNCR the larger of the two runs
// point by point and its item the larger of the first run's and the second's.
TEST_F(DvdErrorTestTest, Sum8AndSum1OnTheSameDataInEitherOrder) {
    for (auto [first, second] : {std::pair{kRunSum8, kRunSum1}, {kRunSum1, kRunSum8}}) {
        SCOPED_TRACE(first);
        OpenDvd();
        Run(first);
        Run(second);
        EXPECT_EQ(dvd->RunKinds, kRunSum1 | kRunSum8);
        ExpectBothRunsAsModelled(first, kStart, kStop);
        EXPECT_GT(dvd->ErrorRateResults[measure::kDvdUncr], 0.0f); // the data has some
        EXPECT_FLOAT_EQ(dvd->ProgressPercent, 100.0f);
        TearDown();
        SetUp();
    }
}

// A run after an analog or blank run on the data starts its series at its start too.
TEST_F(DvdErrorTestTest, AFirstErrorRunAfterAnAnalogRunLinesUp) {
    OpenDvd();
    dvd->RunKinds = measure::kRunAnalog;
    Run(kRunSum8);
    EXPECT_EQ(Series(1), Points(Samples(kRunSum8), 1));
    EXPECT_EQ(Series(6), Points(Samples(kRunSum8), 6));
}

// A sample held at the end of one run, or one left from another disc, never pairs into the
// next run; nor do the UNCR points of the data that ClearData dropped.
TEST_F(DvdErrorTestTest, NothingOfAnEarlierRunPairsOrMergesIntoTheNext) {
    OpenDvd();
    dvd->Points.pendingHeld = true;
    std::fill(std::begin(dvd->Points.pending), std::end(dvd->Points.pending), 99999.0f);
    Run(kRunSum1);
    EXPECT_EQ(Series(0), Points(Samples(kRunSum1), 0));
    EXPECT_EQ(Series(6), Points(Samples(kRunSum1), 6));

    // Another disc: the UNCR points the runs kept are gone with their data, and a Sum1 run
    // away from the uncorrectable stretch finds none.
    Run(kRunSum8);
    Run(kRunSum1);
    dvd->ClearData(1);
    Run(kRunSum1, 8192, 8192 + 3072);
    EXPECT_EQ(dvd->ErrorRateResults[measure::kDvdUncr], 0.0f);
    for (float v : Series(6))
        EXPECT_EQ(v, 0.0f);
}

TEST_F(DvdErrorTestTest, TheStartRefusesAnEmptyRangeAndAnUnknownKind) {
    OpenDvd();
    for (auto [kind, start, stop] : {std::tuple{kRunSum8, 2000u, 2000u},
                                     {kRunSum8, 2000u, 100u},
                                     {0u, 0u, 2000u},
                                     {3u, 0u, 2000u}}) {
        dvd->MeasureKind = kind;
        EXPECT_FALSE(dvd->StartErrorTest(start, stop));
        EXPECT_EQ(dvd->TestState, kStateReady);
        EXPECT_FALSE(dvd->WorkerHandle);
        EXPECT_EQ(dvd->RunKinds, 0u);
    }
}

// The alarms of items 0 to 19 go each into its own flag (item 20 holds nothing); a value at
// its limit is alarmed; the blank and analog statuses are judged on their own.
TEST_F(DvdErrorTestTest, AlarmsByItem) {
    OpenDvd();
    for (size_t i = 0; i < 21; ++i) {
        dvd->ErrorRates->SetHighLimit(i, 10);
        dvd->ErrorRates->SetAlarmCheck(i, true);
    }
    float* r = dvd->ErrorRateResults;
    r[4] = 10, r[11] = 9.9f, r[19] = 11, r[20] = 50;
    dvd->ErrorRates->SetItemValues(r, 21);
    dvd->AnalogValues->SetHighLimit(kMaxFe, 5);
    dvd->AnalogValues->SetAlarmCheck(kMaxFe, true);
    dvd->AnalogResults[kMaxFe] = 5;
    dvd->AnalogValues->SetItemValues(dvd->AnalogResults, kAnalogItems);
    dvd->TestOutcomes[kErrorTestStatus] = 2;
    dvd->TestOutcomes[kBlankStatus] = 1;
    dvd->TestOutcomes[kAnalogStatus] = 4;
    dvd->EvaluateAlarms();
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(dvd->ErrorAlarmFlags[i], i == 4 || i == 19 ? 1u : 0u) << i;
    EXPECT_EQ(dvd->TestOutcomes[kErrorTestStatus], 3u);
    EXPECT_EQ(dvd->AnalogAlarmFlags[kMaxFe], 1u);
    EXPECT_EQ(dvd->TestOutcomes[kBlankStatus], 3u);
    EXPECT_EQ(dvd->TestOutcomes[kAnalogStatus], 4u);
}

// A DVD document identifies its disc as a DVD: from its disc information, its profile asked
// for the current features only, its structures; a CD document reads the same disc as before,
// and a CD in the DVD document is unreadable.
TEST_F(DvdErrorTestTest, IdentificationByTheDocumentsMode) {
    StartWith(kDvdDisc, false);
    // The CD steps find no table of contents on a DVD.
    doc->ReadDiscInfo();
    EXPECT_EQ(MediaMode, kMediaCd);
    EXPECT_EQ(doc->TestState, kStateTocUnreadable);

    dvd = new CDVDDoc();
    emulator->Ctl({"clear-log", "D"});
    dvd->ReadDiscInfo();
    EXPECT_EQ(MediaMode, kMediaDvd);
    EXPECT_EQ(dvd->TestState, kStateReady);
    const DiscInfoBlock& d = dvd->DiscInfo;
    EXPECT_EQ(d.DiscType, 0x10);
    EXPECT_EQ(d.SectorCount, 20000u);
    EXPECT_EQ(d.Sessions, 1);
    EXPECT_EQ(d.FirstTrack, 1);
    EXPECT_EQ(d.BlockSize, 2048);
    EXPECT_EQ(d.RecordMode, 1);
    EXPECT_EQ(dvd->Layer0End, 20000u);
    EXPECT_EQ(dvd->SessionTable[0].DvdEnd, 20000u);
    EXPECT_EQ(dvd->DvdDiscInformation[2] & 3, 2);
    bool configuration = false;
    std::istringstream log(emulator->Ctl({"log", "D"}));
    for (std::string line; std::getline(log, line);)
        if (line.rfind("cdb=46", 0) == 0) {
            configuration = true;
            EXPECT_EQ(line.substr(4, 20), "46010000000000002000") << line;
        }
    EXPECT_TRUE(configuration);

    std::ofstream(Dir() + "/cd.disc") << "disc name=CD\ntrack mode1 length=3000\n";
    ASSERT_EQ(emulator->Ctl({"disc", "D", "swap", Dir() + "/cd.disc"}).rfind("error", 0),
              std::string::npos);
    fw::WaitAndPumpMessages(3000); // the tray closes and the drive becomes ready
    dvd->ReadDiscInfo();
    EXPECT_EQ(dvd->TestState, kStateTocUnreadable);
    EXPECT_EQ(dvd->DiscInfo.SectorCount, 0u);
}

// A disc reported while no document could read it is read by the new DVD document.
TEST_F(DvdErrorTestTest, ANewDocumentReadsADiscReportedBefore) {
    StartWith(kDvdDisc, false);
    NewDiscPosted = 1;
    dvd = new CDVDDoc();
    EXPECT_EQ(NewDiscPosted, 0u);
    EXPECT_EQ(dvd->ChannelShortNames[6], "UNCR");
    EXPECT_EQ(dvd->ChannelSeries[6]->GetName(), "POFB");
    EXPECT_EQ(dvd->ErrorRates->GetItemName(13), "GRADE A");
    EXPECT_EQ(dvd->ErrorRates->GetItemCount(), 21u);
    EXPECT_EQ(dvd->AnalogValues->GetItemName(1), "Min MOD");
    // The DVD test does not use the analyzer's serial link.
    EXPECT_EQ(dvd->PollByteTimer, 0u);
    EXPECT_NE(dvd->SampleTimer, 0u);
}

// The DVD demo disc headless, all at a raised time scale: the DVD document's poll reports the
// disc, its read identifies it, Sum8 and Sum1 runs over the PO failure give the parity
// profile's model and grade F, the drive-only analog test its beta and jitter, a validating run
// the SHA-1 of the range as five words "%X", and the blank test on a blank DVD-R its focus and
// tracking blocks.
TEST_F(DvdErrorTestTest, HeadlessRunsOverTheShippedDvds) {
    std::stringstream demo;
    demo << std::ifstream(std::string(RVK_SHIPPED_DISCS) + "/dvd-demo.disc").rdbuf();
    setenv("RVK_TIME_SCALE", "20", 1);
    StartWith(demo.str(), false);
    unsetenv("RVK_TIME_SCALE");
    rvk::sync::Clock::Instance().SetScale(20);
    auto pumpUntil = [](const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i)
            fw::WaitAndPumpMessages(100);
        return done();
    };

    // The poll tells the main view of the new disc; its handler reads it.
    dvd = new CDVDDoc();
    dvd->m_pDevice->m_hMainViewWnd = fw::kNoWindow;
    ASSERT_TRUE(pumpUntil([] { return NewDiscPosted == 1; }));
    dvd->ReadDiscInfo();
    EXPECT_EQ(NewDiscPosted, 0u);
    ASSERT_EQ(dvd->TestState, kStateReady);
    EXPECT_EQ(MediaMode, kMediaDvd);
    EXPECT_EQ(dvd->DiscInfo.DiscType, 0x10);
    EXPECT_EQ(dvd->DiscInfo.SectorCount, 1000000u);
    EXPECT_EQ(dvd->DiscId, "RVK_DVD_DEMO");

    const uint32_t start = 399360, stop = 401664; // the PO failure at 400000-400255
    Run(kRunSum8, start, stop);
    Run(kRunSum1, start, stop);
    ExpectBothRunsAsModelled(kRunSum8, start, stop);
    EXPECT_EQ(dvd->ErrorRateResults[measure::kDvdTotal + 5], 2.0f); // two samples with a POF
    EXPECT_EQ(dvd->ErrorRateResults[measure::kDvdGrade], 4.0f);

    // Drive-only analog: beta and jitter as the drive reports the profile's values.
    std::string error;
    const auto disc = rvk::emulator::DiscLibrary::Find(discPath, error);
    ASSERT_TRUE(disc) << error;
    Frame()->Calibration[measure::CalDvdBETA] = {0.0f, 1.0f};
    Frame()->Calibration[measure::CalDvdJITTER] = {0.0f, 1.0f};
    ASSERT_TRUE(dvd->StartAnalogTest(start, stop));
    ASSERT_TRUE(pumpUntil([&] { return !dvd->WorkerHandle->IsRunning(); }));
    fw::WaitAndPumpMessages(2500);
    float betaLow = 1e9f, betaHigh = -1e9f, jitLow = 1e9f, jitHigh = -1e9f;
    for (uint32_t lba = start; lba < stop; ++lba) {
        const auto a = disc->AnalogAt(int32_t(lba));
        const float beta = float(std::round(a.beta / (0.1 * 0.852)) * 0.1 * 0.852);
        const float jit = float((1024 - std::round(1024 - a.jitter / 0.061614297)) * 0.061614297);
        betaLow = std::min(betaLow, beta), betaHigh = std::max(betaHigh, beta);
        jitLow = std::min(jitLow, jit), jitHigh = std::max(jitHigh, jit);
    }
    const float* a = dvd->AnalogResults;
    EXPECT_NEAR(a[kMinBeta], betaLow, 1e-3);
    EXPECT_NEAR(a[kMaxBeta], betaHigh, 1e-3);
    EXPECT_GE(a[kMinBeta + 7], betaLow - 1e-3f);
    EXPECT_LE(a[kMinBeta + 7], betaHigh + 1e-3f);
    EXPECT_NEAR(a[kMinJit], jitLow, 1e-3);
    EXPECT_NEAR(a[kMaxJit], jitHigh, 1e-3);
    EXPECT_GE(a[kMinJit + 7], jitLow - 1e-3f);
    EXPECT_LE(a[kMinJit + 7], jitHigh + 1e-3f);
    EXPECT_GT(dvd->ChannelSeries[kChannelBeta]->GetPointCount(), start / 256);
    dvd->TestState = kStateReady;
    dvd->m_pDevice->m_state = kStateReady;

    // A validating run: the signature of the range is its SHA-1 as five words "%X".
    const uint32_t from = 0, to = 2048;
    QCryptographicHash sha(QCryptographicHash::Sha1);
    std::vector<uint8_t> sector(2048);
    for (uint32_t lba = from; lba < to; ++lba) {
        ASSERT_TRUE(disc->UserData(int32_t(lba), sector.data()));
        sha.addData(QByteArrayView(reinterpret_cast<const char*>(sector.data()), 2048));
    }
    const QByteArray digest = sha.result();
    std::string expected;
    for (int w = 0; w < 5; ++w) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b)
            word = word << 8 | uint8_t(digest[w * 4 + b]);
        char text[9];
        std::snprintf(text, sizeof text, "%X", word);
        expected += text;
    }
    Frame()->DoSignatureTest = 1;
    dvd->DiscSignature = expected;
    Run(kRunSum8, from, to);
    EXPECT_EQ(g_testThreadBlock.VerifyResult, 2u);
    EXPECT_EQ(dvd->DiscSignature, expected);
    Frame()->DoSignatureTest = 0;

    // A blank DVD-R: read blank, scanned in 25600-sector blocks.
    ASSERT_EQ(
        emulator->Ctl({"disc", "D", "swap", std::string(RVK_SHIPPED_DISCS) + "/dvd-r-blank.disc"})
            .rfind("error", 0),
        std::string::npos);
    ASSERT_TRUE(pumpUntil([] { return NewDiscPosted == 1; }));
    dvd->ReadDiscInfo();
    ASSERT_EQ(dvd->TestState, kStateReady);
    EXPECT_EQ(dvd->DiscInfo.DiscKind, kDiscKindBlank);
    EXPECT_EQ(dvd->DiscInfo.SectorCount, 2298496u);
    EXPECT_EQ(std::string(dvd->DiscInfo.MediaId), "RVKDVDR-0101");
    dvd->StartBlankTest(0, 2 * 25600);
    ASSERT_EQ(dvd->TestState, 0x80u);
    ASSERT_TRUE(pumpUntil([] { return g_testThreadBlock.Remaining < 25600; }));
    const auto blank = rvk::emulator::DiscLibrary::Find(
        std::string(RVK_SHIPPED_DISCS) + "/dvd-r-blank.disc", error);
    ASSERT_TRUE(blank) << error;
    float te[2], fe[2];
    for (int b = 0; b < 2; ++b) {
        const auto v = blank->AnalogAt(b * 25600 + 12800);
        te[b] = float(std::round(v.trackingError)), fe[b] = float(std::round(v.focusError));
    }
    EXPECT_EQ(a[kMinTe], std::min(te[0], te[1]));
    EXPECT_EQ(a[kMaxTe], std::max(te[0], te[1]));
    EXPECT_EQ(a[kMinFe], std::min(fe[0], fe[1]));
    EXPECT_EQ(a[kMaxFe], std::max(fe[0], fe[1]));
    EXPECT_EQ(dvd->ChannelSeries[kChannelTe]->GetPointCount() % 98, 0u);
    EXPECT_GE(dvd->ChannelSeries[kChannelTe]->GetPointCount(), 2u * 98);
    dvd->m_pDevice->StopScan();
}

} // namespace
