#pragma once
// A pseudo-terminal standing in for the loader's port, in a fresh private folder: the processes
// under test take the slave, the test reads what reaches the master.
#include "TempFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace rvk::test {

class PtyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slaveName = ptsname(master);
    }
    void TearDown() override {
        if (master >= 0) close(master);
    }
    // What came on fd within timeoutMs.
    static std::string ReadSome(int fd, int timeoutMs = 5000) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return {};
        char buf[64];
        ssize_t n = read(fd, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }

    TempFolder dir;
    int master = -1;
    std::string slaveName;
};

} // namespace rvk::test
