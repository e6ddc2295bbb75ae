#pragma once
// The disc signature dialog (modeless, dialog 214): creates the signature of the disc in the
// analyzer drive or validates the disc against a typed one, reading every session on a worker
// thread. It also carries the digest engine: without a parent and never shown it is the
// engine a validating test feeds as it reads (TestShaDialog).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ShaEngine.h"
#include "TestSignature.h"
#include "framework/CDialog.h"
#include "framework/MessageTarget.h"

class QLabel;
class QLineEdit;
class QPushButton;
class CRVKDevice;
class CRVKDoc;

namespace rvk::framework {
class CAnimateCtrl;
class WorkerThread;
} // namespace rvk::framework

class CSha : public rvk::framework::CDialog,
             public rvk::framework::MessageTarget,
             public rvk::tools::ShaEngine,
             public rvk::measure::TestSignature {
public:
    enum { IDD = 214 };
    static constexpr int IDC_START = 1004;
    static constexpr int IDC_STOP = 129; // also the command the worker ends a run with
    static constexpr int IDC_STATUS = 1013;
    static constexpr int IDC_SIGNATURE = 1042;
    static constexpr int IDC_ANIMATE = 1074;
    static constexpr unsigned kAnimationResource = 183;

    // The dialog on its parent; with none, the hidden test-time engine.
    explicit CSha(QWidget* parent = nullptr);
    // A run still going is stopped and its worker waited for first.
    ~CSha() override;

    // The engine's initial words; the job's counters are left alone.
    void InitDigest();
    // DigestText from H0..H4.
    void FormatDigest();

    // 1 create, 0 validate; set before the window is made.
    int CreateMode = 1;
    // The session being hashed is read as CD-DA.
    int AudioFlag = 0;
    CRVKDoc* Document = nullptr;
    std::string DigestText;
    rvk::tools::ShaJob& Job() { return *m_job; }

    // Runs once the window is destroyed, before the dialog frees itself.
    std::function<void()> OnDestroyed;

    void OnStart();
    // The Stop button: the run is aborted; Start comes back once its worker has ended.
    void OnStop();
    // True from Start until the run's worker has ended.
    bool IsRunning() const { return m_running; }
    // Aborts a run and waits up to ms of program time for its worker while the user interface
    // goes on. True when no worker runs any more.
    bool EndRun(uint32_t ms);

    // The test-time engine. Creates it for the document's validating test: the job on the
    // document's drive and its transfer buffer, cleared, and the initial words.
    static std::unique_ptr<CSha> CreateTestEngine(CRVKDoc* document);
    // Hashes sectors just read into data: 588 words each on CD, 512 on DVD.
    void HashTestSectors(const uint8_t* data, uint32_t sectors) override;
    // The end of the test's reading: closes the digest and gives the document's VerifyStatus,
    // 2 when DiscSignature is the digest exactly, 3 when not, 4 for an aborted test. Under
    // QuickScan nothing was hashed, so the check has not been made: 0.
    uint32_t CloseTestDigest(bool aborted, bool quickScan) override;

protected:
    bool OnInitDialog() override;
    // The Close button: the window goes; a running worker is aborted and the dialog stays
    // hidden until it has ended.
    void OnCancel() override;
    void DoDataExchange(rvk::framework::CDataExchange& dx) override;
    void PostNcDestroy() override;
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    struct Run;
    static uint32_t ShaThreadProc(Run& run);
    // The worker's last message: the run's outcome shown and stored.
    void OnRunEnded();
    void SetStatus(const char* text);
    void SetTestState(uint32_t state);

    // A new job for every run, shared with its worker.
    std::shared_ptr<rvk::tools::ShaJob> m_job;
    std::shared_ptr<Run> m_run;
    std::shared_ptr<rvk::framework::WorkerThread> m_worker;
    bool m_running = false;
    bool m_closing = false;
    bool m_destroying = false;

    QLabel* m_status = nullptr;
    QLineEdit* m_signature = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_close = nullptr;
    rvk::framework::CAnimateCtrl* m_animate = nullptr;
};
