#pragma once
// The Preferences page "Automation" (dialog 119): the autoloader's automation and the
// automatic printing at the end of a test. The frame fills the members and says whether a
// loader is there and of which model before the sheet opens.
#include "framework/CPropertyPage.h"

class QCheckBox;
class QComboBox;

class CAutomation : public rvk::framework::CPropertyPage {
public:
    enum { IDD = 119 };

    explicit CAutomation(QWidget* parent = nullptr);
    ~CAutomation() override;

    int Automation = 0;
    int AutoSavePrompt = 0;
    int Shake = 0;
    int NoReject = 0;
    int AutoPrintEnable = 0;
    int AutoPrintAllCharts = 0;
    int AutoPrintSummary = 0;
    int AutoPrintErrorView = 0;
    int AutoPrintAnalogView = 0;
    // "Max. Pages" as the list's index: MaxPages - 1.
    int MaxPagesIndex = 0;

    bool LoaderPresent = false;
    int LoaderModel = 0;

    int Modified = 0;

    void EnableShakeDisc(bool enable);
    bool IsShakeDiscEnabled() const;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(rvk::framework::CDataExchange& dx) override;

private:
    void Changed();
    void EnablePrintBoxes();

    QCheckBox* m_automation = nullptr;
    QCheckBox* m_prompt = nullptr;
    QCheckBox* m_shake = nullptr;
    QCheckBox* m_noReject = nullptr;
    QCheckBox* m_printEnable = nullptr;
    QCheckBox* m_allCharts = nullptr;
    QCheckBox* m_summary = nullptr;
    QCheckBox* m_errorView = nullptr;
    QCheckBox* m_analogView = nullptr;
    QComboBox* m_maxPages = nullptr;
};
