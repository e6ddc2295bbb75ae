#pragma once
// The bench's autoloader as a kind: its "loader" line (at most one), its port beside the
// analyzers' links (which must not hold its number), its "loader ..." control commands, and
// "loader port N", which moves it to COM<N> (the old terminal hangs up).
#include "AutoLoader.h"
#include "Bench.h"
#include "LoaderSetup.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace rvk::emulator {

class LoaderKind {
public:
    // The loader's port goes in serialFolder. The kind must outlive the bench's use.
    LoaderKind(Bench& bench, std::string serialFolder);
    LoaderKind(const LoaderKind&) = delete;
    LoaderKind& operator=(const LoaderKind&) = delete;

    // What the bench's loader line says; nothing when it has none.
    const std::optional<LoaderSetup>& Setup() const { return m_setup; }
    // After the bench has loaded: opens the loader's port and starts answering (nothing to do
    // without a loader line). False with the reason.
    bool Start(std::string& error);

private:
    bool Line(const std::vector<std::string>& words, std::string& error);
    bool CheckPort(std::string& error);
    std::string Control(const std::vector<std::string>& args);

    Bench& m_bench;
    const std::string m_folder;
    std::optional<LoaderSetup> m_setup;
    std::unique_ptr<AutoLoader> m_loader;
    // A port move against the other control commands.
    std::mutex m_controlLock;
};

} // namespace rvk::emulator
