#pragma once
// The ISO 9660 format check dialog (modeless, dialog 145): checks the file system of the data
// disc in the analyzer drive against Level 1 or Level 2 and the Joliet rules, lists what it
// finds and stores the violations and verdicts in the test document. The check runs on the
// user-interface thread and lets messages run between directory records.
#include <cstdint>
#include <functional>
#include <string>

#include "IsoFormatCheck.h"
#include "framework/CDialog.h"

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class CRVKDevice;
class CRVKDoc;

namespace rvk::framework {
class CAnimateCtrl;
class CDocTemplate;
} // namespace rvk::framework

class CISO9660 : public rvk::framework::CDialog {
public:
    enum { IDD = 145 };
    static constexpr int IDC_START = 1004;
    static constexpr int IDC_STOP = 129;
    static constexpr int IDC_STATUS = 1013;
    static constexpr int IDC_LEVEL1 = 1050;
    static constexpr int IDC_LEVEL2 = 1051;
    static constexpr int IDC_RESULTS = 1052;
    static constexpr int IDC_ANIMATE = 1074;
    static constexpr unsigned kAnimationResource = 183;
    static constexpr uint32_t kStateChecking = 0x800;

    // Made and shown at once; it deletes itself once its window is gone.
    explicit CISO9660(QWidget* parent);
    ~CISO9660() override;

    // Runs once the window is destroyed, before the dialog frees itself.
    std::function<void()> OnDestroyed;

    void OnStart();
    // Ends a running check at its next record.
    void OnStop();
    void OnCancel() override;
    bool IsRunning() const { return m_running; }

    // The check on the document's disc, as Start runs it.
    void CheckFormat();

    CRVKDoc* Document = nullptr;
    CRVKDevice* Device = nullptr;

protected:
    bool OnInitDialog() override;
    void PostNcDestroy() override;

private:
    void SetStatus(const char* text);
    // False once the document has closed (and its drive gone with it): its template no
    // longer lists it.
    bool DocumentOpen() const;
    std::span<const uint8_t> ReadSector(uint32_t sector);

    bool m_abort = false;
    bool m_running = false;
    rvk::framework::CDocTemplate* m_template = nullptr; // the document's, when it has one

    QLabel* m_status = nullptr;
    QRadioButton* m_level1 = nullptr;
    QRadioButton* m_level2 = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_close = nullptr;
    QListWidget* m_results = nullptr;
    rvk::framework::CAnimateCtrl* m_animate = nullptr;
};
