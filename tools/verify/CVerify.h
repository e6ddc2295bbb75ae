#pragma once
// The verification view (form 153): compares the disc in the analyzer drive (the copy) byte
// for byte with a master disc in another drive or with an image file, on a worker thread,
// listing the blocks that differ.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VerifyEngine.h"
#include "framework/CFile.h"
#include "framework/CViewWidget.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class CMasterDrive;
class CRVKDevice;
class CRVKDoc;
class CScsiDeviceList;

namespace rvk::framework {
class WorkerThread;
} // namespace rvk::framework

class CVerify : public rvk::framework::CViewWidget {
    DECLARE_DYNCREATE(CVerify)
public:
    enum { IDD = 153 };
    static constexpr int IDC_START = 1;
    static constexpr int IDC_STOP = 3;
    static constexpr int IDC_BLOCK = 1017;
    static constexpr int IDC_ERRORS = 1019;
    static constexpr int IDC_MASTER = 1016;
    static constexpr int IDC_COPY = 1007;
    static constexpr int IDC_OFFSET = 1064;
    static constexpr int IDC_UNIT = 1077;
    static constexpr int IDC_BAD_BLOCKS = 1028;

    // What the view takes from the program: the device list, the machine's CD/DVD drive
    // letters and the main frame's choice of the master's audio read.
    struct Machine {
        const CScsiDeviceList* devices = nullptr;
        std::string cdromLetters;
        int* masterDriveReadCd = nullptr;
        // Sends the main frame a command.
        std::function<void(unsigned)> frameCommand;
    };
    static std::function<Machine()> MachineSource;

    CVerify();
    // A running worker is stopped and waited for first.
    ~CVerify() override;

    void OnInitialUpdate() override;
    void OnUpdate(rvk::framework::CView* sender, uintptr_t hint, void* hintObject) override;
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    void OnStart();
    // Stop only asks the worker to end; the run ends when it has.
    void OnStop();
    void OnSelchangeMaster();
    void OnDblclkBadBlocks();
    // The window goes: a running worker is aborted and awaited, then the master drive returns
    // to data mode.
    void OnDestroy();

    bool Running() const;
    std::vector<std::string> BadBlockLines() const;
    CMasterDrive* MasterDrive() const { return m_master.get(); }

private:
    struct Run;
    void StartImageVerify();
    bool SynchronizeAudio();
    void StartWorker();
    void OnWorkerEnded();
    void EndRefusedStart();
    void SetStates(uint32_t state);
    void ShowCounters();
    std::string MasterChoice() const;
    char CopyLetter() const;
    static uint32_t DiscVerifyThread(Run& run);
    static uint32_t ImageVerifyThread(Run& run);

    CRVKDoc* m_pDoc = nullptr;
    CRVKDevice* m_pDevice = nullptr;
    std::unique_ptr<CMasterDrive> m_master;
    int m_masterReadCd = 1;
    bool m_masterAttached = false;
    std::string m_imagePath;
    rvk::image::DiscFacts m_facts;
    uint64_t m_total = 0;
    uint32_t m_listed = 0;
    bool m_destroyed = false;

    std::shared_ptr<Run> m_run;
    std::shared_ptr<rvk::framework::WorkerThread> m_worker;

    QLabel* m_block = nullptr;
    QLabel* m_errors = nullptr;
    QComboBox* m_masterList = nullptr;
    QLabel* m_copy = nullptr;
    QLineEdit* m_offset = nullptr;
    QLabel* m_unit = nullptr;
    QListWidget* m_badBlocks = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stopButton = nullptr;
};
