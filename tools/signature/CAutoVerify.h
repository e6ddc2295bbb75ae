#pragma once
// The prompt for the signature a validating test expects (modal dialog 211). OK keeps the
// typed text as the expected signature; an empty text is taken as Cancel.
#include <string>

#include "framework/CDialog.h"

class QLineEdit;

class CAutoVerify : public rvk::framework::CDialog {
public:
    enum { IDD = 211 };
    static constexpr int IDC_SIGNATURE = 1042;

    // expected: the main frame's ExpectedSignature, shown on opening and set by OK.
    explicit CAutoVerify(std::string& expected, QWidget* parent = nullptr);
    ~CAutoVerify() override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::string& m_expected;
    QLineEdit* m_signature;
};
