#pragma once
// A toolbar of command buttons loaded from a toolbar resource. The buttons' enable and check
// states come from the main frame's update handlers (CMDIFrameWnd runs them when idle); a
// click sends the command to the frame.
#include <QToolBar>
#include <functional>
#include <string>
#include <vector>

namespace rvk::framework {

struct ToolBarButton {
    unsigned id = 0;     // 0: a separator
    std::string face;    // the short text drawn on the button's bitmap
    std::string toolTip; // shown over the button
    std::string prompt;  // shown in the status bar's first pane while hovered
};

struct ToolBarResource {
    int buttonWidth = 16;
    int buttonHeight = 15;
    std::vector<ToolBarButton> buttons;
};

class CToolBar : public QToolBar {
public:
    CToolBar();
    ~CToolBar() override;

    // Makes the bar a child of parent; false without a parent.
    bool Create(QWidget* parent);
    // Replaces the buttons with those of the resource; onCommand receives the clicks.
    bool LoadToolBar(const ToolBarResource& resource, std::function<void(unsigned)> onCommand);

    // Command ids of the buttons in order, 0 for separators.
    std::vector<unsigned> ButtonIds() const;
    QAction* ButtonAction(unsigned id) const;
};

} // namespace rvk::framework
