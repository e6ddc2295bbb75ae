#pragma once
// A page of a property sheet: a dialog the sheet shows as one of its tabs, its caption the
// tab's text. A change on the page marks it changed and tells the sheet, which offers Apply
// while any page is changed; OK and Apply take every page back through OnApply. A page never
// ends a modal loop of its own: OK and Cancel belong to the sheet.
#include <functional>

#include "framework/CDialog.h"

namespace rvk::framework {

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(int templateId, QWidget* parent = nullptr);
    ~CPropertyPage() override;

    // Marks the page changed, or not, and tells the sheet.
    void SetModified(bool changed = true);
    bool IsChanged() const { return m_changed; }
    // The sheet's side of SetModified: the page and its new state.
    using ChangeHandler = std::function<void(CPropertyPage&, bool)>;
    void SetChangeHandler(ChangeHandler handler) { m_onChange = std::move(handler); }

    // The page is shown: its members into the controls (the first showing has them from
    // OnInitDialog).
    virtual bool OnSetActive();
    // The page is left, or the sheet confirmed: the controls into the members; false (a text
    // refused) keeps the page shown and the sheet open.
    virtual bool OnKillActive();
    // OK or Apply after every page's OnKillActive: true when the page took its values.
    virtual bool OnApply();

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    bool m_changed = false;
    bool m_initialised = false;
    ChangeHandler m_onChange;
};

} // namespace rvk::framework
