// The emulated autoloader on a real pseudo-terminal, spoken to through the program's own serial
// layer, with the analyzer drives on an in-process bus.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "AnalyzerDrive.h"
#include "AutoLoader.h"
#include "Benches.h"
#include "DiscLibrary.h"
#include "LoaderKind.h"
#include "TestBench.h"
#include "serial/Serial.h"
#include "sync/Clock.h"

namespace benches = rvk::test::benches;

namespace rvk::emulator {
namespace {

namespace fs = std::filesystem;

const std::string kTwoAnalyzers = benches::kPlainAdapter + benches::Analyzer("0:0", "letter=D") +
                                  benches::Analyzer("0:1", "letter=E");

class LoaderTest : public ::testing::Test {
protected:
    fs::path folder;
    TestBench bench;
    ScsiBus& bus = bench.bus;
    LoaderKind loaderKind{bench.bench, ""};
    std::unique_ptr<AutoLoader> loader;
    serial::PortHandle port = serial::kInvalidPort;
    std::atomic<uint64_t> driveNow{1000};

    static void SetUpTestSuite() { rvk::sync::Clock::Instance().SetScale(50); }

    // words: the loader line after "loader"; the bench has analyzers D and E, trays closed.
    void Open(const std::string& loaderLine, uint32_t baud) {
        std::string templ = (fs::temp_directory_path() / "rvk-loader-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        folder = templ;
        std::string error;
        ASSERT_TRUE(bench.Load(std::string(kTwoAnalyzers) + "loader " + loaderLine + "\n", error))
            << error;
        const std::optional<LoaderSetup>& setup = loaderKind.Setup();
        ASSERT_TRUE(setup);
        for (char letter : {'D', 'E'})
            Drive(letter).SetTiming([this] { return driveNow.load(); }, [](uint32_t) {});
        loader = std::make_unique<AutoLoader>(bus, *setup, folder.string());
        ASSERT_TRUE(loader->Start(&error)) << error;
        unsetenv("RVK_COM3");
        setenv("RVK_SERIAL_DIR", folder.c_str(), 1);
        port = serial::OpenPort("COM3");
        ASSERT_NE(port, serial::kInvalidPort) << serial::GetLastPortError();
        SetLine(baud);
        serial::Timeouts t;
        t.ReadTotalTimeoutMultiplier = 1;
        t.ReadTotalTimeoutConstant = 10000; // as the program sets it
        ASSERT_TRUE(serial::SetTimeouts(port, t));
    }
    void TearDown() override {
        if (port != serial::kInvalidPort) serial::ClosePort(port);
        loader.reset();
        unsetenv("RVK_SERIAL_DIR");
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }

    void SetLine(uint32_t baud) {
        serial::LineSettings line; // 8 data bits, no parity, 1 stop bit
        line.baudRate = baud;
        ASSERT_TRUE(serial::SetLineSettings(port, line));
    }
    AnalyzerDrive& Drive(char letter) {
        AnalyzerDrive* found = nullptr;
        bus.WithDrive(*bus.AddressOfLetter(letter),
                      [&](BusDrive& d) { found = dynamic_cast<AnalyzerDrive*>(d.device.get()); });
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // Sends the bytes and reads count bytes as the program's blocking read does.
    std::string Ask(const std::string& bytes, uint32_t count) {
        uint32_t n = 0;
        EXPECT_EQ(serial::WritePort(port, bytes.data(), uint32_t(bytes.size()), nullptr, &n),
                  serial::IoResult::Completed);
        std::string reply(count, '\0');
        n = 0;
        EXPECT_EQ(serial::ReadPort(port, reply.data(), count, nullptr, &n),
                  serial::IoResult::Completed);
        reply.resize(n);
        return reply;
    }
    std::string Ctl(const std::string& line) {
        std::vector<std::string> words;
        size_t at = 0;
        while (at < line.size()) {
            size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        return loader->Control(words);
    }
    std::vector<std::string> Bin(int bin) { return loader->World().BinDiscs(bin); }
    std::vector<uint8_t> SenseOfTur(char letter) {
        ScsiCommand tur;
        tur.cdb.assign(6, 0);
        BusReply r = bus.Execute(*bus.AddressOfLetter(letter), tur);
        if (r.targetStatus == 0) return {};
        return {uint8_t(r.sense[2] & 0x0F), r.sense[12], r.sense[13]};
    }
};

using Strings = std::vector<std::string>;

// Each model answers its identity request only at its own line speed; a wrong speed is met
// with silence, as the program's detection relies on.
struct IdentityCase {
    int model;
    uint32_t speed, wrongSpeed;
    std::string request;
    size_t length, at;
    std::string expected;
};

class LoaderIdentity : public LoaderTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(LoaderIdentity, AnswersAtItsOwnSpeedOnly) {
    const IdentityCase& c = GetParam();
    Open("model=" + std::to_string(c.model) + " port=3", c.wrongSpeed);
    EXPECT_EQ(Ask(c.request, uint32_t(c.length)), "");
    SetLine(c.speed);
    std::string reply = Ask(c.request, uint32_t(c.length));
    ASSERT_EQ(reply.size(), c.length);
    EXPECT_EQ(reply.substr(c.at, c.expected.size()), c.expected);
    if (c.model != 1) {
        EXPECT_NE(reply.substr(0, 15), "\"Mediatechnics\"");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, LoaderIdentity,
    ::testing::Values(IdentityCase{1, 38400, 9600, "V", 26, 0, "\"Mediatechnics\""},
                      IdentityCase{3, 9600, 38400, "V", 26, 9, "LCB-014"},
                      IdentityCase{2, 9600, 38400, "0201", 18, 0, "Ferret2 Controller"}));

TEST_F(LoaderTest, DigitModelIgnoresTheLetterIdentityAndNamesItselfOnReset) {
    Open("model=2 port=3", 9600);
    EXPECT_EQ(Ask("V", 26), "");
    EXPECT_EQ(Ask("X", 18), "Ferret2 Controller");
}

TEST_F(LoaderTest, LetterLoadDropsTheDiscIntoTheOpenTrayAndTheClosedTraySpinsItUp) {
    Open("model=1 port=3 input=audio,data move-ms=1000", 38400);
    // No tray open: the load fails with its error number.
    EXPECT_EQ(Ask("I", 1), "E");
    EXPECT_EQ(Ask("S", 2), "90");
    Drive('D').ToggleTray(); // the analyzer's tray byte
    EXPECT_EQ(Ask("I", 1), "X");
    EXPECT_EQ(Ask("M", 2), "M0");
    EXPECT_EQ(Bin(LoaderWorld::kInputBin), Strings{"data"});
    ASSERT_TRUE(Drive('D').Disc());
    EXPECT_TRUE(Drive('D').TrayOpen());
    EXPECT_EQ(SenseOfTur('D'), (std::vector<uint8_t>{2, 0x3A, 0x02}));
    Drive('D').ToggleTray();
    EXPECT_EQ(SenseOfTur('D'), (std::vector<uint8_t>{2, 0x04, 0x01}));
    driveNow += CdDrive::kSpinUpMs;
    EXPECT_EQ(SenseOfTur('D'), (std::vector<uint8_t>{6, 0x28, 0x00}));
    EXPECT_EQ(SenseOfTur('D'), std::vector<uint8_t>{});
    // A closed tray cannot be loaded again; E's tray is the only one open now.
    Drive('E').ToggleTray();
    EXPECT_EQ(Ask("I", 1), "X");
    EXPECT_TRUE(Drive('E').Disc());
    EXPECT_EQ(Ask("I", 1), " "); // the input bin is empty now
}

TEST_F(LoaderTest, LoadServesTheFirstOpenEmptyTrayInServesOrder) {
    Open("model=3 port=3 input=audio,data serves=E,D move-ms=0", 9600);
    Drive('D').ToggleTray();
    Drive('E').ToggleTray();
    EXPECT_EQ(Ask("I", 1), "X");
    EXPECT_TRUE(Drive('E').Disc());
    EXPECT_FALSE(Drive('D').Disc());
    EXPECT_EQ(Ask("I", 1), "X"); // E holds a disc: D is next
    EXPECT_TRUE(Drive('D').Disc());
}

TEST_F(LoaderTest, UnloadAndRejectSortTheTraysDiscs) {
    Open("model=1 port=3 input=audio,data,mixed move-ms=500", 38400);
    Drive('D').ToggleTray();
    ASSERT_EQ(Ask("I", 1), "X");
    EXPECT_EQ(Ask("A", 1), "X");
    EXPECT_EQ(Ask("M", 2), "M2");
    EXPECT_EQ(Bin(LoaderWorld::kOutputBin), Strings{"audio"});
    EXPECT_FALSE(Drive('D').Disc());
    // Nothing left in the tray to take.
    EXPECT_EQ(Ask("A", 1), "E");
    EXPECT_EQ(Ask("S", 2), "30");
    // Reject in two steps, the tray closed between them as the program does.
    ASSERT_EQ(Ask("I", 1), "X");
    EXPECT_EQ(Ask("G", 1), "X");
    EXPECT_FALSE(Drive('D').Disc());
    Drive('D').ToggleTray();
    EXPECT_EQ(Ask("R", 1), "X");
    Drive('D').ToggleTray();
    EXPECT_EQ(Bin(LoaderWorld::kRejectBin), Strings{"data"});
    // 'R' alone takes the tray's disc to the reject bin.
    ASSERT_EQ(Ask("I", 1), "X");
    EXPECT_EQ(Ask("R", 1), "X");
    EXPECT_EQ(Bin(LoaderWorld::kRejectBin), (Strings{"mixed", "data"}));
}

// Faults by the control interface and the error numbers the cycles look for.
TEST_F(LoaderTest, FaultsGiveTheirErrorNumbers) {
    Open("model=1 port=3 input=audio,data output-capacity=1 move-ms=0", 38400);
    Drive('D').ToggleTray();
    EXPECT_EQ(Ctl("fault error 0x5A"), "ok\n");
    EXPECT_EQ(Ask("I", 1), "E");
    EXPECT_EQ(Ask("S", 2), "5A");
    EXPECT_EQ(Bin(LoaderWorld::kInputBin).size(), 2u); // nothing moved
    EXPECT_EQ(Ask("I", 1), "X");                       // only the next operation

    EXPECT_EQ(Ctl("fault stuck"), "ok\n");
    EXPECT_EQ(Ask("A", 1), "E");
    EXPECT_EQ(Ask("S", 2), "B0");
    EXPECT_TRUE(Drive('D').Disc());
    EXPECT_EQ(Ctl("fault stuck off"), "ok\n");

    EXPECT_EQ(Ctl("fault full reject"), "ok\n");
    EXPECT_EQ(Ask("R", 1), "E");
    EXPECT_EQ(Ask("S", 2), "50");
    EXPECT_EQ(Ask("A", 1), "X"); // fills the output bin (capacity 1)
    ASSERT_EQ(Ask("I", 1), "X");
    EXPECT_EQ(Ask("A", 1), "E");
    EXPECT_EQ(Ask("S", 2), "A0");
    // Reset clears the error number; 'E' answers and clears it too.
    EXPECT_EQ(Ask(std::string("\x03") + "CS", 2), "00");

    EXPECT_EQ(Ctl("fault empty-input"), "ok\n");
    EXPECT_EQ(Ask("R", 1), "E"); // reject bin still forced full
    EXPECT_EQ(Ctl("clear-faults"), "ok\n");
    EXPECT_EQ(Ask("R", 1), "X");
    EXPECT_EQ(Ask("I", 1), " ");

    EXPECT_EQ(Ctl("fault silent"), "ok\n");
    EXPECT_EQ(Ask("V", 26), "");
    EXPECT_EQ(Ctl("fault silent off"), "ok\n");
    EXPECT_EQ(Ask("V", 26).size(), 26u);
    EXPECT_EQ(Ctl("fault error 256"), "error fault error needs a number 0-255\n");
}

TEST_F(LoaderTest, ShakeOptionTogglesOnModel3Only) {
    Open("model=3 port=3", 9600);
    EXPECT_EQ(Ask("T", 1), "1");
    EXPECT_EQ(Ask("T", 1), "0");
    EXPECT_EQ(Ask("E", 1), "X");
}

TEST_F(LoaderTest, LetterModel1HasNoShakeOption) {
    Open("model=1 port=3", 38400);
    EXPECT_EQ(Ask("T", 1), "");
}

TEST_F(LoaderTest, DigitMovesAnswerAndStatusPollsReportTheMove) {
    Open("model=2 port=3 input=audio move-ms=2000", 9600);
    EXPECT_EQ(Ask("51", 1), "6"); // no tray open: try again
    Drive('D').ToggleTray();
    EXPECT_EQ(Ask("61", 1), "1"); // bin 3 is empty
    EXPECT_EQ(Ask("51", 1), "0");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Ask("R", 1), "0");
    EXPECT_TRUE(Drive('D').Disc());
    EXPECT_EQ(Ask("15", 1), "0"); // back to bin 2, which now serves as an output bin
    EXPECT_EQ(Ask("R", 1), "0");
    EXPECT_EQ(Bin(2), Strings{"audio"});
    EXPECT_EQ(Ctl("fault error 6"), "ok\n");
    EXPECT_EQ(Ask("51", 1), "6");
    EXPECT_EQ(Ask("R", 1), "6");
    EXPECT_EQ(Ctl("fault stuck"), "ok\n");
    ASSERT_EQ(Ask("51", 1), "0");
    EXPECT_EQ(Ask("17", 1), "1"); // the disc was not taken
    EXPECT_EQ(Ctl("fault error 12"), "error fault error needs a digit 0-9\n");
}

TEST_F(LoaderTest, ShowListsBinsGripperAndLastCommand) {
    Open("model=1 port=3 input=audio,data move-ms=0", 38400);
    Drive('E').ToggleTray();
    ASSERT_EQ(Ask("I", 1), "X");
    std::string show = Ctl("show");
    EXPECT_NE(show.find("model=1 port=COM3 line=ok"), std::string::npos) << show;
    EXPECT_NE(show.find("last=I"), std::string::npos) << show;
    EXPECT_NE(show.find("bin 2 input count=1"), std::string::npos) << show;
    EXPECT_NE(show.find("discs=data\n"), std::string::npos) << show;
    EXPECT_NE(show.find("gripper=empty"), std::string::npos) << show;
}

// A labelled copy carries its label as its volume identifier and keeps it through the bins; a
// stuck copy does not come out of the tray, answered as each model answers a disc that cannot
// be removed.
struct StuckCase {
    int model;
    uint32_t baud;
    std::string load, unload, grip; // grip: "" where the model has none
    std::string loaded, refused, status;
};

class LoaderStuck : public LoaderTest, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(LoaderStuck, LabelledCopiesAreTrackedAndAStuckOneStaysInTheTray) {
    const StuckCase& c = GetParam();
    Open("model=" + std::to_string(c.model) +
             " port=3 input=cycle-good:G1,cycle-good:G2:stuck,cycle-bad move-ms=0",
         c.baud);
    auto volumeId = [&] {
        uint8_t user[2048] = {};
        auto disc = Drive('D').Disc();
        EXPECT_TRUE(disc && disc->UserData(16, user));
        return std::string(reinterpret_cast<char*>(user + 40), 32);
    };
    EXPECT_NE(Ctl("show").find("discs=cycle-good:G1,cycle-good:G2:stuck,cycle-bad\n"),
              std::string::npos)
        << Ctl("show");
    Drive('D').ToggleTray();
    ASSERT_EQ(Ask(c.load, 1), c.loaded);
    EXPECT_EQ(volumeId(), "G1" + std::string(30, ' '));
    EXPECT_NE(Ctl("show").find("trays D=open:cycle-good:G1 E=closed\n"), std::string::npos)
        << Ctl("show");
    ASSERT_EQ(Ask(c.unload, 1), c.loaded);
    EXPECT_EQ(Bin(LoaderWorld::kOutputBin), Strings{"cycle-good:G1"});

    ASSERT_EQ(Ask(c.load, 1), c.loaded);
    EXPECT_EQ(volumeId(), "G2" + std::string(30, ' '));
    for (const std::string& take : {c.unload, c.grip}) {
        if (take.empty()) continue;
        EXPECT_EQ(Ask(take, 1), c.refused) << take;
        if (!c.status.empty()) {
            EXPECT_EQ(Ask("S", 2), c.status);
        }
    }
    EXPECT_TRUE(Drive('D').Disc());
    EXPECT_NE(Ctl("show").find("trays D=open:cycle-good:G2:stuck E=closed\n"), std::string::npos)
        << Ctl("show");
    EXPECT_EQ(Bin(LoaderWorld::kOutputBin), Strings{"cycle-good:G1"});
    EXPECT_EQ(Bin(LoaderWorld::kRejectBin), Strings{});
    EXPECT_EQ(Bin(LoaderWorld::kInputBin), Strings{"cycle-bad"});
}

INSTANTIATE_TEST_SUITE_P(Models, LoaderStuck,
                         ::testing::Values(StuckCase{1, 38400, "I", "A", "G", "X", "E", "B0"},
                                           StuckCase{3, 9600, "I", "A", "G", "X", "E", "B0"},
                                           StuckCase{2, 9600, "51", "14", "", "0", "1", ""}));

// A disc swapped in by hand after a load is not taken for the loader's copy: it goes to the
// bin under its own name, and the trays show it as another's.
TEST_F(LoaderTest, ADiscSwappedInByHandKeepsItsOwnName) {
    Open("model=1 port=3 input=cycle-good:G1 move-ms=0", 38400);
    Drive('D').ToggleTray();
    ASSERT_EQ(Ask("I", 1), "X");
    std::string error;
    auto other = DiscLibrary::Find("data", error);
    ASSERT_TRUE(other) << error;
    Drive('D').InsertDisc(other);
    Drive('D').SetTrayOpen(true);
    EXPECT_EQ(loader->World().TraysText(), "D=open:other E=closed");
    ASSERT_EQ(Ask("A", 1), "X");
    EXPECT_EQ(Bin(LoaderWorld::kOutputBin), Strings{"DATA TEST"});
}

// The journal: each operation with its bytes, answer and the trays after it, the trays'
// toggles, bytes dropped unanswered, and bytes a second writer put in while an operation was
// under way (two programs' cycles overlapping on the shared port).
TEST_F(LoaderTest, JournalKeepsOperationsTogglesAndBytesThatCameMidOperation) {
    Open("model=1 port=3 input=cycle-good:G1 move-ms=2000", 38400);
    Drive('D').ToggleTray();
    // A reset and the poll after it in one write: the reset has no answer, so nothing overlaps.
    EXPECT_EQ(Ask("\x03"
                  "CM",
                  2),
              "M0");
    // Another writer's poll comes before the load has answered.
    EXPECT_EQ(Ask("IM", 3), "XM0");
    Drive('D').ToggleTray();
    SetLine(9600);
    EXPECT_EQ(Ask("V", 26), "");
    SetLine(38400);
    EXPECT_EQ(Ctl("fault silent"), "ok\n");
    EXPECT_EQ(Ask("S", 2), "");

    std::string journal = Ctl("journal");
    ASSERT_EQ(journal.rfind("ok\n", 0), 0u) << journal;
    std::vector<std::string> lines;
    std::vector<uint64_t> loadTimes;
    std::istringstream in(journal.substr(3));
    const std::regex time("(start|end|t)=([0-9]+)");
    for (std::string line; std::getline(in, line);) {
        if (line.find("bytes=\"I\"") != std::string::npos)
            for (std::sregex_iterator m(line.begin(), line.end(), time), e; m != e; ++m)
                loadTimes.push_back(std::stoull((*m)[2]));
        lines.push_back(std::regex_replace(line, time, "$1=T"));
    }
    const Strings expected = {
        "tray t=T D=open",
        "op start=T end=T bytes=\"\\x03C\" answer=none during=none D=open E=closed",
        "op start=T end=T bytes=\"M\" answer=\"M0\" during=none D=open E=closed",
        "op start=T end=T bytes=\"I\" answer=\"X\" during=\"M\" D=open:cycle-good:G1 E=closed",
        "op start=T end=T bytes=\"M\" answer=\"M0\" during=none D=open:cycle-good:G1 E=closed",
        "tray t=T D=closed",
        "ignored t=T bytes=\"V\" why=line",
        "ignored t=T bytes=\"S\" why=silent",
    };
    EXPECT_EQ(lines, expected) << journal;
    ASSERT_EQ(loadTimes.size(), 2u);
    EXPECT_GE(loadTimes[1] - loadTimes[0], 2000u) << "the move's program time";
    EXPECT_EQ(Ctl("journal clear"), "ok\n");
    EXPECT_EQ(Ctl("journal"), "ok\n");
    EXPECT_EQ(Ctl("journal all"), "error journal [clear]\n");
}

TEST(LoaderBench, LoaderLinesAreChecked) {
    struct Case {
        const char* words;
        const char* error;
    } cases[] = {
        {"model=4 port=3", "bad value in 'model=4'"},
        {"model=1 port=5", "bad value in 'port=5'"},
        {"model=1", "loader needs model= and port="},
        {"model=1 port=3 input=nosuchdisc", "loader input disc 'nosuchdisc'"},
        {"model=1 port=3 serves=D,D", "bad value in 'serves=D,D'"},
        {"model=1 port=3 colour=red", "unknown loader setting 'colour=red'"},
        {"model=1 port=3 input=data:", "loader input disc 'data:': bad label ''"},
        {"model=1 port=3 input=data:a/b", "loader input disc 'data:a/b': bad label 'a/b'"},
        {"model=1 port=3 input=data:L:sticky",
         "loader input disc 'data:L:sticky': 'sticky' after the label"},
        {"model=1 port=3 input=data:ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456",
         "loader input disc 'data:ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456': bad label"},
        {"model=1 port=3 input=nosuchdisc:L1", "loader input disc 'nosuchdisc:L1': no shipped"},
    };
    for (const Case& c : cases) {
        TestBench bench;
        LoaderKind kind(bench.bench, "");
        std::string error;
        EXPECT_FALSE(bench.Load(std::string("loader ") + c.words + "\n", error)) << c.words;
        EXPECT_EQ(error.rfind(std::string("line 1: ") + c.error, 0), 0u) << error;
    }
    TestBench bench;
    LoaderKind kind(bench.bench, "");
    std::string error;
    ASSERT_TRUE(
        bench.Load("loader model=2 port=4 input=audio,demo output-capacity=5 serves=e,d\n", error))
        << error;
    const std::optional<LoaderSetup>& setup = kind.Setup();
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->model, 2);
    EXPECT_EQ(setup->input, (std::vector<LoaderDisc>{{"audio", "", false}, {"demo", "", false}}));
    EXPECT_EQ(setup->outputCapacity, 5u);
    EXPECT_EQ(setup->serves, "ED");
    TestBench twice;
    LoaderKind twiceKind(twice.bench, "");
    EXPECT_FALSE(twice.Load("loader model=1 port=3\nloader model=1 port=4\n", error));
    EXPECT_EQ(error, "line 2: only one loader");
}

TEST(LoaderBench, ControlWithoutLoaderSaysSo) {
    TestBench bench;
    LoaderKind kind(bench.bench, "");
    const Bench& control = bench.bench;
    EXPECT_EQ(control.Handle({"loader", "show"}), "error no loader on this bench\n");
}

} // namespace
} // namespace rvk::emulator
