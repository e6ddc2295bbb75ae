/*
 * Declares one object that serves two interfaces, one for the documents and one for the test
 * views, so both work on the same state. Its own fields are a reference to the application and two
 * fallback values; the other answers are fetched at each call. Pointers that come from the main
 * frame are null while there is none.
 */
#pragma once
// What the test documents reach of the program: a view of the application object's state and
// the main frame's settings, status bar and commands. The application installs it, for the
// documents and for the test views.
#include "testing/document/DocumentContext.h"
#include "testing/views/ViewContext.h"

class CRVKApp;

namespace rvk::framework {
class CView;
} // namespace rvk::framework

namespace rvk {

class ShellDocumentContext : public DocumentContext, public views::ViewContext {
public:
    explicit ShellDocumentContext(CRVKApp& app) : m_app(app) {}

    int& AnalyzerCount() override;
    bool BusyFlag() const override;
    bool ModulePresent() const override;
    intptr_t ModuleHandle() const override;
    float ModuleVersion() const override;
    bool SwitchJ() const override;
    int InstanceNumber() const override;
    bool Px32Mode() const override;
    bool SecondDrive() const override;
    int CalibrationDisc() const override;
    char AnalyzerDriveLetter(int i) const override;
    CScsiDevice* AnalyzerRecord(int i) const override;
    DriveTitleText& DriveTitle() override;
    // A reference to the application's pointer, so a caller can replace the current document as
    // well as read it.
    CRVKDoc*& CurrentDocument() override;
    MainViewLink* MainTestView() const override;

    // Holds no value while there is no main frame, so test it before use.
    std::optional<DocumentSettings> Settings() override;
    StatusOutput* Status() override;
    void SetActiveDocument(CRVKDoc* document) override;
    void DisableDriveCommands() override;
    std::string ActiveViewClass() const override;
    void ShowErrorRates() override;
    void SetMainTestView(MainViewLink* view) override;
    void ShowAnalog() override;
    void RunDiscInfoDialog() override;
    // The caller gets no ownership: DeleteTestSignature, not delete, ends the engine's life.
    rvk::measure::TestSignature* CreateTestSignature(CRVKDoc& document) override;
    void DeleteTestSignature() override;
    bool AppendLogs() const override;
    bool LotusFormat() const override;
    void SetUserValues(const std::array<std::string, 10>& values) override;
    bool AutomatedRun() const override;
    bool AutoSavePrompt() const override;
    bool SwitchV() const override;
    void SaveAs() override;
    AutoPrintChoice AutoPrint() const override;
    bool OpenResultView(ResultView view) override;
    // This handle is what ViewDrawn, PrintView and ActivateView take. Once its view is closed, the
    // last two do nothing and ViewDrawn answers true.
    framework::WindowHandle ActiveView() const override;
    bool ViewDrawn(framework::WindowHandle view) const override;
    void PrintView(framework::WindowHandle view) override;
    void ActivateView(framework::WindowHandle view) override;
    bool PrintAllDone() const override;

    rvk::shell::MainFrameSettings* FrameSettings() override;
    CLoader* Loader() override;
    views::LoaderBins& Bins() override;
    bool NoAutoloader() const override;
    std::string& ExpectedSignature() override;
    void FrameCommand(unsigned id) override;
    void ActivateMainWindow() override;
    rvk::framework::WindowHandle MainWindow() const override;
    void CloseDiscViewers(CRVKDoc& document) override;
    framework::CView* AnalogView() const override;
    void SetAnalogView(framework::CView* view) override;
    void ShowCalibrationResults(int firstItem, const std::array<std::string, 5>& texts) override;

private:
    // The view of the window among those of the main frame's child frames; null when gone.
    framework::CView* ViewOf(framework::WindowHandle window) const;

    // Held by reference and not owned: the application must outlive this object.
    CRVKApp& m_app;
    // What Bins and ExpectedSignature refer to while there is no main frame. As members they
    // outlast the call, but what is written to them stays here and does not reach a later frame.
    views::LoaderBins m_noFrameBins;
    std::string m_noFrameSignature;
};

} // namespace rvk
