#pragma once
// A dialog with data exchange. DoModal runs OnInitDialog and then a nested message loop
// (timers and posted messages keep running) until EndDialog, and returns the end code. Enter
// on the default button reaches OnOK; Escape and the window's close button reach OnCancel.
// A modeless dialog is made by CreateModeless and lives until DestroyWindow.
#include <QDialog>

#include <string>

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

    // The text of the control with the id (its object name is the number): a label, an edit,
    // a button or a group box. An id the dialog lacks is ignored, and reads as empty.
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;

    // Modeless: runs OnInitDialog and shows the window (show false: it stays hidden).
    bool CreateModeless(bool show = true);
    // Hides the window for good and then calls PostNcDestroy; later calls do nothing.
    void DestroyWindow();
    bool IsWindowDestroyed() const { return m_destroyed; }

protected:
    // Fills the controls from the members (UpdateData(false)).
    virtual bool OnInitDialog();
    // Takes the controls into the members and ends with IDOK.
    virtual void OnOK();
    // Ends with IDCANCEL, storing nothing.
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange& dx);
    // The last call a destroyed window gets; a modeless dialog that owns itself frees itself
    // here, with deleteLater since the call may come from one of its own handlers.
    virtual void PostNcDestroy() {}

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

private:
    int m_templateId;
    bool m_ended = false;
    bool m_destroyed = false;
    int m_endCode = 0;
};

} // namespace rvk::framework
