#pragma once
// The About box (dialog 100): the title and version of the instance, the copyright notice,
// the analyzer's serial number when a test document has a drive, the maker's link, and two
// pictures drawn with white as their transparent colour on the button-face background.
#include "framework/CDialog.h"

class CStaticURL;
class QLabel;

class CAboutDlg : public rvk::framework::CDialog {
public:
    enum { IDD = 100 };
    static constexpr int kLinkControl = 1072;

    explicit CAboutDlg(QWidget* parent = nullptr);

    CStaticURL* Link() const { return m_link; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CStaticURL* m_link;
};
