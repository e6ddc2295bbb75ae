// The bench as a registry of device kinds, and what the emulator's process makes of it.
#include "Bench.h"
#include "EmulatorProcess.h"
#include "SocketConnection.h"
#include "TestBench.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace rvk::emulator {
namespace {

// A kind of its own: one line, one command, one port, a check over the whole bench.
TEST(BenchRegistry, AKindAddsItsLineCommandPortAndCheck) {
    TestBench test;
    Bench& bench = test.bench;
    std::vector<std::string> lamps;
    int port = 0;
    bench.AddEntry("lamp", [&](const std::vector<std::string>& words, std::string& error) {
        // The comma sets the error and then returns false.
        if (words.size() != 1) return error = "lamp needs a colour", false;
        lamps.push_back(words[0]);
        return true;
    });
    // Runs after all lines have been read, so its error carries no line number. ClaimSerialPort
    // gives 0 when the port is taken, and the check then fails.
    bench.AddCheck([&](std::string& error) {
        port = bench.ClaimSerialPort(2);
        return port || (error = "COM2 taken", false);
    });
    bench.AddVerb("lamps", [&](const std::vector<std::string>&) {
        std::string body;
        for (const std::string& l : lamps)
            body += l + "\n";
        return "ok\n" + body;
    });
    std::string error;
    ASSERT_TRUE(bench.Load("adapter 0\nlamp red # comment\n\nlamp \"sky blue\"\n", error)) << error;
    // The comment after red is dropped, and the quotes keep "sky blue" as one word; as two words
    // it would have failed the handler's count.
    EXPECT_EQ(bench.Handle({"lamps"}), "ok\nred\nsky blue\n");
    EXPECT_EQ(port, 2);
    // Without a number the lowest free port is given: 1, then 3, because the check holds 2. Asking
    // for 2 by number gives 0.
    EXPECT_EQ(bench.ClaimSerialPort(), 1);
    EXPECT_EQ(bench.ClaimSerialPort(), 3); // past the kind's own
    EXPECT_EQ(bench.ClaimSerialPort(2), 0);
    // The line fails before the check is reached, which is why the error is the handler's and not
    // "COM2 taken".
    EXPECT_FALSE(bench.Load("lamp\n", error));
    EXPECT_EQ(error, "line 1: lamp needs a colour");
    EXPECT_FALSE(bench.Load("\nlamp green\n", error)); // COM2 is taken by now
    EXPECT_EQ(error, "COM2 taken");
    EXPECT_FALSE(bench.Load("lamp green\nshelf 1\n", error));
    EXPECT_EQ(error, "line 2: unknown entry 'shelf'");
    EXPECT_EQ(bench.Handle({"shelf"}), "error unknown command 'shelf'\n");
    EXPECT_EQ(bench.Handle({}), "error empty command\n");
    const std::vector<std::string> verbs = bench.OperatorVerbs();
    EXPECT_NE(std::find(verbs.begin(), verbs.end(), "lamps"), verbs.end());
    EXPECT_EQ(std::find(verbs.begin(), verbs.end(), "dev-type"), verbs.end()); // the library's
}

// Without model= the latest registered model that fits is made; a model registered again keeps
// its place.
TEST(BenchRegistry, DriveModelsAreAskedLatestFirst) {
    TestBench test;
    Bench& bench = test.bench;
    int wideMade = 0, plainMade = 0;
    // Returns a maker that counts the drives it makes. The inner lambda refers to the caller's
    // counter, not to a copy, so the counter must live as long as drives may be made.
    auto counting = [](int& made) {
        return [&made](const DriveSetup& s, std::string&) {
            ++made;
            return std::make_unique<ScsiDevice>(s.identity);
        };
    };
    // Fits type 5 only, so drives of type 0 pass it by.
    bench.AddDriveModel({"wide", [](const DriveIdentity& id) { return id.peripheralType == 5; },
                         counting(wideMade)});
    std::string error;
    ASSERT_TRUE(bench.Load("adapter 0\n"
                           "drive 0:0 vendor=\"VARNET  \" product=\"RVK CD ANALYZER \"\n"
                           "drive 0:1 vendor=A product=B\n"
                           "drive 0:2 type=0 vendor=A product=B\n"
                           "drive 0:3 vendor=A product=B model=plain\n",
                           error))
        << error;
    // Drives 0:0 and 0:1 count, as a drive without type= is of type 5. 0:2 is of type 0 and 0:3
    // names its model, so wide makes neither.
    EXPECT_EQ(wideMade, 2); // both type 5 drives without model=
    // Replaces the maker of a model that is already there. If this moved plain to the end of the
    // list, it would be asked first, and since it takes any drive it would get 0:4 as well.
    bench.AddDriveModel({"plain", [](const DriveIdentity&) { return true; }, counting(plainMade)});
    ASSERT_TRUE(
        bench.Load("drive 0:4 vendor=A product=B\ndrive 0:5 type=0 vendor=A product=B\n", error))
        << error;
    EXPECT_EQ(wideMade, 3);  // still asked before plain
    EXPECT_EQ(plainMade, 1); // asked before basic
    EXPECT_FALSE(bench.Load("drive 0:6 vendor=A product=B model=lamp\n", error));
    EXPECT_EQ(error, "line 1: bad value in 'model=lamp'");
    // The model exists, but a drive of type 0 cannot hold a disc, so disc= is refused.
    EXPECT_FALSE(bench.Load("drive 0:6 type=0 vendor=A product=B model=basic disc=demo\n", error));
    EXPECT_EQ(error, "line 1: only CD drives hold a disc");
}

// What a program sends through the manager library: one request on its own connection.
std::string SendScsi(const std::string& socket, const std::string& request) {
    // The emulator answers a request with two lines, first "accepted" and later the result. Only
    // the first word of the result is kept, so the tests do not depend on the data that follows.
    SocketConnection connection;
    std::string accepted, done;
    if (!connection.Connect(socket) || !connection.WriteLine(request) ||
        !connection.ReadLine(accepted) || !connection.ReadLine(done))
        return "no answer";
    return accepted + " / " + done.substr(0, done.find(' '));
}

// Nothing in here looks at the misuse list. The failure comes from the EmulatorProcess when it
// goes out of scope, so it has to live and end inside the function that the test below wraps.
void RunEmulatorWithAMisusedDrive() {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Started()) << emulator.StartError();
    // Two ways to misuse READ TOC: first the wrong direction, then a CDB of 24 hex digits, 12
    // bytes, instead of 10. Both are still answered as done, so the sender learns nothing from the
    // reply.
    EXPECT_EQ(
        SendScsi(emulator.SocketPath(), "scsi 0:0:0 dir=out len=12 cdb=43000200000000000c00 out=0"),
        "accepted / done");
    EXPECT_EQ(SendScsi(emulator.SocketPath(),
                       "scsi 0:0:0 dir=in len=12 cdb=43000200000000000c000000 out=0"),
              "accepted / done");
}

TEST(EmulatorProcessMisuse, FailsTheTestThatMisusedADrive) {
    // Passes only if the wrapped call gives exactly one non-fatal failure containing this text,
    // with both entries in the order they were sent.
    EXPECT_NONFATAL_FAILURE(RunEmulatorWithAMisusedDrive(),
                            "misuse:\n0:0:0 cdb=43000200000000000c00 dir=out len=12 misuse=\"READ "
                            "TOC (0x43) reads data in, not dir=out len=12\"\n0:0:0 "
                            "cdb=43000200000000000c000000 dir=in len=12 misuse=\"READ TOC (0x43) "
                            "takes a 10-byte CDB, not 12\"");
}

TEST(EmulatorProcessMisuse, ClearedMisuseAndGoodCommandsPass) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Started()) << emulator.StartError();
    EXPECT_EQ(
        SendScsi(emulator.SocketPath(), "scsi 0:1:0 dir=in len=12 cdb=43000200000000000c00 out=0"),
        "accepted / done");
    // An all-zero CDB of eight bytes is recorded as misuse. The READ TOC before it was in order,
    // so the list must begin with this entry.
    EXPECT_EQ(SendScsi(emulator.SocketPath(), "scsi 0:1:0 dir=in len=0 cdb=0000000000000000 out=0"),
              "accepted / done");
    EXPECT_EQ(emulator.Ctl({"misuse"}).rfind("0:1:0 cdb=0000000000000000 dir=in len=0 misuse=", 0),
              0u);
    // Empties the list before the emulator ends; an entry left in it would fail this test as in
    // the one above.
    EXPECT_EQ(emulator.Ctl({"clear-misuse"}), "ok");
}

// rvk-emulator-ctl --help lists every command the emulator's kinds registered.
TEST(EmulatorCommands, CtlHelpListsEveryOne) {
    // The loader line is there so that the loader's command is among those listed.
    EmulatorProcess emulator("adapter 0\nloader model=1 port=2\n");
    ASSERT_TRUE(emulator.Started()) << emulator.StartError();
    // pclose as the deleter ends the pipe on every way out, failed assertions included.
    std::unique_ptr<FILE, int (*)(FILE*)> ctl(popen(RVK_EMULATOR_CTL " --help", "r"), pclose);
    ASSERT_TRUE(ctl);
    std::string help;
    for (char buffer[4096]; size_t n = fread(buffer, 1, sizeof buffer, ctl.get());)
        help.append(buffer, n);
    const std::string commands = emulator.Ctl({"commands"});
    // Newlines on both sides match whole names only, and the one put in front lets the first name
    // match too. Checking known names also keeps the loop below from passing on an empty list.
    for (const char* kind : {"\nloader\n", "\nmodule\n", "\ndisc\n", "\nmisuse\n"})
        EXPECT_NE(("\n" + commands).find(kind), std::string::npos) << commands;
    std::istringstream names(commands);
    // In the help a command stands at the start of a line, after two blanks and before another, so
    // a name that is merely part of a longer one does not count.
    for (std::string name; std::getline(names, name);)
        EXPECT_NE(help.find("\n  " + name + " "), std::string::npos) << name;
}

} // namespace
} // namespace rvk::emulator
