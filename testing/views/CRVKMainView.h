#pragma once
// The CD main test view: the disc's description in the form's fourteen fields, the test range,
// the test selection, Start and Stop, seven live strip charts of the error rates and the
// error-rate annunciator. The analog and DVD views derive from it.
#include <cstdint>
#include <memory>
#include <string>

#include "MainViewLink.h"
#include "chartkit/QCPageFormView.h"

class CRVKDoc;
class CMainGraph;
class CAnnun;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace rvk::framework {
class CDataExchange;
} // namespace rvk::framework
namespace rvk::views {
struct MainViewForm;
struct DiscInfoFacts;
} // namespace rvk::views

class CRVKMainView : public rvk::chartkit::QCPageFormView, public rvk::MainViewLink {
    DECLARE_DYNCREATE(CRVKMainView)

public:
    CRVKMainView();
    // The derived views' forms.
    explicit CRVKMainView(int formId);
    ~CRVKMainView() override;

    // The view's own operations, in their slot order.
    // Reads graph 0..6's axes back into the main frame's chart settings.
    virtual void SaveGraphAxes(int graph);
    // The check boxes, radios and Start/Stop from the settings and the disc.
    virtual void EnableControls();
    // The range checks and the dispatch to the document's test start.
    bool StartTest() override;
    // The end of a test pass.
    virtual void OnTestDone();
    // The form's strings from the document.
    virtual void UpdateDiscInfo();
    // The annunciator's grade cell.
    virtual void UpdateAnnunciator();
    // The graphs' time axis from the disc's length.
    virtual void RescaleGraphs();
    // Empties the graphs' live data (the document's series stay).
    virtual void ClearGraphs();

    void BuildPage() override;
    void OnInitialUpdate() override;
    void OnUpdate(rvk::framework::CView* sender, uintptr_t hint, void* hintObject) override;
    bool OnCmdMsg(unsigned id, rvk::framework::CCmdUI* ui) override;
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    // The view prints as one page: a header with the logo, then its picture as it was when
    // printing began.
    bool OnPreparePrinting(rvk::framework::CPrintInfo* info) override;
    void OnBeginPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnPrint(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;
    void OnEndPrinting(rvk::framework::CDC* dc, rvk::framework::CPrintInfo* info) override;

    // Button 1026 and the main frame's test commands.
    void OnStart();
    // Button 1027 and the main frame's Stop.
    void OnStop();
    // WM_PASS_DONE: a blank test's scan covered its range.
    intptr_t OnPassDoneMessage();

    // Controls to the shared strings (save) or the strings to the controls.
    bool UpdateData(bool save = true);
    virtual void DoDataExchange(rvk::framework::CDataExchange& dx);

    // Store the test range in the document; the fields show it at their next update.
    void SetStartSector(uint32_t sector) override;
    void SetStopSector(uint32_t sector) override;

    rvk::framework::WindowHandle ViewWindow() const override { return GetSafeHwnd(); }
    void SetMsfDisplay(uint8_t msf) override { MsfDisplay = msf; }
    void SetDlgItemText(int id, const std::string& text) override;

    // The fourteen strings every test view's form shows.
    static rvk::views::MainViewForm& SharedForm();

    CRVKDoc* GetDoc() const { return m_pDoc; }
    CMainGraph* GetGraph(int k) const { return k >= 0 && k < 7 ? m_pGraphs[k] : nullptr; }
    CAnnun* GetAnnun() const { return m_pAnnun; }

    // Control ids of the form.
    static constexpr int IDC_DISC_TYPE = 1016;
    static constexpr int IDC_SESSIONS = 1030;
    static constexpr int IDC_TRACKS = 1028;
    static constexpr int IDC_FORMAT = 1020;
    static constexpr int IDC_DISC_ID = 1034;
    static constexpr int IDC_BLOCK_SIZE = 1017;
    static constexpr int IDC_UPC_EAN = 1029;
    static constexpr int IDC_MID_CODE = 1205;
    static constexpr int IDC_RECORD_MODE = 1046;
    static constexpr int IDC_VERIFY_ERRORS = 1019;
    static constexpr int IDC_POSTGAP = 1031;
    static constexpr int IDC_SKEW = 1033;
    static constexpr int IDC_START_AT = 1004;
    static constexpr int IDC_STOP_AT = 129;
    static constexpr int IDC_ANALOG = 1129;
    static constexpr int IDC_ANALOG_ONLY = 1127;
    static constexpr int IDC_BLANK_TEST = 1128;
    static constexpr int IDC_QUICK_SCAN = 1130;
    static constexpr int IDC_MSF = 1135;
    static constexpr int IDC_SECTORS = 1136;
    static constexpr int IDC_START = 1026;
    // The DVD form's own controls.
    static constexpr int IDC_SUM1 = 1088;
    static constexpr int IDC_SUM8 = 1087;
    static constexpr int IDC_LAYERS = 1079;
    static constexpr int IDC_TRACK_PATH = 1080;
    static constexpr int IDC_COPY_PROTECT = 1032;
    static constexpr int IDC_REGION = 1035;
    static constexpr int IDC_DVD_DISC_ID = 1036;
    static constexpr int IDC_STOP = 1027;

    // 1: "Start At" and "Stop At" are shown as MSF, 0: as sector numbers.
    uint8_t MsfDisplay = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;

    // The document of the view; refreshed at every update.
    CRVKDoc* m_pDoc = nullptr;
    CMainGraph* m_pGraphs[7] = {};
    CAnnun* m_pAnnun = nullptr;
    int m_formId = 227;

    // The range field that lost the focus after a change: read, then every view updated.
    void OnRangeFieldDone(QLineEdit* field);
    // The test-selection boxes: 1 with analog, 2 analog only.
    void OnTestSelection(int selection);
    void OnMsfRadio();
    void OnSectorsRadio();
    // Reads one range field into StartAt or StopAt in the display form in force.
    void ReadRangeField(QLineEdit* field, bool msf);
    // Writes both range fields as MSF or sector numbers.
    void WriteRangeFields(bool msf);
    // What the form shows of the document's disc (the document set), the range as StartAt and
    // StopAt.
    rvk::views::DiscInfoFacts DiscFacts() const;
    // The MSF radio as the filled form says.
    void CheckMsfRadio(bool msf);
    // The radios, the fields and the main test view's display flag for the form chosen.
    void ShowRangeAs(bool msf);

    // The end of a test, in its phases: the pass collected; the next pass of the same test
    // started, if any (a DVD view's next test kind, which may start from a posted message, the
    // end holding until then); the test finished by the mode (saved, printed, ejected or
    // sorted by the autoloader); the tail every end passes through. A DVD view's end has no
    // reserve to release, no analyzer records to wait for, no waits around the loader's eject
    // and one manual tray step, and sets the DVD speed.
    enum class FurtherPass { None, Started, Failed, Posted };
    void CollectPass(uint32_t state);
    virtual FurtherPass StartFurtherPass(uint32_t state);
    // The finished test: saved, printed, ejected or sorted, then the tail; the end is over.
    void EndFinishedTest(uint32_t state);
    void FinishTest(uint32_t state);
    void RunSortCycle();
    void EndTestTail(uint32_t state);
    // "READY", the progress and the module's 'I': the test read its whole range.
    void ShowTestComplete();
    bool DvdForm() const { return m_formId == 228; }
    QCheckBox* AnalogBox() const { return m_analog; }
    QCheckBox* BlankTestBox() const { return m_blankTest; }
    QPushButton* StartButton() const { return m_start; }
    QPushButton* StopButton() const { return m_stop; }

private:
    struct PrintState;
    std::unique_ptr<PrintState> m_print;

    void BuildForm();
    QWidget* m_form = nullptr;
    QLabel* m_fields[11] = {};
    QLineEdit* m_discId = nullptr;
    QLineEdit* m_startAt = nullptr;
    QLineEdit* m_stopAt = nullptr;
    QCheckBox* m_analog = nullptr;
    QCheckBox* m_analogOnly = nullptr;
    QCheckBox* m_blankTest = nullptr;
    QCheckBox* m_quickScan = nullptr;
    QRadioButton* m_msf = nullptr;
    QRadioButton* m_sectors = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    // Set while the strings go to the controls: the Disc ID edit's change then only carries
    // its text into the document.
    bool m_exchanging = false;
};
