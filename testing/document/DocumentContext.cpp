#include "DocumentContext.h"

#include <atomic>

namespace rvk {

namespace {

// No analyzer, no main frame: what a document made outside the program sees.
class NoProgram : public DocumentContext {
public:
    // Zeroed at each call: a count written through the reference is back to 0 when next asked for.
    int& AnalyzerCount() override { return m_analyzerCount = 0; }
    bool BusyFlag() const override { return false; }
    bool ModulePresent() const override { return false; }
    intptr_t ModuleHandle() const override { return 0; }
    float ModuleVersion() const override { return 0; }
    bool SwitchJ() const override { return false; }
    // 1 rather than 0, the number of the first program, so generated file names begin with "RVK".
    int InstanceNumber() const override { return 1; }
    bool Px32Mode() const override { return false; }
    bool SecondDrive() const override { return false; }
    int CalibrationDisc() const override { return 0; }
    char AnalyzerDriveLetter(int) const override { return 0; }
    CScsiDevice* AnalyzerRecord(int) const override { return nullptr; }
    DriveTitleText& DriveTitle() override { return m_driveTitle; }
    // A real slot, unlike the count above: a pointer stored here stays until it is overwritten.
    CRVKDoc*& CurrentDocument() override { return m_currentDocument; }
    MainViewLink* MainTestView() const override { return nullptr; }
    std::optional<DocumentSettings> Settings() override { return std::nullopt; }
    StatusOutput* Status() override { return nullptr; }
    void SetActiveDocument(CRVKDoc*) override {}
    void DisableDriveCommands() override {}
    std::string ActiveViewClass() const override { return {}; }
    void ShowErrorRates() override {}
    void SetMainTestView(MainViewLink*) override {}
    void ShowAnalog() override {}
    void RunDiscInfoDialog() override {}
    rvk::measure::TestSignature* CreateTestSignature(CRVKDoc&) override { return nullptr; }
    void DeleteTestSignature() override {}

private:
    int m_analyzerCount = 0;
    DriveTitleText m_driveTitle = {};
    CRVKDoc* m_currentDocument = nullptr;
};

std::atomic<DocumentContext*> g_context{nullptr};

} // namespace

DocumentContext& GetDocumentContext() {
    if (DocumentContext* context = g_context.load()) return *context;
    // Made on first use and then kept, so its title and current document outlast the installing
    // and removing of other contexts.
    static NoProgram noProgram;
    return noProgram;
}

DocumentContext* SetDocumentContext(DocumentContext* context) {
    // The swap is one atomic step; handing the returned pointer back later restores the earlier
    // context.
    return g_context.exchange(context);
}

} // namespace rvk
