/*
 * Runs CFile against real files, device nodes and a pipe, and checks what it returns together with
 * LastError(). Regular files live in a temporary folder, and one CFile object can be opened again
 * after Close(). The last test sets a process-wide signal handler and timer, which it stops and
 * restores in a fixed order at its end.
 */
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "framework/CFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using rvk::framework::CFile;

namespace {

std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CFile, CreateEmptiesReadReportsShortReadsAndNeverPads) {
    rvk::test::TempFolder dir;
    const std::string path = dir.File("image.bin");
    dir.AddFile("image.bin", "an older image that is longer");
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.GetLength(), 0);
    ASSERT_TRUE(file.Write("0123456789", 10));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Content(path), "0123456789");

    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(file.Seek(4, CFile::begin), 4);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 7), "456789#"); // nothing past the bytes read is touched
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.LastError(), 0);
    EXPECT_FALSE(file.Write("x", 1)); // opened for reading
    EXPECT_NE(file.LastError(), 0);
}

TEST(CFile, PositionsAndLengthsPastFourGigabytes) {
    rvk::test::TempFolder dir;
    CFile file;
    ASSERT_TRUE(file.Open(dir.File("sparse"), CFile::modeCreate | CFile::modeReadWrite));
    // The offset is 23,519,997,648 bytes, far beyond 32 bits, so a narrowed position would show in
    // the checks below.
    const int64_t far = 9999999ll * 2352; // 23.5 GB, a sparse file
    ASSERT_EQ(file.Seek(far, CFile::begin), far);
    ASSERT_TRUE(file.Write("end", 3));
    EXPECT_EQ(file.GetLength(), far + 3);
    EXPECT_EQ(file.GetPosition(), far + 3);
    EXPECT_EQ(file.Seek(-3, CFile::end), far);
    char tail[8] = {};
    EXPECT_EQ(file.Read(tail, sizeof tail), 3u);
    EXPECT_STREQ(tail, "end");
    // A seek before the start fails with EINVAL and leaves the position where the read ended.
    EXPECT_EQ(file.Seek(-1, CFile::begin), -1);
    EXPECT_EQ(file.LastError(), EINVAL);
    EXPECT_EQ(file.GetPosition(), far + 3);
    EXPECT_TRUE(file.Close());
}

TEST(CFile, AWriteToAFullDeviceFails) {
    CFile file;
    // /dev/full opens normally and answers writes with ENOSPC.
    ASSERT_TRUE(file.Open("/dev/full", CFile::modeWrite));
    std::vector<uint8_t> block(58800, 0x55);
    EXPECT_FALSE(file.Write(block.data(), block.size()));
    EXPECT_EQ(file.LastError(), ENOSPC);
}

TEST(CFile, OpenFailuresAndClosedFiles) {
    CFile file;
    EXPECT_FALSE(file.Open("/nonexistent-folder/image.iso", CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.LastError(), ENOENT);
    EXPECT_FALSE(file.IsOpen());
    char b[4];
    EXPECT_EQ(file.Read(b, 4), 0u);
    EXPECT_FALSE(file.Write(b, 4));
    EXPECT_EQ(file.GetLength(), -1);
    EXPECT_TRUE(file.Close());
}

// Does nothing, yet has to be installed: SIGALRM's default action would end the process, and an
// ignored signal would not interrupt a write.
void OnAlarm(int) {}

// Writes into a pipe that a slow reader drains, with a timer signal that interrupts the
// blocked writes (no SA_RESTART): every byte still arrives, in order.
TEST(CFile, InterruptedWritesGoOn) {
    struct sigaction action {};
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &old), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const size_t total = 4 << 20;
    std::vector<uint8_t> data(total);
    // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern, so swapped or lost chunks
    // show.
    for (size_t i = 0; i < total; ++i)
        data[i] = uint8_t(i * 7 + i / 251);
    std::vector<uint8_t> got;
    std::thread reader([&] {
        uint8_t chunk[4096];
        ssize_t n;
        while ((n = read(fds[0], chunk, sizeof chunk)) != 0) {
            // The timer signal may be delivered to this thread as well.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            got.insert(got.end(), chunk, chunk + n);
            usleep(50);
        }
    });
    itimerval every{{0, 500}, {0, 500}};
    setitimer(ITIMER_REAL, &every, nullptr);
    CFile file;
    ASSERT_TRUE(file.Open("/dev/fd/" + std::to_string(fds[1]), CFile::modeWrite));
    const bool written = file.Write(data.data(), data.size());
    itimerval off{};
    // Stopped before the old handler is restored, as a late SIGALRM could then end the process.
    setitimer(ITIMER_REAL, &off, nullptr);
    EXPECT_TRUE(written) << file.LastError();
    EXPECT_TRUE(file.Close());
    // The reader stops at end of file, which a pipe reports once all write ends are closed. With
    // this one left open, join() would wait forever.
    close(fds[1]);
    reader.join();
    close(fds[0]);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_TRUE(got == data);
}

} // namespace
