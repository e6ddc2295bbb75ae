/*
 * Answers what documents and test views ask of the program by forwarding to m_app and, through
 * m_app.m_pMainWnd, to the main frame. That pointer may be null, so the methods that call the
 * frame test it first and otherwise do nothing or give a fallback result. ActiveView hands out a
 * window handle, which ViewOf turns back into a view at each later call, so a view closed in
 * between is simply not found. The test signature engine is held across calls and must be ended
 * through DeleteTestSignature.
 */
#include "ShellDocumentContext.h"

#include <vector>

#include "CDiscInfo.h"
#include "CMainFrame.h"
#include "CRVKApp.h"
#include "CSha.h"
#include "CViewDisc.h"
#include "CViewSummary.h"
#include "CommandIds.h"
#include "MediaMode.h"
#include "framework/CDocTemplate.h"
#include "framework/CMDIChildWnd.h"
#include "framework/CRuntimeClass.h"
#include "framework/CView.h"
#include "framework/Messages.h"
#include "testing/document/CRVKDoc.h"
#include "testing/views/CRVKMainView.h"

namespace rvk {

// The counter is handed out by reference, so a write through it changes the application's own
// count; DriveTitle and CurrentDocument work the same way.
int& ShellDocumentContext::AnalyzerCount() {
    return m_app.AnalyzerCount;
}

bool ShellDocumentContext::BusyFlag() const {
    return m_app.BusyFlag;
}

bool ShellDocumentContext::ModulePresent() const {
    return m_app.ModulePresent;
}

intptr_t ShellDocumentContext::ModuleHandle() const {
    return m_app.ModuleHandle;
}

float ShellDocumentContext::ModuleVersion() const {
    return m_app.ModuleVersion;
}

bool ShellDocumentContext::SwitchJ() const {
    return m_app.CommandLine.SwitchJ;
}

int ShellDocumentContext::InstanceNumber() const {
    // The :: picks the global variable; without it the name would mean this method.
    return ::InstanceNumber;
}

bool ShellDocumentContext::Px32Mode() const {
    return m_app.CommandLine.Px32Mode;
}

bool ShellDocumentContext::SecondDrive() const {
    return m_app.CommandLine.SecondDrive;
}

int ShellDocumentContext::CalibrationDisc() const {
    return m_app.CommandLine.CalibrationDisc;
}

char ShellDocumentContext::AnalyzerDriveLetter(int i) const {
    return m_app.AnalyzerDriveLetter(i);
}

CScsiDevice* ShellDocumentContext::AnalyzerRecord(int i) const {
    // i is the analyzer slot, 0 or 1, and its entry is an index into the device records. An entry
    // outside 0..31, such as -1, gives null instead of a read outside the table.
    if (i < 0 || i > 1) return nullptr;
    const int index = m_app.AnalyzerDevice[i];
    return index >= 0 && index < 32 ? m_app.Devices[index] : nullptr;
}

DocumentContext::DriveTitleText& ShellDocumentContext::DriveTitle() {
    return m_app.DriveTitle;
}

CRVKDoc*& ShellDocumentContext::CurrentDocument() {
    return m_app.CurrentDocument;
}

MainViewLink* ShellDocumentContext::MainTestView() const {
    return m_app.MainTestView;
}

std::optional<DocumentSettings> ShellDocumentContext::Settings() {
    CMainFrame* f = m_app.m_pMainWnd;
    if (!f) return std::nullopt;
    // The values go in by position, so this order must follow the one DocumentSettings takes them
    // in; two of the same type could be swapped without a compile error.
    return DocumentSettings{
        f->CDSpeed,         f->CDTests,   f->WriteMode,         f->Automation,  f->EnterUser,
        f->DoSignatureTest, f->BlankTest, f->ExpectedSignature, f->RVKSerialNo, f->ComPort,
        f->AlarmLimits,     f->QS,        f->Calibration,       f->CSVType,     f->UserValues};
}

StatusOutput* ShellDocumentContext::Status() {
    return m_app.m_pMainWnd ? m_app.m_pMainWnd->GetStatusBar() : nullptr;
}

void ShellDocumentContext::SetActiveDocument(CRVKDoc* document) {
    if (CMainFrame* frame = m_app.m_pMainWnd) frame->SetActiveDocument(document);
}

void ShellDocumentContext::DisableDriveCommands() {
    if (CMainFrame* frame = m_app.m_pMainWnd) {
        frame->EnableMenuPosition(kMenuView, false);
        frame->EnableCommand(ID_EJECT, false);
    }
}

// Walks from the frame to the active child window to its active view and gives the runtime class
// name, or an empty string as soon as one step is missing.
std::string ShellDocumentContext::ActiveViewClass() const {
    CMainFrame* frame = m_app.m_pMainWnd;
    rvk::framework::CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    rvk::framework::CView* view = child ? child->GetActiveView() : nullptr;
    return view ? view->GetRuntimeClass()->m_lpszClassName : "";
}

// Null, or a view that is not a CRVKMainView, stores null in the application.
void ShellDocumentContext::SetMainTestView(MainViewLink* view) {
    m_app.MainTestView = dynamic_cast<CRVKMainView*>(view);
}

void ShellDocumentContext::ShowAnalog() {
    if (CMainFrame* frame = m_app.m_pMainWnd) frame->OnCmdMsg(ID_SHOW_ANALOG);
}

void ShellDocumentContext::ShowErrorRates() {
    if (CMainFrame* frame = m_app.m_pMainWnd) frame->OnCmdMsg(ID_SHOW_ERROR_RATES);
}

void ShellDocumentContext::RunDiscInfoDialog() {
    if (CMainFrame* frame = m_app.m_pMainWnd) {
        CDiscInfo dialog(*frame, frame);
        dialog.DoModal();
    }
}

// The earlier engine is deleted first, or its only pointer here would be overwritten. release()
// hands the ownership to the raw pointer TestShaDialog, so the returned pointer is good only until
// the next create or delete call.
measure::TestSignature* ShellDocumentContext::CreateTestSignature(CRVKDoc& document) {
    DeleteTestSignature();
    TestShaDialog = CSha::CreateTestEngine(&document).release();
    return TestShaDialog;
}

void ShellDocumentContext::DeleteTestSignature() {
    delete TestShaDialog;
    // Deleting null does nothing, so after this reset a second call has no effect.
    TestShaDialog = nullptr;
}

} // namespace rvk

namespace rvk {

bool ShellDocumentContext::AppendLogs() const {
    return m_app.m_pMainWnd && m_app.m_pMainWnd->Append != 0;
}

bool ShellDocumentContext::LotusFormat() const {
    return m_app.CommandLine.LotusFormat;
}

void ShellDocumentContext::SetUserValues(const std::array<std::string, 10>& values) {
    if (m_app.m_pMainWnd) m_app.m_pMainWnd->UserValues = values;
}

shell::MainFrameSettings* ShellDocumentContext::FrameSettings() {
    return m_app.m_pMainWnd;
}

CLoader* ShellDocumentContext::Loader() {
    return m_app.m_pMainWnd ? m_app.m_pMainWnd->Loader : nullptr;
}

// A reference must refer to something, so without a frame it is this object's own bins. A
// reference taken then does not move to a frame made later, so fetch it anew for each use.
// ExpectedSignature follows the same rule.
views::LoaderBins& ShellDocumentContext::Bins() {
    return m_app.m_pMainWnd ? m_app.m_pMainWnd->LoaderBins : m_noFrameBins;
}

bool ShellDocumentContext::NoAutoloader() const {
    return m_app.CommandLine.NoAutoloader;
}

std::string& ShellDocumentContext::ExpectedSignature() {
    return m_app.m_pMainWnd ? m_app.m_pMainWnd->ExpectedSignature : m_noFrameSignature;
}

void ShellDocumentContext::FrameCommand(unsigned id) {
    if (CMainFrame* frame = m_app.m_pMainWnd) frame->OnCmdMsg(id);
}

void ShellDocumentContext::ActivateMainWindow() {
    if (CMainFrame* frame = m_app.m_pMainWnd) {
        frame->raise();
        frame->activateWindow();
    }
}

framework::WindowHandle ShellDocumentContext::MainWindow() const {
    return m_app.m_pMainWnd ? m_app.m_pMainWnd->GetSafeHwnd() : framework::kNoWindow;
}

// A test reads the analyzer drive: the disc sector viewers on its document close first.
void ShellDocumentContext::CloseDiscViewers(CRVKDoc& document) {
    // The frames are gathered before the first is destroyed, because destroying one can take its
    // view off the document's list while pos still points into it.
    std::vector<framework::CFrameWnd*> frames;
    for (framework::POSITION pos = document.GetFirstViewPosition(); pos;)
        if (auto* viewer = dynamic_cast<CViewDisc*>(document.GetNextView(pos)))
            if (viewer->GetParentFrame()) frames.push_back(viewer->GetParentFrame());
    for (framework::CFrameWnd* frame : frames)
        frame->DestroyWindow();
}

} // namespace rvk

namespace rvk {

bool ShellDocumentContext::AutomatedRun() const {
    const CMainFrame* frame = m_app.m_pMainWnd;
    return frame && frame->Automation && frame->Loader;
}

bool ShellDocumentContext::AutoSavePrompt() const {
    return m_app.m_pMainWnd && m_app.m_pMainWnd->AutoSavePrompt;
}

bool ShellDocumentContext::SwitchV() const {
    return m_app.CommandLine.SwitchV;
}

void ShellDocumentContext::SaveAs() {
    if (CMainFrame* frame = m_app.m_pMainWnd)
        framework::SendMessage(frame->GetSafeHwnd(), framework::WM_COMMAND, ID_FILE_SAVE_AS);
}

DocumentContext::AutoPrintChoice ShellDocumentContext::AutoPrint() const {
    const CMainFrame* frame = m_app.m_pMainWnd;
    if (!frame) return {};
    return {frame->AutoPrintSummary != 0, frame->AutoPrintErrorView != 0,
            frame->AutoPrintAnalogView != 0, frame->AutoPrintAllCharts != 0};
}

// Picks the document template and the view's class name, opens or activates a frame with them,
// then answers by whether the frame's active document has a view of that class. A view that was
// already open therefore gives true as well.
bool ShellDocumentContext::OpenResultView(ResultView view) {
    CMainFrame* frame = m_app.m_pMainWnd;
    if (!frame) return false;
    framework::CDocTemplate* docTemplate = nullptr;
    const char* name = nullptr;
    switch (view) {
    case ResultView::Summary:
        docTemplate = m_app.SummaryTemplate;
        name = "CViewSummary";
        break;
    case ResultView::MainTest:
        // The media mode changes only the template; the class name is the same for both, so the
        // lookup and the final check do not depend on it.
        docTemplate = MediaMode == kMediaDvd ? m_app.YrnMainViewTemplate : m_app.MainViewTemplate;
        name = "CRVKMainView";
        break;
    case ResultView::Analog:
        docTemplate = m_app.AnalogViewTemplate;
        name = "CAnalogView";
        break;
    case ResultView::ErrorCharts:
        docTemplate = m_app.ErrorChartsTemplate;
        name = "CAllErrorChartView";
        break;
    }
    // A view that has not been built has no class: nothing opens.
    const framework::CRuntimeClass* cls = framework::CRuntimeClass::FromName(name);
    if (!cls) return false;
    frame->CreateOrActivateFrame(docTemplate, cls, true);
    return frame->ActiveDocument && CMainFrame::HasView(*frame->ActiveDocument, name);
}

framework::WindowHandle ShellDocumentContext::ActiveView() const {
    CMainFrame* frame = m_app.m_pMainWnd;
    framework::CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    framework::CView* view = child ? child->GetActiveView() : nullptr;
    return view ? view->GetSafeHwnd() : framework::kNoWindow;
}

// Looks only at the active view of each child frame, so a view that is not active in its own frame
// is not found. A null handle is refused first and cannot match a view without a window.
framework::CView* ShellDocumentContext::ViewOf(framework::WindowHandle window) const {
    CMainFrame* frame = m_app.m_pMainWnd;
    if (!frame || !window) return nullptr;
    for (framework::CMDIChildWnd* child : frame->GetChildFrames())
        if (framework::CView* view = child->GetActiveView(); view && view->GetSafeHwnd() == window)
            return view;
    return nullptr;
}

// Only a summary view can answer false, while its m_bDrawn is 0. Another kind of view, or a window
// that is gone, counts as drawn, so a caller waiting for true is not held up by it.
bool ShellDocumentContext::ViewDrawn(framework::WindowHandle window) const {
    const auto* summary = dynamic_cast<const CViewSummary*>(ViewOf(window));
    return !summary || summary->m_bDrawn != 0;
}

void ShellDocumentContext::PrintView(framework::WindowHandle window) {
    // The command goes straight to the view found, whether or not its frame is the active one.
    if (framework::CView* view = ViewOf(window)) view->OnCmdMsg(ID_FILE_PRINT, nullptr);
}

void ShellDocumentContext::ActivateView(framework::WindowHandle window) {
    if (framework::CView* view = ViewOf(window))
        if (framework::CFrameWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
}

// True without a frame, so a wait for the end of printing does not hang. ShellPrintAllLink sets
// the flag.
bool ShellDocumentContext::PrintAllDone() const {
    return !m_app.m_pMainWnd || m_app.m_pMainWnd->PrintAllDone;
}

framework::CView* ShellDocumentContext::AnalogView() const {
    return m_app.m_pMainWnd ? m_app.m_pMainWnd->AnalogView : nullptr;
}

void ShellDocumentContext::SetAnalogView(framework::CView* view) {
    if (m_app.m_pMainWnd) m_app.m_pMainWnd->AnalogView = view;
}

void ShellDocumentContext::ShowCalibrationResults(int firstItem,
                                                  const std::array<std::string, 5>& texts) {
    if (CMainFrame* frame = m_app.m_pMainWnd) frame->ShowCalibrationResults(firstItem, texts);
}

} // namespace rvk
