#pragma once
// The test document's link to its main test view, for the document that must not know the
// view's class: the window it posts to, the test range and address form of the form's fields,
// the start of a test and the texts of its result fields. The main test view is one.
#include <cstdint>
#include <string>

#include "framework/WindowHandle.h"

namespace rvk {

class MainViewLink {
public:
    virtual ~MainViewLink() = default;

    virtual rvk::framework::WindowHandle ViewWindow() const = 0;
    // Store the test range in the document; the fields show it at their next update.
    virtual void SetStartSector(uint32_t sector) = 0;
    virtual void SetStopSector(uint32_t sector) = 0;
    // 1: "Start At" and "Stop At" are shown as MSF, 0: as sector numbers.
    virtual void SetMsfDisplay(uint8_t msf) = 0;
    // Checks the range and starts the chosen test; true when it runs.
    virtual bool StartTest() = 0;
    // The text of the form's field with the control id; an id the form lacks is ignored.
    virtual void SetDlgItemText(int id, const std::string& text) = 0;
};

// The view's window; none without a view.
inline rvk::framework::WindowHandle MainViewWindow(const MainViewLink* view) {
    return view ? view->ViewWindow() : rvk::framework::kNoWindow;
}

} // namespace rvk
