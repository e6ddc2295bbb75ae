#pragma once
// The disc information dialog: the operator's ten values about the disc (UserValues), which of
// them are used (UserPrint) and, behind the settings password, the ten field names
// (UserLabels). OK writes them back into the settings it was given; Cancel writes nothing.
#include <array>
#include <string>

#include "MainFrameSettings.h"
#include "framework/CDialog.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CDiscInfo : public rvk::framework::CDialog {
public:
    enum { IDD = 219 };
    static constexpr int kMaxLabelChars = 63;

    explicit CDiscInfo(rvk::shell::MainFrameSettings& settings, QWidget* parent = nullptr);
    ~CDiscInfo() override;

    int LabelsUnlocked = 0;
    int Changed = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(rvk::framework::CDataExchange& dx) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnEditLabels();

    rvk::shell::MainFrameSettings& m_settings;
    std::array<std::string, rvk::shell::kUserFieldCount> m_labels;
    std::array<std::string, rvk::shell::kUserFieldCount> m_values;
    std::array<int, rvk::shell::kUserFieldCount> m_print{};

    std::array<QLineEdit*, rvk::shell::kUserFieldCount> m_labelBoxes{};
    std::array<QPlainTextEdit*, rvk::shell::kUserFieldCount> m_valueEdits{};
    std::array<QCheckBox*, rvk::shell::kUserFieldCount> m_enableBoxes{};
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_editLabels;
};
