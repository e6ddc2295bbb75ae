// The analyzer's serial link on a real pseudo-terminal, opened with the program's own serial
// layer as the program opens its analyzer port.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "AnalyzerMeasurement.h"
#include "FakeMedium.h"
#include "serial/Serial.h"

namespace rvk::emulator {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Waits (real time, bounded) for something another thread does.
bool Eventually(const std::function<bool()>& done) {
    // 2000 rounds of 5 ms give up after about ten seconds of real time, whatever nowMs says.
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, so that something which came true during the final sleep still counts.
    return done();
}

// Holds both ends of one link: measurement is the analyzer's side, port the program's. Time moves
// only when a test sets nowMs, so the one-second stream limit can be checked to the millisecond.
class AnalyzerLinkTest : public ::testing::Test {
protected:
    fs::path folder;
    test::FakeMedium medium;
    // Atomic because the clock callback can be called from a thread other than the test's.
    std::atomic<uint64_t> nowMs{0};
    std::unique_ptr<AnalyzerMeasurement> measurement;
    serial::PortHandle port = serial::kInvalidPort;

    void SetUp() override {
        // mkdtemp overwrites the XXXXXX in place, so the template has to be a writable string;
        // afterwards it holds the real path.
        std::string templ = (fs::temp_directory_path() / "rvk-analyzer-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        folder = templ;
        measurement = std::make_unique<AnalyzerMeasurement>(
            medium, AnalyzerLinkSettings{folder.string(), 1}, [this] { return nowMs.load(); });
        std::string why;
        ASSERT_TRUE(measurement->Start(&why)) << why;
        unsetenv("RVK_COM1");
        // Set before OpenLink, so that the name COM1 is looked up in this test's own folder.
        setenv("RVK_SERIAL_DIR", folder.c_str(), 1);
        OpenLink("COM1");
    }
    // The program's end of the link, set as the program sets it.
    void OpenLink(const char* name) {
        // Overwrites port without closing it. A test that opens a second link has to close the
        // first one itself.
        port = serial::OpenPort(name);
        ASSERT_NE(port, serial::kInvalidPort) << serial::GetLastPortError();
        SetLine(38400);
        serial::Timeouts t;
        // Bounds each read to five seconds, so a record that never comes fails the test instead of
        // hanging it.
        t.ReadTotalTimeoutConstant = 5000;
        ASSERT_TRUE(serial::SetTimeouts(port, t));
    }
    void TearDown() override {
        // The handle is still invalid if SetUp failed early. The port and the analyzer's side both
        // go before the folder their link lives in.
        if (port != serial::kInvalidPort) serial::ClosePort(port);
        measurement.reset();
        unsetenv("RVK_SERIAL_DIR");
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    AnalyzerSerialLink& Link() { return measurement->Link(); }

    // Only the speed varies between tests. 38400 with eight data bits, mark parity and one stop
    // bit is the setting the analyzer answers to.
    void SetLine(uint32_t baud) {
        serial::LineSettings line;
        line.baudRate = baud;
        line.dataBits = 8;
        line.parity = serial::Parity::Mark;
        line.stopBits = serial::StopBits::One;
        ASSERT_TRUE(serial::SetLineSettings(port, line));
    }
    void Send(uint8_t byte) {
        // Read before the write: the other thread may count the byte at once, and a later reading
        // would then wait for a rise that has already happened.
        uint64_t before = Link().BytesReceived();
        uint32_t n = 0;
        ASSERT_EQ(serial::WritePort(port, &byte, 1, nullptr, &n), serial::IoResult::Completed);
        ASSERT_EQ(n, 1u);
        // Tests look at a byte's effect right after Send returns, so they rely on the count rising
        // no earlier than that effect. Ignored bytes are counted too, or Send would fail on a
        // wrong or silent line.
        ASSERT_TRUE(Eventually([&] { return Link().BytesReceived() > before; }));
    }
    Bytes Receive(uint32_t count) {
        Bytes b(count);
        uint32_t n = 0;
        EXPECT_EQ(serial::ReadPort(port, b.data(), count, nullptr, &n),
                  serial::IoResult::Completed);
        // Cut to what really arrived, so a read that ran out of time gives a shorter vector and
        // the comparison with the expected bytes fails.
        b.resize(n);
        return b;
    }
    // Reads like the program's read worker: 25 sectors at a time.
    void ReadSectors(int32_t lba, uint32_t count) {
        // The last call takes the remainder: 75 sectors go as 25, 25, 25 and 74 as 25, 25, 24.
        for (uint32_t done = 0; done < count; done += 25)
            measurement->OnSectorsRead(lba + int32_t(done), std::min(25u, count - done));
    }
    // Builds the expected 14 bytes: the sequence number and six error counts, each 16 bits with
    // the high byte first, so sequence 3 begins 00 03. The counts come from a fresh FakeMedium,
    // which must give the same values for a sector as the fixture's own.
    static Bytes Record(uint16_t sequence, int32_t lba) {
        test::FakeMedium disc;
        ErrorCounts e = disc.ErrorsAt(lba);
        Bytes r;
        for (uint16_t v : {sequence, e.e11, e.e21, e.e31, e.e12, e.e22, e.e32}) {
            r.push_back(uint8_t(v >> 8));
            r.push_back(uint8_t(v));
        }
        return r;
    }
};

TEST_F(AnalyzerLinkTest, PublishesTheTerminalAsComN) {
    EXPECT_EQ(Link().LinkPath(), (folder / "COM1").string());
    EXPECT_EQ(fs::read_symlink(folder / "COM1").string(), Link().TerminalPath());
    measurement->Stop();
    // symlink_status looks at the link itself. Plain exists would follow it and also report false
    // for a link left behind whose terminal is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "COM1")));
}

// Each record carries the first sector of its group of 75, so 225 sectors from 7500 give records
// for 7500, 7575 and 7650.
TEST_F(AnalyzerLinkTest, OneRecordPerSeventyFiveSectorsRead) {
    Send(0x10);
    ASSERT_TRUE(Link().Streaming());
    ReadSectors(7500, 3 * 75);
    EXPECT_EQ(Receive(14), Record(0, 7500));
    EXPECT_EQ(Receive(14), Record(1, 7575));
    EXPECT_EQ(Receive(14), Record(2, 7650));
    // 74 more sectors give nothing; the 75th gives the next record.
    ReadSectors(9000, 74);
    // This sector completes the group, yet the record is for 9000, where the group began, not for
    // 9074.
    measurement->OnSectorsRead(9074, 1);
    EXPECT_EQ(Receive(14), Record(3, 9000));
}

TEST_F(AnalyzerLinkTest, SecondStartDoesNotRestartTheStream) {
    Send(0x10);
    ReadSectors(0, 50);
    nowMs = 900;
    Send(0x10);
    nowMs = 1500; // past the first start's second, inside the second start's
    ASSERT_TRUE(Link().Streaming());
    // 50 sectors before the second start and 25 after make 75. Had the second start reset the
    // count, it would stand at 25 and no record would come.
    ReadSectors(50, 25);
    EXPECT_EQ(Receive(14), Record(0, 0)) << "the count of 75 went on across the second start";
}

// The limit runs from the last byte that keeps the stream alive: the poll at 800 carries it
// through 1800, and at 1801 it is off.
TEST_F(AnalyzerLinkTest, StreamStopsAfterASecondWithoutPolls) {
    Send(0x10);
    nowMs = 800;
    Send(0x00);
    nowMs = 1800; // 1000 after the poll: still on
    ReadSectors(0, 75);
    EXPECT_EQ(Receive(14), Record(0, 0));
    nowMs = 1801;
    EXPECT_FALSE(Link().Streaming());
    ReadSectors(75, 75); // sent nowhere
    Send(0x00);          // a poll does not start it again
    ReadSectors(150, 75);
    Send(0x10);
    ReadSectors(3000, 75);
    // Both numbers matter: sequence 0 shows a new stream, and sector 3000 shows that no record
    // from 75 or 150 was waiting ahead of it.
    EXPECT_EQ(Receive(14), Record(0, 3000)) << "nothing was sent while the stream was off";
}

TEST_F(AnalyzerLinkTest, TrayByteTogglesTheTray) {
    Send(0x20);
    EXPECT_EQ(medium.trayToggles, 1);
    Send(0x20);
    EXPECT_EQ(medium.trayToggles, 2);
}

TEST_F(AnalyzerLinkTest, WrongLineSettingsGetNoAnswer) {
    Send(0x10);
    SetLine(9600);
    ReadSectors(0, 75); // no record on the wrong line
    // Long past the first stream's second, so if the start byte sent next were obeyed, Streaming()
    // would be true below.
    nowMs = 5000;
    Send(0x10); // ignored
    Send(0x20); // ignored
    EXPECT_EQ(medium.trayToggles, 0);
    EXPECT_FALSE(Link().Streaming());

    SetLine(38400);
    Send(0x10);
    ReadSectors(750, 75);
    // Sequence 0 for sector 750: neither the earlier stream nor the sectors read on the wrong line
    // left anything behind.
    EXPECT_EQ(Receive(14), Record(0, 750));
}

TEST_F(AnalyzerLinkTest, SilentLinkNeitherAnswersNorStreams) {
    Send(0x10);
    // Silence does not end the stream. The clock stands still in this test, so the stream is still
    // within its second when the link speaks again.
    measurement->SetSerialSilent(true);
    ReadSectors(0, 75);
    Send(0x20);
    EXPECT_EQ(medium.trayToggles, 0);
    measurement->SetSerialSilent(false);
    Send(0x10);
    ReadSectors(150, 75);
    // The sequence number went up for the unsent record too, so the program can see the gap.
    EXPECT_EQ(Receive(14), Record(1, 150)) << "the record of sector 0 was never sent";
}

TEST_F(AnalyzerLinkTest, GarbledRecordsForTheNextN) {
    Send(0x10);
    // A short record loses its last byte. Two are cut and the third is whole, so the link carries
    // 13 + 13 + 14 = 40 bytes with nothing between records.
    measurement->GarbleSerialRecords(2, RecordGarble::ShortRecord);
    ReadSectors(0, 3 * 75);
    Bytes expected = Record(0, 0);
    expected.pop_back();
    Bytes second = Record(1, 75);
    second.pop_back();
    expected.insert(expected.end(), second.begin(), second.end());
    Bytes third = Record(2, 150);
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(Receive(13 + 13 + 14), expected);

    measurement->GarbleSerialRecords(1, RecordGarble::BadBytes);
    ReadSectors(225, 2 * 75);
    Bytes bad = Record(3, 225);
    // Bad bytes leave the two sequence bytes alone and turn the other twelve into FF. The
    // numbering runs on from the short records, so this is record 3.
    std::fill(bad.begin() + 2, bad.end(), uint8_t(0xFF));
    EXPECT_EQ(Receive(14), bad);
    EXPECT_EQ(Receive(14), Record(4, 300));
}

// The records alone stop (as an analyzer whose stream dies mid-disc): at once, from a sector
// on, or not at all; the link still takes its bytes, so the program can still move the tray.
TEST_F(AnalyzerLinkTest, RecordsStopWhileTheLinkStillTakesItsBytes) {
    // The 600 sectors read make eight records, starting at 0, 75 and so on up to 525. A record is
    // lost if its group reaches the silent sector: from 300 on, four remain; from 599, the last
    // sector of the eighth group, seven remain; 600 is never reached, so all eight come and the
    // state still shows the waiting sector.
    struct Case {
        const char* what;
        std::function<void(AnalyzerSerialLink&)> set;
        uint32_t records; // of the eight seconds read, from the first
        const char* state;
    } cases[] = {
        {"on", [](AnalyzerSerialLink& l) { l.SetRecordsSilent(true); }, 0, "silent=yes"},
        {"from 300", [](AnalyzerSerialLink& l) { l.SetRecordsSilentFrom(300); }, 4, "silent=yes"},
        {"from 0", [](AnalyzerSerialLink& l) { l.SetRecordsSilentFrom(0); }, 0, "silent=yes"},
        {"from 599", [](AnalyzerSerialLink& l) { l.SetRecordsSilentFrom(599); }, 7, "silent=yes"},
        {"from past the reads", [](AnalyzerSerialLink& l) { l.SetRecordsSilentFrom(600); }, 8,
         "silent=from-lba=600"},
        {"on, then off",
         [](AnalyzerSerialLink& l) {
             l.SetRecordsSilent(true);
             l.SetRecordsSilent(false);
         },
         8, "silent=no"},
    };
    // Every read in the loop asks for more than should come and so runs into its time limit; 200
    // ms keeps the six cases short.
    serial::Timeouts shortWait;
    shortWait.ReadTotalTimeoutConstant = 200;
    ASSERT_TRUE(serial::SetTimeouts(port, shortWait));
    int toggles = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Link().SetRecordsSilent(false);
        nowMs += 5000; // the last stream has stopped: this start begins at record 0
        Send(0x10);
        // Set once the stream is running, so a missing record is due to the fault and not to a
        // start that failed.
        c.set(Link());
        ReadSectors(0, 600);
        Bytes expected;
        for (uint16_t i = 0; i < c.records; ++i) {
            Bytes r = Record(i, 75 * i);
            expected.insert(expected.end(), r.begin(), r.end());
        }
        // Asks for 14 bytes more than expected, so one record too many would be read and seen.
        // Otherwise the read ends on its time limit with exactly the expected bytes.
        EXPECT_EQ(Receive(uint32_t(expected.size()) + 14), expected);
        EXPECT_EQ(Link().DescribeRecordFaults().rfind(c.state, 0), 0u)
            << Link().DescribeRecordFaults();
        Send(0x20);
        EXPECT_EQ(medium.trayToggles, ++toggles);
    }
}

// The drive reads on while the link moves: the old terminal hangs up, the new one streams.
TEST_F(AnalyzerLinkTest, MovesToAnotherPortWhileTheDriveReads) {
    Send(0x10);
    std::atomic<bool> reading{true};
    // Reads groups of 75 without pause, starting again at 0 after sector 299999, so that the move
    // happens while records are being produced.
    std::thread drive([&] {
        for (int32_t lba = 0; reading; lba += 75)
            ReadSectors(lba % 300000, 75);
    });
    std::string why;
    EXPECT_TRUE(Link().MoveTo(2, &why)) << why;
    EXPECT_EQ(Link().PortNumber(), 2);
    EXPECT_EQ(Link().LinkPath(), (folder / "COM2").string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "COM1")));
    uint8_t byte = 0x10;
    uint32_t n = 0;
    // The handle still belongs to the terminal of COM1, so a write must fail now that this
    // terminal has hung up.
    EXPECT_NE(serial::WritePort(port, &byte, 1, nullptr, &n), serial::IoResult::Completed);
    serial::ClosePort(port);

    OpenLink("COM2");
    ASSERT_FALSE(HasFatalFailure());
    reading = false;
    // The drive thread must be finished before the stream starts again; its sectors would
    // otherwise mix into the count and the record would not be number 0 for sector 7500.
    drive.join();
    EXPECT_FALSE(Link().Streaming()); // a new terminal starts without a stream
    Send(0x10);
    ReadSectors(7500, 75);
    EXPECT_EQ(Receive(14), Record(0, 7500));
}

} // namespace
} // namespace rvk::emulator
