// The bus and the base device model without the socket: bytes as the drive sends them.
#include "BenchFile.h"
#include "DemoTestBench.h"
#include "TextCodec.h"

#include "aspi/Aspi.h"

#include <gtest/gtest.h>

using namespace rvk::emulator;

namespace {

// Sends commands one at a time to a freshly loaded demo bench. Run puts a CDB straight on the bus
// at 0:0:0, the drive that control commands call D, while Ctl speaks to the bench as a control
// client would. A test can so prepare or inspect through Ctl what Run meets or causes.
class Bus : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(bench.Load(kDemoBench, error)) << error;
    }
    BusReply Run(std::vector<uint8_t> cdb, uint32_t length, DataDirection dir = DataDirection::In) {
        ScsiCommand c;
        c.cdb = std::move(cdb);
        c.transferLength = length;
        c.direction = dir;
        return bus.Execute({0, 0, 0}, c);
    }
    // Splits the line at each space and passes the words to the bench's control handler. Quotes
    // mean nothing here, so a value with a space in it cannot be sent. Two spaces in a row give an
    // empty word, but a space at the end of the line adds none.
    std::string Ctl(const std::string& line) {
        std::vector<std::string> words;
        size_t start = 0;
        while (start < line.size()) {
            size_t end = line.find(' ', start);
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        return bench.bench.Handle(words);
    }
    DemoTestBench bench;
    // Refers into bench and so has to be declared after it: members are initialised in the order
    // of their declaration.
    ScsiBus& bus = bench.bus;
};

// The refused opcode leaves sense key 5 (byte 2) with code 0x20 (byte 12): illegal request,
// invalid operation code. The first REQUEST SENSE takes it away, so the second succeeds but
// reports key 0 and code 0.
TEST_F(Bus, RequestSenseReportsTheLastCheckConditionOnce) {
    BusReply bad = Run({0xEE, 0, 0, 0, 0, 0}, 0);
    EXPECT_EQ(bad.requestStatus, SS_ERR);
    EXPECT_EQ(bad.targetStatus, STATUS_CHKCOND);
    BusReply first = Run({0x03, 0, 0, 0, 18, 0}, 18);
    ASSERT_EQ(first.data.size(), 18u);
    EXPECT_EQ(first.data[0], 0x70);
    EXPECT_EQ(first.data[2], 5);
    EXPECT_EQ(first.data[12], 0x20);
    BusReply second = Run({0x03, 0, 0, 0, 18, 0}, 18);
    ASSERT_EQ(second.data.size(), 18u);
    EXPECT_EQ(second.data[2], 0);
    EXPECT_EQ(second.data[12], 0);
    EXPECT_EQ(second.requestStatus, SS_COMP);
}

TEST_F(Bus, DataOutRequestsCarryNoDataBack) {
    BusReply r = Run({0x12, 0, 0, 0, 96, 0}, 96, DataDirection::Out);
    EXPECT_TRUE(r.data.empty());
    EXPECT_EQ(r.requestStatus, SS_COMP);
}

// The count starts at two. INQUIRY does not match opcode 0x00 and leaves it alone; the first TEST
// UNIT READY gets BUSY and brings it to one, the second uses it up, and the third is answered
// normally with the fault gone from the list.
TEST_F(Bus, FaultsCountDownAndHonourTheOpcode) {
    EXPECT_EQ(Ctl("fault D targstat 0x08 count=2 opcode=0x00"), "ok\n");
    EXPECT_EQ(Run({0x12, 0, 0, 0, 96, 0}, 96).targetStatus, STATUS_GOOD); // other opcode
    EXPECT_EQ(Run({0, 0, 0, 0, 0, 0}, 0).targetStatus, STATUS_BUSY);
    EXPECT_EQ(Ctl("faults D"), "ok\ntargstat count=1 opcode=0x00\n");
    EXPECT_EQ(Run({0, 0, 0, 0, 0, 0}, 0).targetStatus, STATUS_BUSY);
    EXPECT_EQ(Run({0, 0, 0, 0, 0, 0}, 0).targetStatus, STATUS_GOOD);
    EXPECT_EQ(Ctl("faults D"), "ok\n");
}

// With count=0 the status value may be left out, since the fault is only being removed.
TEST_F(Bus, CountZeroClearsAFault) {
    Ctl("fault D hastat 0x11 count=5");
    EXPECT_EQ(Ctl("fault D hastat count=0"), "ok\n");
    EXPECT_EQ(Run({0, 0, 0, 0, 0, 0}, 0).hostStatus, 0);
}

TEST_F(Bus, BadFaultCommandsAreRefused) {
    for (const char* line : {"fault D", "fault D nonsense", "fault D status", "fault D status 256",
                             "fault D sense key=16", "fault D delay", "fault D hang 3",
                             "fault Z hang", "fault 0:5 hang", "fault D sense count=x"}) {
        // A backward search from position 0 can match only at the very start, so a result of 0
        // means the reply begins with this word.
        EXPECT_EQ(Ctl(line).rfind("error ", 0), 0u) << line;
    }
}

} // namespace

namespace {

// What the program may send and what it may not, against each drive's command table.
TEST_F(Bus, CommandsThatDoNotFitTheirTableAreLoggedAsMisuse) {
    using D = DataDirection;
    struct Case {
        std::vector<uint8_t> cdb;
        uint32_t length;
        D direction;
        const char* misuse; // nullptr: fits
    } cases[] = {
        {{0x43, 0, 2, 0, 0, 0, 0, 0, 12, 0}, 12, D::In, nullptr},
        {{0x43, 0, 2, 0, 0, 0, 0, 0, 12, 0, 0, 0},
         12,
         D::In,
         "READ TOC (0x43) takes a 10-byte CDB, not 12"},
        {{0x43, 0, 2, 0, 0, 0, 0, 0, 12, 0},
         12,
         D::Out,
         "READ TOC (0x43) reads data in, not dir=out len=12"},
        {{0x15, 0, 0, 0, 8, 0}, 8, D::In, "MODE SELECT(6) (0x15) sends data out, not dir=in len=8"},
        {{0x15, 0, 0, 0, 8, 0},
         8,
         D::None,
         "MODE SELECT(6) (0x15) sends data out, not dir=none len=8"},
        {{0x15, 0, 0, 0, 8, 0}, 8, D::Out, nullptr},
        {{0x2B, 0, 0, 0, 0, 16, 0, 0, 0, 0},
         32,
         D::In,
         "SEEK(10) (0x2b) moves no data, not dir=in len=32"},
        {{0x12, 0, 0, 0, 96, 0}, 96, D::None, nullptr}, // no direction given: read
        {{0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         D::None,
         "TEST UNIT READY (0x00) takes a 6-byte CDB, not 10"},
        {{0xF3, 0x1F, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, D::None, nullptr},
        {{0xF3, 0x1F, 4, 0, 0, 0, 0, 0, 0, 0},
         0,
         D::None,
         "BLANK SCAN (0xf3) takes a 12-byte CDB, not 10"},
        {{0xEA, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, D::None, nullptr},
        {{0xAD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, D::In, nullptr},
        {{0xEE, 0, 0, 0, 0, 0, 0, 0}, 0, D::None, nullptr}, // unknown: refused, no misuse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToHex(c.cdb));
        ASSERT_EQ(Ctl("clear-log"), "ok\n");
        // Misuses are kept apart from the log and survive clear-log, so both have to be emptied or
        // the previous case would show up in this one.
        ASSERT_EQ(Ctl("clear-misuse"), "ok\n");
        Run(c.cdb, c.length, c.direction);
        const std::string line = "cdb=" + ToHex(c.cdb) + " dir=" + DirectionName(c.direction) +
                                 " len=" + std::to_string(c.length);
        // A command that fits is still logged, just without the misuse part.
        if (!c.misuse) {
            EXPECT_EQ(Ctl("log D"), "ok\n" + line + "\n");
            EXPECT_EQ(Ctl("misuse"), "ok\n");
            continue;
        }
        const std::string logged = line + " misuse=" + QuoteWord(c.misuse) + "\n";
        EXPECT_EQ(Ctl("log D"), "ok\n" + logged);
        // The list over all drives puts the address before the entry; the log of a single drive
        // does not.
        EXPECT_EQ(Ctl("misuse"), "ok\n0:0:0 " + logged);
        EXPECT_EQ(Ctl("misuse E"), "ok\n");
    }
}

TEST_F(Bus, MisuseOutlastsClearingTheLogAndIsCountedPastWhatIsKept) {
    const std::vector<uint8_t> readCdShort = {0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0x10};
    ScsiCommand c;
    c.cdb = readCdShort;
    c.direction = DataDirection::In;
    c.transferLength = 2048;
    // Two commands more than are kept, so the surplus has to be reported as more=2.
    for (size_t i = 0; i < CommandLog::kMaxMisuses + 2; ++i)
        bus.Execute({0, 1, 0}, c);
    EXPECT_EQ(Ctl("clear-log"), "ok\n");
    const std::string misuse = Ctl("misuse E");
    EXPECT_EQ(misuse.rfind("ok\n0:1:0 cdb=" + ToHex(readCdShort) + " dir=in len=2048 misuse=" +
                               QuoteWord("READ CD (0xbe) takes a 12-byte CDB, not 10") + "\n",
                           0),
              0u)
        << misuse.substr(0, 200);
    EXPECT_NE(misuse.find("\n0:1:0 more=2\n"), std::string::npos);
    // Only E has had misuses here, so the list over all drives is empty afterwards too, the
    // surplus count included.
    EXPECT_EQ(Ctl("clear-misuse E"), "ok\n");
    EXPECT_EQ(Ctl("misuse"), "ok\n");
    EXPECT_EQ(Ctl("misuse Z").rfind("error no drive Z", 0), 0u);
}

} // namespace
