// The trace writer: where lines go, that a trace that cannot be opened is off, and that lines of
// concurrent writers stay whole.
#include "trace/Trace.h"
#include "TempFolder.h"
#include "TraceCapture.h"
#include "trace/ScsiOpcodeName.h"
#include "trace/TraceFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>

using rvk::test::TempFolder;
using rvk::trace::TraceFile;
using rvk::trace::testing::TraceCapture;

namespace {

// Stream buffer iterators skip no whitespace, so line ends stay in the result; a file that cannot
// be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(TraceFile, CreatesAPrivateFileAndAppendsToOneThatIsThere) {
    TempFolder folder;
    const std::string path = folder.Path() + "/trace";
    {
        // The inner scope destroys this writer before the second one opens the same path.
        TraceFile file(path);
        ASSERT_TRUE(file.IsOpen());
        file.WriteLine("first");
    }
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    TraceFile again(path);
    again.WriteLine("second");
    EXPECT_EQ(ReadAll(path), "first\nsecond\n");
}

TEST(TraceFile, OneThatCannotBeOpenedIsClosedAndTakesLinesQuietly) {
    TempFolder folder;
    // An empty path, a file in a folder that does not exist, and a path that is itself a folder.
    for (const std::string& path :
         {std::string(), folder.Path() + "/missing/trace", folder.Path()}) {
        TraceFile file(path);
        EXPECT_FALSE(file.IsOpen()) << path;
        file.WriteLine("nowhere");
    }
}

TEST(Trace, IsOffWithoutTheVariableAndWritesStampedLinesWithIt) {
    TempFolder folder;
    // The variable may be set in the environment the tests run in, so it is removed and the trace
    // restarted before the check.
    unsetenv("RVK_TRACE");
    rvk::trace::Restart();
    EXPECT_FALSE(rvk::trace::Enabled());
    rvk::trace::Write("lost");

    TraceCapture capture(folder.Path() + "/trace");
    EXPECT_TRUE(rvk::trace::Enabled());
    rvk::trace::Write("scsi 0:0:0 INQUIRY");
    EXPECT_EQ(capture.Bodies(), std::vector<std::string>{"scsi 0:0:0 INQUIRY"});
}

TEST(Trace, AFileThatCannotBeOpenedLeavesTheTraceOff) {
    TempFolder folder;
    TraceCapture capture(folder.Path() + "/missing/trace");
    EXPECT_FALSE(rvk::trace::Enabled());
    rvk::trace::Write("lost"); // no failure, nothing made
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/missing"));
}

// Two threads on the process's trace and one on a descriptor of its own, as the manager
// library's copy of the writer has: every line arrives whole, none is lost.
TEST(Trace, LinesOfConcurrentWritersStayWhole) {
    TempFolder folder;
    TraceCapture capture(folder.Path() + "/trace");
    constexpr int kLines = 2000;
    // text('a', 7) is "a 7 " and then 300 times 'a', so a piece of another writer's line inside it
    // breaks the comparison.
    auto text = [](char writer, int i) {
        return std::string(1, writer) + " " + std::to_string(i) + " " + std::string(300, writer);
    };
    auto process = [&](char writer) {
        for (int i = 0; i < kLines; ++i)
            rvk::trace::Write(text(writer, i));
    };
    std::thread a(process, 'a'), b(process, 'b');
    std::thread c([&] {
        // This opens the file that the process's trace is also writing, so two descriptors append
        // to it at once.
        TraceFile own(capture.Path());
        for (int i = 0; i < kLines; ++i)
            own.WriteLine(text('c', i));
    });
    a.join();
    b.join();
    c.join();

    std::map<char, int> next;
    // 11 is the length of "malformed: ", the mark Bodies() puts before a line without a stamp.
    for (const std::string& line : capture.Bodies()) {
        // The own descriptor's lines have no stamp.
        const std::string body = line.rfind("malformed: ", 0) == 0 ? line.substr(11) : line;
        ASSERT_FALSE(body.empty());
        char writer = body[0];
        // Writers may interleave in any order, but each one's numbers must rise by one from 0,
        // where the map starts a new letter: after "a 0" and "b 0", the next line of a must be "a
        // 1".
        ASSERT_EQ(body, text(writer, next[writer])) << "a line mixed or lost";
        ++next[writer];
    }
    // Lines missing at a writer's end leave no gap in its numbers; only the final counts show
    // them.
    EXPECT_EQ(next, (std::map<char, int>{{'a', kLines}, {'b', kLines}, {'c', kLines}}));
}

TEST(ScsiOpcodeName, NamesTheCommandsAndTheVendorRange) {
    const std::pair<uint8_t, const char*> cases[] = {
        {0x00, "TEST UNIT READY"},
        {0x12, "INQUIRY"},
        {0x43, "READ TOC/PMA/ATIP"},
        {0xBE, "READ CD"},
        {0x28, "READ(10)"},
        {0x42, "READ SUB-CHANNEL"},
        {0xBB, "SET CD SPEED"},
        {0x5A, "MODE SENSE(10)"},
        {0x15, "MODE SELECT(6)"},
        {0x1B, "START STOP UNIT"},
        {0xAD, "READ DVD STRUCTURE"},
        {0x46, "GET CONFIGURATION"},
        {0x51, "READ DISC INFORMATION"},
        {0x52, "READ TRACK INFORMATION"},
        {0xC0, "VENDOR C0"},
        {0xD8, "VENDOR D8"},
        {0xFF, "VENDOR FF"},
        {0x9F, "OPCODE 9F"},
    };
    // The cast prints the opcode as a number; a uint8_t would be streamed as a character.
    for (const auto& [opcode, name] : cases)
        EXPECT_EQ(rvk::trace::ScsiOpcodeName(opcode), name) << int(opcode);
}
