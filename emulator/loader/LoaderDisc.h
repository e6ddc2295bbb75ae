#pragma once
// One disc copy the autoloader moves: a shipped disc by name, the label that tells this copy
// from others of the same disc (it becomes the copy's volume identifier, so the program sees
// which copy it tested), and whether it is stuck (the loader cannot take it out of a tray).
// Written NAME[:LABEL[:stuck]] in the bench and in the loader's answers.
#include <optional>
#include <string>

namespace rvk::emulator {

struct LoaderDisc {
    static constexpr size_t kMaxLabel = 32; // the volume identifier's width

    std::string name;
    std::string label; // empty: none
    bool stuck = false;

    // NAME[:LABEL[:stuck]]; a label is 1 to 32 of A-Z a-z 0-9 _ -. Nothing, with the reason.
    static std::optional<LoaderDisc> Parse(const std::string& word, std::string& error);
    std::string Text() const;
    bool operator==(const LoaderDisc&) const = default;
};

} // namespace rvk::emulator
