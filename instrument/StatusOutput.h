#pragma once
// What documents, tools and the drive's long loops write to the status bar: pane texts and the
// progress control. The main frame's status bar is one; a test records what it is given.
#include <string>

namespace rvk {

class StatusOutput {
public:
    virtual ~StatusOutput() = default;
    // Panes as the rest of the program numbers them: 1 state word, 2 speed, 3 percent text,
    // 5 module version.
    virtual void SetPaneText(int pane, const std::string& text) = 0;
    // Progress control position, 0 to 100.
    virtual void SetProgress(int position) = 0;
};

} // namespace rvk
