// The emulator process with a loader on its bench: the port published beside the analyzer's
// link, the control commands, the analyzer's tray byte moving the tray the loader fills (and
// showing in the loader's journal), the control command that spoils the link's records, and
// both moved to other ports while they run.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Benches.h"
#include "EmulatorProcess.h"
#include "serial/Serial.h"

namespace benches = rvk::test::benches;

namespace rvk::emulator {
namespace {

// The tests count on these names and numbers: drive D at 0:0, whose link is opened as COM1
// although no link number is given, the loader on COM3, and an input stack that gives up its audio
// disc first and keeps the data disc.
const std::string kBench = benches::kPlainAdapter + benches::Analyzer("0:0", "letter=D") +
                           "loader model=1 port=3 input=audio,data move-ms=100\n";

// The condition runs up to 1001 times, so it must be harmless to repeat. A condition that never
// holds costs at least 1000 waits of 5 ms, about five seconds.
bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more look after the last sleep, so that a change during that sleep still counts.
    return done();
}

// The caller owns the handle and must close it, but only on success. A port that opens and then
// refuses its settings is closed here, so both failures come back as kInvalidPort.
serial::PortHandle OpenLine(const char* name, serial::Parity parity) {
    serial::PortHandle port = serial::OpenPort(name);
    if (port == serial::kInvalidPort) return port;
    serial::LineSettings line;
    line.baudRate = 38400;
    line.parity = parity;
    serial::Timeouts t;
    // Ten seconds leaves room for the loader to move a disc before it answers, while a loader that
    // stays silent fails the test instead of hanging it.
    t.ReadTotalTimeoutConstant = 10000;
    if (!serial::SetLineSettings(port, line) || !serial::SetTimeouts(port, t)) {
        serial::ClosePort(port);
        return serial::kInvalidPort;
    }
    return port;
}

// True only when the write completed and took the byte, so a write that ends with nothing sent
// counts as a failure.
bool SendByte(serial::PortHandle port, char byte) {
    uint32_t n = 0;
    return serial::WritePort(port, &byte, 1, nullptr, &n) == serial::IoResult::Completed && n == 1;
}

// The analyzer's tray byte opens D's tray, then the loader's load answers 'X'.
void OpenTrayAndLoad(EmulatorProcess& emulator, serial::PortHandle analyzer,
                     serial::PortHandle loader) {
    // ASSERT needs a void function and returns from this helper alone, so a calling test carries
    // on with its next line after a failure here.
    ASSERT_TRUE(SendByte(analyzer, 0x20));
    // The two ports are independent lines, so the order of the writes alone does not put the
    // opening before the load. Polling the tray state does, and the load needs the tray open.
    ASSERT_TRUE(Eventually([&] {
        return emulator.Ctl({"tray", "D", "show"}).find("tray=open") != std::string::npos;
    }));
    ASSERT_TRUE(SendByte(loader, 'I'));
    char reply = 0;
    uint32_t n = 0;
    ASSERT_EQ(serial::ReadPort(loader, &reply, 1, nullptr, &n), serial::IoResult::Completed);
    // The count is checked before the reply, so that a read that brought no byte is not mistaken
    // for a wrong answer.
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(reply, 'X');
}

TEST(LoaderProcess, LoadsIntoTheTrayTheAnalyzerLinkOpened) {
    EmulatorProcess emulator(kBench);
    ASSERT_TRUE(emulator.Started()) << emulator.StartError();
    serial::PortHandle analyzer = OpenLine("COM1", serial::Parity::Mark);
    serial::PortHandle loader = OpenLine("COM3", serial::Parity::None);
    ASSERT_NE(analyzer, serial::kInvalidPort);
    ASSERT_NE(loader, serial::kInvalidPort);

    OpenTrayAndLoad(emulator, analyzer, loader);
    // The same byte that opened the tray now closes it, as it toggles.
    ASSERT_TRUE(SendByte(analyzer, 0x20));
    // Both conditions must hold in one answer: the tray is closed and the drive reports a disc in
    // it.
    EXPECT_TRUE(Eventually([&] {
        std::string disc = emulator.Ctl({"disc", "D", "show"});
        return disc.find("tray=closed") != std::string::npos &&
               disc.find("disc=\"none\"") == std::string::npos;
    }));
    // The input began with audio and data, so one disc is left after a single load.
    std::string show = emulator.Ctl({"loader", "show"});
    EXPECT_NE(show.find("bin 2 input count=1"), std::string::npos) << show;
    EXPECT_NE(show.find("last=I"), std::string::npos) << show;
    EXPECT_EQ(emulator.Ctl({"loader", "fault", "bogus"}), "error unknown loader fault 'bogus'");
    // The toggles came through the analyzer's link, the load through the loader's port.
    const std::string journal = emulator.Ctl({"loader", "journal"});
    // Offsets into the journal stand for time, so comparing them checks the order: opened, loaded,
    // closed.
    const size_t opened = journal.find(" D=open\n"), load = journal.find(" bytes=\"I\" "),
                 closed = journal.find(" D=closed\n");
    // Searching backwards from position 0 can match only at the very start, so this says the
    // journal begins with a tray entry.
    EXPECT_EQ(journal.rfind("tray t=", 0), 0u) << journal;
    EXPECT_LT(opened, load) << journal;
    EXPECT_LT(load, closed) << journal;
    EXPECT_NE(journal.find("answer=\"X\" during=none D=open:audio\n"), std::string::npos)
        << journal;
    serial::ClosePort(analyzer);
    serial::ClosePort(loader);
}

// All the cases run against one emulator, so each answer depends on the rows before it.
TEST(AnalyzerSerialCommand, SpoilsTheRecordsAndAnswersTheLinksState) {
    EmulatorProcess emulator(benches::kOneAnalyzer);
    ASSERT_TRUE(emulator.Started()) << emulator.StartError();
    using Words = std::vector<std::string>;
    // Nothing starts the link streaming in this test, so every state answer ends the same way.
    const std::string kRest = " streaming=no records=0\n";
    struct Case {
        Words words;
        std::string answer;
    } cases[] = {
        {{"serial", "D", "show"}, "silent=no garble=0" + kRest},
        {{"serial", "0:0", "silent", "from-lba=300"}, "silent=from-lba=300 garble=0" + kRest},
        {{"serial", "D", "garble", "3", "bad"}, "silent=from-lba=300 garble=3 bad" + kRest},
        {{"serial", "D", "garble", "2", "short"}, "silent=from-lba=300 garble=2 short" + kRest},
        {{"serial", "D", "garble", "0", "short"}, "silent=from-lba=300 garble=0" + kRest},
        {{"serial", "D", "silent", "off"}, "silent=no garble=0" + kRest},
        {{"serial", "D", "silent", "on"}, "silent=yes garble=0" + kRest},
        {{"serial", "D", "silent", "maybe"}, "error serial silent on|off|from-lba=N"},
        {{"serial", "D", "silent", "from-lba=-1"}, "error serial silent on|off|from-lba=N"},
        {{"serial", "D", "silent"}, "error serial silent on|off|from-lba=N"},
        {{"serial", "D", "garble", "3"}, "error serial garble N short|bad (N 0-65535)"},
        {{"serial", "D", "garble", "65536", "bad"}, "error serial garble N short|bad (N 0-65535)"},
        {{"serial", "D", "mute"}, "error unknown serial command 'mute'"},
        {{"serial", "E", "show"}, "error drive E has no serial link"},
        {{"serial", "Q", "show"}, "error no drive Q"},
        {{"serial"}, "error serial needs a drive and silent, garble or show"},
    };
    // Keep the order of the rows. The from-lba=300 set through 0:0 still shows in the garble rows
    // sent to D, until "silent off" clears it. The last accepted setting is "silent on", which the
    // tray check after the loop builds on.
    for (const Case& c : cases) {
        // The joined words name the failing row, as many rows share an answer.
        std::string line;
        for (const std::string& w : c.words)
            line += w + " ";
        EXPECT_EQ(emulator.Ctl(c.words), c.answer) << line;
    }
    // Silent records leave the link taking its bytes: the tray byte still moves the tray.
    serial::PortHandle analyzer = OpenLine("COM1", serial::Parity::Mark);
    ASSERT_NE(analyzer, serial::kInvalidPort);
    ASSERT_TRUE(SendByte(analyzer, 0x20));
    EXPECT_TRUE(Eventually([&] {
        return emulator.Ctl({"tray", "D", "show"}).find("tray=open") != std::string::npos;
    }));
    serial::ClosePort(analyzer);
}

// The analyzer line names no link number, so this clash is with the COM1 it gets by default.
TEST(LoaderProcess, RefusesAPortAnAnalyzerUses) {
    EmulatorProcess emulator(benches::kPlainAdapter + benches::Analyzer("0:0", "") +
                             "loader model=1 port=1\n");
    EXPECT_FALSE(emulator.Started());
    EXPECT_NE(emulator.StartError().find("loader port COM1 is an analyzer's link"),
              std::string::npos)
        << emulator.StartError();
}

// A port the program holds open while the emulator moves its end: the line has hung up.
bool HungUp(serial::PortHandle port) {
    // On a live line this zero byte would really be sent, so call it only where the port is
    // expected to be dead.
    char byte = 0;
    uint32_t n = 0;
    return serial::WritePort(port, &byte, 1, nullptr, &n) != serial::IoResult::Completed;
}

TEST(LoaderProcess, TheLinkAndTheLoaderMoveToAnotherPort) {
    EmulatorProcess emulator(benches::kPlainAdapter + benches::Analyzer("0:0", "letter=D link=2") +
                             "loader model=1 port=3 input=audio move-ms=100\n");
    ASSERT_TRUE(emulator.Started()) << emulator.StartError();
    serial::PortHandle analyzer = OpenLine("COM2", serial::Parity::Mark);
    serial::PortHandle loader = OpenLine("COM3", serial::Parity::None);
    ASSERT_NE(analyzer, serial::kInvalidPort);
    ASSERT_NE(loader, serial::kInvalidPort);
    // With link=2 the analyzer leaves its default number unused, so COM1 does not open.
    EXPECT_EQ(serial::OpenPort("COM1"), serial::kInvalidPort);

    struct Case {
        std::vector<std::string> words;
        std::string answer;
    } cases[] = {
        {{"link", "D", "port", "3"}, "error COM3 is taken"},
        {{"link", "D", "port", "5"}, "error link DRIVE port N (N 1-4)"},
        {{"link", "D", "to", "1"}, "error link DRIVE port N (N 1-4)"},
        {{"link", "Q", "port", "1"}, "error no drive Q"},
        {{"loader", "port", "2"}, "error COM2 is taken"},
        {{"loader", "port", "0"}, "error loader port N (N 1-4)"},
        {{"link", "D", "port", "4"}, "link=COM4\n"},
        {{"loader", "port", "2"}, "port=COM2\n"}, // the link's old number is free again
    };
    // The order matters here too: "loader port 2" is refused while the link holds COM2 and
    // accepted once the link has gone to COM4.
    for (const Case& c : cases)
        EXPECT_EQ(emulator.Ctl(c.words), c.answer) << c.words[0] << " " << c.words.back();
    // The old handles must stay open until here, because the hang-up is seen through them. They
    // still have to be closed afterwards.
    EXPECT_TRUE(HungUp(analyzer));
    EXPECT_TRUE(HungUp(loader));
    serial::ClosePort(analyzer);
    serial::ClosePort(loader);

    // The moved ends answer on their new numbers, with the loader's bins as they were.
    analyzer = OpenLine("COM4", serial::Parity::Mark);
    loader = OpenLine("COM2", serial::Parity::None);
    ASSERT_NE(analyzer, serial::kInvalidPort);
    ASSERT_NE(loader, serial::kInvalidPort);
    // The loader left COM3 and nothing took it over, so the number no longer opens.
    EXPECT_EQ(serial::OpenPort("COM3"), serial::kInvalidPort);
    // One pass tests both moved ends: the tray byte goes through COM4 and the load through COM2,
    // using the single audio disc still in the input.
    OpenTrayAndLoad(emulator, analyzer, loader);
    EXPECT_NE(emulator.Ctl({"loader", "show"}).find("port=COM2 line=ok"), std::string::npos);
    serial::ClosePort(analyzer);
    serial::ClosePort(loader);
}

TEST(LoaderProcess, ADriveLineTakesAFreeLinkNumberOnly) {
    // The first bench gives two drives the same number, the second a number outside 1 to 4.
    for (const std::string& bench : {benches::kPlainAdapter + benches::Analyzer("0:0", "link=2") +
                                         benches::Analyzer("0:1", "link=2"),
                                     benches::kPlainAdapter + benches::Analyzer("0:0", "link=5")}) {
        EmulatorProcess emulator(bench);
        EXPECT_FALSE(emulator.Started()) << bench;
    }
    // Here the link number is written out, unlike the default COM1 in RefusesAPortAnAnalyzerUses,
    // and the loader is refused in the same way.
    EmulatorProcess emulator(benches::kPlainAdapter + benches::Analyzer("0:0", "link=3") +
                             "loader model=1 port=3\n");
    EXPECT_FALSE(emulator.Started());
    EXPECT_NE(emulator.StartError().find("loader port COM3 is an analyzer's link"),
              std::string::npos)
        << emulator.StartError();
}

} // namespace
} // namespace rvk::emulator
