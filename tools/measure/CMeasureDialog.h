#pragma once
// The frame of the postgap and subcode-skew dialogs: a result text, Start and Close, the
// document and its analyzer drive. Start checks the drive's state and runs the measurement;
// Close tells the test views to show the stored value.
#include <cstdint>
#include <string>

#include "PostgapWalk.h"
#include "framework/CDialog.h"

class QLabel;
class QPushButton;
class CRVKDevice;
class CRVKDoc;

class CMeasureDialog : public rvk::framework::CDialog {
public:
    static constexpr int IDC_CLOSE = 1054;

    std::string m_result;
    CRVKDoc* m_pDoc = nullptr;
    CRVKDevice* m_pDevice = nullptr;

protected:
    // resultId: the result text's control; hint: what Close tells the views.
    CMeasureDialog(int templateId, int resultId, const char* title, const char* prompt,
                   uintptr_t hint, QWidget* parent);

    // Runs the measurement and stores its value; the result text is set by it.
    virtual void Measure() = 0;

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(rvk::framework::CDataExchange& dx) override;
    // Marks the measurement stored and the document changed; the focus goes to Close.
    void Stored(int outcome);
    void OnClose();
    // One raw sector read into the drive's transfer buffer; null when the read failed.
    rvk::tools::RawSectorRead RawReader() const;

private:
    const char* m_prompt;
    uintptr_t m_hint;
    QLabel* m_resultLabel = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_close = nullptr;
};
