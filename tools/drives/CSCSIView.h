#pragma once
// "CD Drives" (dialog 176): the CD and DVD drives of the start-up scan, one line each with its
// host adapter, target, name and revision, in a sorted list. It changes nothing.
#include "DriveListLines.h"
#include "framework/CDialog.h"

class QListWidget;

class CSCSIView : public rvk::framework::CDialog {
public:
    enum { IDD = 176 };
    static constexpr int IDC_DRIVES = 1063;

    explicit CSCSIView(QWidget* parent = nullptr);

    // The application's device list and table, set by whoever opens the dialog.
    const CScsiDeviceList* DeviceList = nullptr;
    CScsiDevice* const (*Devices)[rvk::tools::kDeviceTableSize] = nullptr;

protected:
    bool OnInitDialog() override;

private:
    QListWidget* m_list = nullptr;
};
