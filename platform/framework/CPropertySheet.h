#pragma once
// A modal sheet of property pages on tabs, in the order they were added, with OK, Cancel and
// Apply (enabled while a page is changed). Timers and posted messages keep running while it is
// open. OK and Apply first take every page that has been shown back through OnKillActive, each
// brought to the front for it, so that a refused field is seen where it is; only when all are
// taken does every such page get OnApply, in page order. The pages stay the caller's.
#include <QPointer>

#include <string>
#include <vector>

#include "framework/CDialog.h"

class QPushButton;
class QTabWidget;

namespace rvk::framework {

class CPropertyPage;

class CPropertySheet : public CDialog {
public:
    explicit CPropertySheet(const std::string& caption, QWidget* parent = nullptr);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const;
    // Leaves the page in front (false when it refuses) and shows the one at index.
    bool SetActivePage(int index);
    // OK's and Apply's work: false when a page refused its values (nothing applied).
    bool ApplyAll();

    QPushButton* OkButton() const { return m_ok; }
    QPushButton* ApplyButton() const { return m_apply; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // The tab in front, without leaving or showing a page.
    void SelectTab(int index);
    void ShowPage(int index);
    void OnTabChanged(int index);
    void UpdateApply();

    QTabWidget* m_tabs = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    std::vector<QPointer<CPropertyPage>> m_pages;
    std::vector<bool> m_shown;
    int m_current = -1;
    bool m_switching = false;
};

} // namespace rvk::framework
