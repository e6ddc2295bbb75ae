#pragma once
// What the test views reach of the program around them: the main frame's settings and
// autoloader, the frame's commands and window, the expected-signature prompt. The shell installs
// its own; a test may install a small one. Without one a view runs as with no main frame.
#include <array>
#include <string>

#include "framework/WindowHandle.h"

class CLoader;
class CRVKDoc;

namespace rvk::framework {
class CView;
} // namespace rvk::framework

namespace rvk::shell {
class MainFrameSettings;
} // namespace rvk::shell

namespace rvk::views {

// The autoloader's current bins: input 2 and output 1 at start-up; the model-2 loader's
// second pair is 3 and 2.
struct LoaderBins {
    int Input = 2;
    int Output = 1;
};

class ViewContext {
public:
    virtual ~ViewContext() = default;
    // The main frame's settings; null without a main frame.
    virtual rvk::shell::MainFrameSettings* FrameSettings() = 0;
    // The main frame's autoloader; null when it has none.
    virtual CLoader* Loader() = 0;
    virtual LoaderBins& Bins() = 0;
    // The "F" switch: automation without the autoloader.
    virtual bool NoAutoloader() const = 0;
    // The main frame's expected signature, which the prompt shows and sets.
    virtual std::string& ExpectedSignature() = 0;
    // Carries out a main-frame command as its menu would.
    virtual void FrameCommand(unsigned id) = 0;
    // The main window, brought to the front.
    virtual void ActivateMainWindow() = 0;
    virtual rvk::framework::WindowHandle MainWindow() const = 0;
    // Closes the sector viewers open on the document.
    virtual void CloseDiscViewers(CRVKDoc& document) = 0;
    // The main frame's analog test view: at most one is open.
    virtual rvk::framework::CView* AnalogView() const { return nullptr; }
    virtual void SetAnalogView(rvk::framework::CView*) {}
    // The main frame's calibration results dialog: made and shown when the frame has none;
    // the five texts go into the items first..first+4.
    virtual void ShowCalibrationResults(int /*firstItem*/,
                                        const std::array<std::string, 5>& /*texts*/) {}
};

// The installed context, else one of no main frame.
ViewContext& GetViewContext();
// Installs the context (not owned; null: none) and returns the previous one.
ViewContext* SetViewContext(ViewContext* context);

} // namespace rvk::views
