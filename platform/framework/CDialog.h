#pragma once
// A modal dialog with data exchange. DoModal runs OnInitDialog and then a nested message loop
// (timers and posted messages keep running) until EndDialog, and returns the end code. Enter
// on the default button reaches OnOK; Escape and the window's close button reach OnCancel.
#include <QDialog>

#include "framework/CDataExchange.h"

namespace rvk::framework {

class CDialog : public QDialog {
public:
    // templateId: the dialog's resource number.
    explicit CDialog(int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    int TemplateId() const { return m_templateId; }

    virtual int DoModal();
    // Ends the modal loop with result; called from OnInitDialog the loop is never entered.
    void EndDialog(int result);
    // save: controls to members, else members to controls. True when the exchange succeeded.
    bool UpdateData(bool save = true);

protected:
    // Fills the controls from the members (UpdateData(false)).
    virtual bool OnInitDialog();
    // Takes the controls into the members and ends with IDOK.
    virtual void OnOK();
    // Ends with IDCANCEL, storing nothing.
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange& dx);

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

private:
    int m_templateId;
    bool m_ended = false;
    int m_endCode = 0;
};

} // namespace rvk::framework
