#pragma once
// What the loader needs to know of the program around it, set once by the application (the
// loader is also made by dynamic creation, with no arguments).
#include <cstdint>
#include <functional>
#include <string>

class CRVKDevice;

namespace rvk {

struct LoaderSettings {
    // This program's name and its partner's, as registered in the shared objects.
    std::string program = "RVK";
    std::string partnerProgram = "RVK2";
    // The per-user folder of the shared objects; empty: the user's default.
    std::string shareDirectory;
    // The Shake setting (0 or 1).
    std::function<uint32_t()> shake;
    // Sets the Automation setting to 0.
    std::function<void()> automationOff;
    // The current document's analyzer drive (null: none).
    std::function<CRVKDevice*()> analyzerDrive;

    // Instance 1 is RVK, 2 is RVK2.
    static LoaderSettings ForInstance(int instance) {
        LoaderSettings s;
        if (instance == 2) {
            s.program = "RVK2";
            s.partnerProgram = "RVK";
        }
        return s;
    }
};

} // namespace rvk
