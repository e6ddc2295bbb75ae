#pragma once
// Whether the other program could take "LoaderMutex": asked from a thread with a handle of its
// own, now or while each box is up.
#include <string>
#include <thread>
#include <vector>

#include "framework/MessageBoxScript.h"
#include "sync/NamedMutex.h"

// Whether another program could take "LoaderMutex" now (dir: the mutex's folder; empty: the
// default one).
inline bool MutexFreeForTheOtherProgram(const std::string& dir) {
    bool free = false;
    std::thread other([&] {
        rvk::sync::NamedMutex mutex;
        if (!mutex.Create("LoaderMutex", dir)) return;
        if (mutex.Lock(0) == rvk::sync::LockResult::Acquired) {
            free = true;
            mutex.Unlock();
        }
    });
    other.join();
    return free;
}

// Boxes recorded with the state of "LoaderMutex" while each is up.
class MutexSpyBoxes : public rvk::framework::MessageBoxScript {
public:
    explicit MutexSpyBoxes(std::string dir = {}) : m_dir(std::move(dir)) {}
    int Show(const rvk::framework::MessageBoxRequest& request) override {
        freeAtBox.push_back(MutexFreeForTheOtherProgram(m_dir));
        return MessageBoxScript::Show(request);
    }
    std::vector<bool> freeAtBox;

private:
    std::string m_dir;
};
