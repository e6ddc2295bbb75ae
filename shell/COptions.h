#pragma once
// The Preferences page "Settings" (dialog 226): speeds, ports, options and the test
// selection. The frame fills the members before the sheet opens and reads them back when it
// applies; the page itself never touches the settings.
#include "framework/CPropertyPage.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QRadioButton;

class COptions : public rvk::framework::CPropertyPage {
public:
    enum { IDD = 226 };

    explicit COptions(QWidget* parent = nullptr);
    ~COptions() override;

    // List indices.
    int CDSpeed = 0;
    int DVDSpeed = 0;
    int RVKPort = 0;
    int LoaderPort = 0;
    // Check boxes, 1 checked.
    int PostGapTest = 0;
    int Append = 0;
    int WriteMode = 0;
    int DoSignatureTest = 0;
    int AutoX = 0;
    int EnterUser = 0;
    int Analog = 0;
    int AnalogOnly = 0;
    int Sum1 = 0;
    int Sum8 = 0;
    int BlankTest = 0;
    int QS = 0;
    // 1 "Summary", 0 "All Samples".
    int CSVType = 0;

    // How the page opens: the analog boxes are usable only with the module; the fastest CD
    // speed and the spreadsheet's name follow the command line.
    bool ModulePresent = false;
    bool Px32Mode = false;
    bool LotusFormat = false;

    // Set by any change that counts; the apply step clears it.
    int Modified = 0;
    // Called by OK and Apply once every page took its values.
    std::function<void()> OnConfirm;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(rvk::framework::CDataExchange& dx) override;
    bool OnApply() override;

private:
    void Changed();
    QCheckBox* AddCheck(const char* text);

    QComboBox* m_cdSpeed = nullptr;
    QComboBox* m_dvdSpeed = nullptr;
    QComboBox* m_rvkPort = nullptr;
    QComboBox* m_loaderPort = nullptr;
    QCheckBox* m_postGap = nullptr;
    QCheckBox* m_append = nullptr;
    QCheckBox* m_writeMode = nullptr;
    QCheckBox* m_validate = nullptr;
    QCheckBox* m_autoX = nullptr;
    QCheckBox* m_enterUser = nullptr;
    QCheckBox* m_analog = nullptr;
    QCheckBox* m_analogOnly = nullptr;
    QRadioButton* m_summary = nullptr;
    QRadioButton* m_allSamples = nullptr;
    QCheckBox* m_sum1 = nullptr;
    QCheckBox* m_sum8 = nullptr;
    QCheckBox* m_blank = nullptr;
    QCheckBox* m_quickScan = nullptr;
};
