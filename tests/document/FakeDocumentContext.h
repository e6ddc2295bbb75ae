/*
 * Stands in for the program's document context in tests: it registers itself on construction,
 * answers the document's queries mostly from plain public fields, and puts the earlier context
 * back on destruction. A test sets fields before driving the document. Requests coming the other
 * way overwrite a field, raise a counter or are dropped, so the test can check the recorded ones
 * afterwards. Settings() gathers many of the same fields into one record while frame is true.
 */
#pragma once
// A program around a test document without the shell: the fields the document reaches, set
// and read by the test. Installed while it lives.
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "CScsiDevice.h"
#include "DocumentContext.h"

class FakeDocumentContext : public rvk::DocumentContext {
public:
    // m_previous is declared last, so the other fields already hold their initial values when this
    // object becomes the current context. Nested fakes must end in reverse order, or a destroyed
    // one could be reinstalled.
    FakeDocumentContext() : m_previous(rvk::SetDocumentContext(this)) {}
    ~FakeDocumentContext() override { rvk::SetDocumentContext(m_previous); }
    // A copy would hold the same m_previous and reinstall it on destruction, ending the original's
    // registration early.
    FakeDocumentContext(const FakeDocumentContext&) = delete;
    FakeDocumentContext& operator=(const FakeDocumentContext&) = delete;

    // Returned by reference, so a count written by the document lands here and moves the bound
    // used by AnalyzerDriveLetter and AnalyzerRecord.
    int& AnalyzerCount() override { return analyzerCount; }
    bool BusyFlag() const override { return busy; }
    bool ModulePresent() const override { return modulePresent; }
    intptr_t ModuleHandle() const override { return 0; }
    float ModuleVersion() const override { return moduleVersion; }
    bool SwitchJ() const override { return false; }
    int InstanceNumber() const override { return instance; }
    bool Px32Mode() const override { return false; }
    bool SecondDrive() const override { return false; }
    int CalibrationDisc() const override { return 0; }
    // With analyzerCount at 1, index 0 gives letters[0] and index 1 gives 0. Both arrays have two
    // slots, so keep the count at 2 or less.
    char AnalyzerDriveLetter(int i) const override { return i < analyzerCount ? letters[i] : 0; }
    CScsiDevice* AnalyzerRecord(int i) const override {
        return i < analyzerCount ? records[i] : nullptr;
    }
    DriveTitleText& DriveTitle() override { return driveTitle; }
    CRVKDoc*& CurrentDocument() override { return currentDocument; }
    rvk::MainViewLink* MainTestView() const override { return nullptr; }
    void SetMainTestView(rvk::MainViewLink*) override {}

    // The main frame, when the test has one.
    std::optional<rvk::DocumentSettings> Settings() override {
        if (!frame) return std::nullopt;
        // The values are positional and must follow the member order of DocumentSettings, not the
        // declarations below: DVDSpeed is declared before CDSpeed but passed last.
        return rvk::DocumentSettings{CDSpeed,     CDTests,         WriteMode,   Automation,
                                     EnterUser,   DoSignatureTest, BlankTest,   ExpectedSignature,
                                     RVKSerialNo, ComPort,         AlarmLimits, QS,
                                     Calibration, CSVType,         UserValues,  DVDSpeed};
    }
    rvk::StatusOutput* Status() override { return nullptr; }
    void SetActiveDocument(CRVKDoc* document) override { activeDocument = document; }
    // Nothing here sets the flag back to true, so a test checking a second call must reset it.
    void DisableDriveCommands() override { driveCommandsEnabled = false; }
    std::string ActiveViewClass() const override { return {}; }
    void ShowErrorRates() override {}
    void ShowAnalog() override {}
    void RunDiscInfoDialog() override {}
    rvk::measure::TestSignature* CreateTestSignature(CRVKDoc&) override { return nullptr; }
    void DeleteTestSignature() override {}
    bool AppendLogs() const override { return Append != 0; }
    bool LotusFormat() const override { return lotus; }
    void SetUserValues(const std::array<std::string, 10>& values) override { UserValues = values; }
    bool AutomatedRun() const override { return automated; }
    bool AutoSavePrompt() const override { return AutoSavePromptOn; }
    bool SwitchV() const override { return switchV; }
    void SaveAs() override { ++saveAsSent; }

    bool automated = false, AutoSavePromptOn = false, switchV = false;
    int saveAsSent = 0;
    int analyzerCount = 0;
    bool busy = false, modulePresent = false, lotus = false;
    float moduleVersion = 0;
    int instance = 1;
    char letters[2] = {};
    CScsiDevice* records[2] = {};
    DriveTitleText driveTitle = {};
    CRVKDoc* currentDocument = nullptr;

    bool frame = true;
    CRVKDoc* activeDocument = nullptr;
    bool driveCommandsEnabled = true;
    int DVDSpeed = 0;
    int CDSpeed = 0, CDTests = 0, WriteMode = 0, Automation = 0, EnterUser = 0, DoSignatureTest = 0,
        BlankTest = 0, QS = 0;
    std::string ExpectedSignature, RVKSerialNo;
    rvk::serial::PortHandle ComPort = rvk::serial::kInvalidPort;
    rvk::measure::AlarmLimits AlarmLimits;
    rvk::measure::Calibration Calibration;
    int CSVType = 1, Append = 0;
    std::array<std::string, 10> UserValues;

private:
    rvk::DocumentContext* m_previous;
};
