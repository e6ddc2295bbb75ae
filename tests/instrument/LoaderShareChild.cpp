// The other program of the loader-sharing tests, started by exec (a forked copy of the
// threaded test process could deadlock in the sanitizer's allocator). Roles:
//   publisher SHARE_DIR SCALE              opens the loader as RVK, sends its model, holds it;
//                                          on the word 2 closes its port and sends 1
//   squatter SHARE_DIR PROGRAM DEVICE      publishes DEVICE (opened) under PROGRAM's name
//   holder SHARE_DIR                       takes "LoaderMutex" and holds it
//   cycle SHARE_DIR DEVICE SCALE           holds "LoaderMutex" until told, then writes 'Z' to
//                                          DEVICE and lets go
//   detect SHARE_DIR UID                   as user UID (dropped to at once), opens the loader as
//                                          RVK inside an application; sends its model, then 1
//                                          when the only box was "Loader will be Disabled"
// Each sends 1 (or the model) when ready and waits for a word before it ends.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "CLoader.h"
#include "ChildProcess.h"
#include "LoaderTypes.h"
#include "framework/Application.h"
#include "framework/MessageBoxScript.h"
#include "sync/Clock.h"
#include "sync/NamedMutex.h"
#include "sync/NamedSharedMemory.h"

using rvk::test::ChildChannel;

int main(int argc, char** argv) {
    if (argc < 3) return 100;
    const std::string role = argv[1];
    const std::string dir = argv[2];
    if (role == "publisher" && argc == 4) {
        rvk::sync::Clock::Instance().SetScale(std::atof(argv[3]));
        rvk::LoaderSettings s = rvk::LoaderSettings::ForInstance(1);
        s.shareDirectory = dir;
        CLoader::SetSettings(s);
        CLoader loader(2);
        ChildChannel::Send(static_cast<int32_t>(loader.m_model));
        if (ChildChannel::Receive() != 2) return 0;
        loader.ClosePort();
        ChildChannel::Send(1);
        ChildChannel::Receive();
        return 0;
    }
    if (role == "squatter" && argc == 5) {
        rvk::sync::NamedSharedMemory m;
        if (!m.Create("dllmemfilemap", 80, argv[3], dir)) return 1;
        const int fd = open(argv[4], O_RDWR | O_NOCTTY);
        if (fd < 0) return 2;
        LoaderPortShare share{};
        share.processId = static_cast<uint32_t>(getpid());
        share.portHandle = static_cast<uint32_t>(fd);
        std::memcpy(m.View(), &share, sizeof share);
        ChildChannel::Send(1);
        ChildChannel::Receive();
        return 0;
    }
    if (role == "holder") {
        rvk::sync::NamedMutex m;
        if (!m.Create("LoaderMutex", dir)) return 1;
        if (m.Lock(0) != rvk::sync::LockResult::Acquired) return 2;
        ChildChannel::Send(1);
        ChildChannel::Receive();
        return 0;
    }
    if (role == "cycle" && argc == 5) {
        rvk::sync::Clock::Instance().SetScale(std::atof(argv[4]));
        rvk::sync::NamedMutex m;
        if (!m.Create("LoaderMutex", dir)) return 1;
        if (m.Lock(rvk::sync::kInfinite) != rvk::sync::LockResult::Acquired) return 2;
        const int fd = open(argv[3], O_RDWR | O_NOCTTY);
        if (fd < 0) return 3;
        ChildChannel::Send(1);
        ChildChannel::Receive();
        if (write(fd, "Z", 1) != 1) return 4;
        tcdrain(fd);
        m.Unlock();
        return 0;
    }
    if (role == "detect" && argc == 4) {
        const uid_t uid = static_cast<uid_t>(std::atoi(argv[3]));
        if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0 || geteuid() != uid)
            return 3;
        rvk::framework::Application app(argc, argv);
        rvk::framework::MessageBoxScript boxes;
        rvk::LoaderSettings s = rvk::LoaderSettings::ForInstance(1);
        s.shareDirectory = dir;
        CLoader::SetSettings(s);
        CLoader loader(2);
        ChildChannel::Send(static_cast<int32_t>(loader.m_model));
        ChildChannel::Send(boxes.Texts() == std::vector<std::string>{"Loader will be Disabled"});
        ChildChannel::Receive();
        return 0;
    }
    return 100;
}
