#pragma once
// What a test document reaches of the program around it: the analyzers start-up found and the
// application's flags, a view of the main frame's settings, the frame's status output and the
// link to the main test view. The shell installs its own, a view of its application object and
// main frame; a test may install a small one of its own. Without one a document runs as with
// no analyzer and no main frame.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "DocumentSettings.h"
#include "framework/WindowHandle.h"

class CRVKDoc;
class CScsiDevice;

namespace rvk::measure {
class TestSignature;
} // namespace rvk::measure

namespace rvk {

class MainViewLink;
class StatusOutput;

class DocumentContext {
public:
    using DriveTitleText = char[9];

    virtual ~DocumentContext() = default;

    // The application's: the analyzers found (a drive that cannot be opened takes the count to
    // 0), the busy flag, the analog module, the instance (1 RVK, 2 RVK2) and its switches.
    virtual int& AnalyzerCount() = 0;
    virtual bool BusyFlag() const = 0;
    virtual bool ModulePresent() const = 0;
    // The USB analog module: its open handle (0 without one), the version it reported and the
    // "J" switch (the minima follow every record).
    virtual intptr_t ModuleHandle() const = 0;
    virtual float ModuleVersion() const = 0;
    virtual bool SwitchJ() const = 0;
    virtual int InstanceNumber() const = 0;
    virtual bool Px32Mode() const = 0;
    virtual bool SecondDrive() const = 0;
    virtual int CalibrationDisc() const = 0;
    // Analyzer i (0 or 1): its drive letter (0 when none) and its device record (null).
    virtual char AnalyzerDriveLetter(int i) const = 0;
    virtual CScsiDevice* AnalyzerRecord(int i) const = 0;
    // "Drive X:", the title of the test documents.
    virtual DriveTitleText& DriveTitle() = 0;
    virtual CRVKDoc*& CurrentDocument() = 0;
    virtual MainViewLink* MainTestView() const = 0;
    // The main test view that has opened (null: it has closed).
    virtual void SetMainTestView(MainViewLink* view) = 0;

    // The main frame's; without a main frame no settings, no status output, nothing done.
    virtual std::optional<DocumentSettings> Settings() = 0;
    virtual StatusOutput* Status() = 0;
    virtual void SetActiveDocument(CRVKDoc* document) = 0;
    // Greys the View menu and the Eject command: the analyzer drive could not be opened.
    virtual void DisableDriveCommands() = 0;
    // The runtime class name of the active child frame's view; empty when there is none.
    virtual std::string ActiveViewClass() const = 0;
    // Brings the error-rate view to the front.
    virtual void ShowErrorRates() = 0;
    // Brings the analog view to the front (the main frame's ID_SHOW_ANALOG).
    virtual void ShowAnalog() = 0;
    // The disc information dialog, modal, on the frame's settings.
    virtual void RunDiscInfoDialog() = 0;
    // The hidden signature engine a validating test on the document feeds (TestShaDialog), made
    // by the program, which has the signature dialog; null when it cannot be made.
    virtual rvk::measure::TestSignature* CreateTestSignature(CRVKDoc& document) = 0;
    // Deletes it and clears TestShaDialog; nothing without one.
    virtual void DeleteTestSignature() = 0;

    // The test files: the main frame's Append setting and the "L" switch for the result logs
    // of a stored test, and the ten user values a loaded test file replaces.
    virtual bool AppendLogs() const { return false; }
    virtual bool LotusFormat() const { return false; }
    virtual void SetUserValues(const std::array<std::string, 10>&) {}

    // The end of a test: its save and its automatic printing.
    // An automated run: the Automation setting on and the main frame's autoloader present.
    virtual bool AutomatedRun() const { return false; }
    // The main frame's AutoSavePrompt: ask before saving, and leave the name to Save As.
    virtual bool AutoSavePrompt() const { return false; }
    // The "V" switch: the test file is named after the disc's volume identifier.
    virtual bool SwitchV() const { return false; }
    // ID_FILE_SAVE_AS sent to the main window: the framework's Save As, done on return.
    virtual void SaveAs() {}

    // The main frame's AutoPrint choices.
    struct AutoPrintChoice {
        bool summary = false, errorView = false, analogView = false, allCharts = false;
    };
    virtual AutoPrintChoice AutoPrint() const { return {}; }
    enum class ResultView { Summary, MainTest, Analog, ErrorCharts };
    // Opens the view (the main test view of the media mode) on the active child frame's
    // document, or brings the one there is to the front: the main frame's
    // CreateOrActivateFrame, visible. True when such a view shows that document after it; a
    // view whose class or template does not exist opens nothing.
    virtual bool OpenResultView(ResultView) { return false; }
    // The active view of the active child frame; none without one.
    virtual framework::WindowHandle ActiveView() const { return framework::kNoWindow; }
    // Whether the view has drawn itself once (the summary's drawn flag); true for a view that
    // keeps no such flag or that has gone.
    virtual bool ViewDrawn(framework::WindowHandle) const { return true; }
    // ID_FILE_PRINT sent to the view: its printout is made on return. Nothing when it has gone.
    virtual void PrintView(framework::WindowHandle) {}
    // Brings the frame of the view to the front; nothing when the view has gone.
    virtual void ActivateView(framework::WindowHandle) {}
    // The main frame's PrintAllDone; true without a main frame.
    virtual bool PrintAllDone() const { return true; }
};

// The installed context, else one of no analyzer and no main frame.
DocumentContext& GetDocumentContext();
// Installs the context (not owned; null: none) and returns the previous one.
DocumentContext* SetDocumentContext(DocumentContext* context);

} // namespace rvk
