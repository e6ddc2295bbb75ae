/*
 * Lets a test set what the views read from their context and look afterwards at what they asked of
 * it. Constructing it installs it through SetViewContext and keeps the pointer that call returns;
 * destruction installs that pointer again, so nested instances must end in reverse order of
 * creation.
 */
#pragma once
// A main frame around the test views without the shell: its settings, bins and signature
// held here, its commands recorded. Installed while it lives; with `frame` off the views see
// no main frame.
#include <array>
#include <string>
#include <vector>

#include "MainFrameSettings.h"
#include "ViewContext.h"

class FakeViewContext : public rvk::views::ViewContext {
public:
    FakeViewContext() : m_previous(rvk::views::SetViewContext(this)) {}
    ~FakeViewContext() override { rvk::views::SetViewContext(m_previous); }
    // A copy would carry the same m_previous, and its destructor would install that pointer a
    // second time.
    FakeViewContext(const FakeViewContext&) = delete;
    FakeViewContext& operator=(const FakeViewContext&) = delete;

    // The one getter that heeds frame: with it off, Loader, Bins and the rest still answer.
    rvk::shell::MainFrameSettings* FrameSettings() override { return frame ? &settings : nullptr; }
    CLoader* Loader() override { return loader; }
    rvk::views::LoaderBins& Bins() override { return bins; }
    bool NoAutoloader() const override { return noAutoloader; }
    std::string& ExpectedSignature() override { return expectedSignature; }
    void FrameCommand(unsigned id) override { commands.push_back(id); }
    void ActivateMainWindow() override { ++activations; }
    rvk::framework::WindowHandle MainWindow() const override { return rvk::framework::kNoWindow; }
    void CloseDiscViewers(CRVKDoc&) override { ++viewerCloses; }
    rvk::framework::CView* AnalogView() const override { return analogView; }
    void SetAnalogView(rvk::framework::CView* view) override { analogView = view; }
    void ShowCalibrationResults(int firstItem, const std::array<std::string, 5>& texts) override {
        calibrationResults.push_back({firstItem, texts});
    }

    bool frame = true;
    rvk::shell::MainFrameSettings settings;
    // Not owned: the test that sets it keeps the loader alive.
    CLoader* loader = nullptr;
    rvk::views::LoaderBins bins;
    bool noAutoloader = false;
    std::string expectedSignature;
    std::vector<unsigned> commands;
    int activations = 0;
    int viewerCloses = 0;
    rvk::framework::CView* analogView = nullptr;
    struct CalibrationResults {
        int firstItem;
        std::array<std::string, 5> texts;
    };
    std::vector<CalibrationResults> calibrationResults;

private:
    // Declared last, so the fields above are already initialised when SetViewContext(this) runs.
    rvk::views::ViewContext* m_previous;
};
