/*
 * Runs a set of pages as tabs with OK, Cancel and Apply. The page in front is left through
 * OnKillActive, which may refuse, and only then is the next shown through OnSetActive. OK and
 * Apply first read back each page shown so far and call OnApply only when none has refused, so a
 * refusal leaves no page applied. The lists of pages and of shown flags run in parallel by index
 * and must grow together.
 */
#include "framework/CPropertySheet.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "framework/CPropertyPage.h"
#include "framework/MessageBox.h"

namespace rvk::framework {

CPropertySheet::CPropertySheet(const std::string& caption, QWidget* parent) : CDialog(0, parent) {
    setObjectName("CPropertySheet");
    setWindowTitle(QString::fromStdString(caption));
    m_tabs = new QTabWidget(this);
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("OK");
    m_ok->setDefault(true);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName("Cancel");
    m_apply = new QPushButton("&Apply", this);
    m_apply->setObjectName("Apply");
    m_apply->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { ApplyAll(); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
}

CPropertySheet::~CPropertySheet() {
    // The caller deletes its pages: they leave the tabs before the tabs go.
    for (const QPointer<CPropertyPage>& page : m_pages)
        if (page) {
            // The handler captures this sheet, so a page that outlives the sheet must not keep it.
            // Dropping the parent stops Qt from deleting the page along with the sheet.
            page->SetChangeHandler(nullptr);
            page->setParent(nullptr);
        }
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    // A dialog is a window of its own by default; the plain widget flag lets it sit inside a tab.
    page->setWindowFlags(Qt::Widget);
    page->SetChangeHandler([this](CPropertyPage&, bool) { UpdateApply(); });
    m_pages.emplace_back(page);
    m_shown.push_back(false);
    // Adding the first tab makes it current and emits currentChanged at once; the flag keeps
    // OnTabChanged from treating that as a user's switch.
    m_switching = true;
    m_tabs->addTab(page, page->windowTitle());
    m_switching = false;
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    if (index < 0 || index >= GetPageCount()) return nullptr;
    return m_pages[size_t(index)];
}

int CPropertySheet::GetActiveIndex() const {
    return m_current;
}

bool CPropertySheet::OnInitDialog() {
    if (!m_pages.empty()) ShowPage(0);
    return true;
}

// Brings a tab to the front without calling the pages. The signal arrives inside setCurrentIndex,
// so the flag need only cover that call.
void CPropertySheet::SelectTab(int index) {
    m_switching = true;
    m_tabs->setCurrentIndex(index);
    m_switching = false;
    m_current = index;
}

void CPropertySheet::ShowPage(int index) {
    SelectTab(index);
    if (CPropertyPage* page = GetPage(index)) {
        page->OnSetActive();
        m_shown[size_t(index)] = true;
    }
}

bool CPropertySheet::SetActivePage(int index) {
    if (index == m_current) return true;
    // A refusal leaves both the tab and m_current as they were.
    if (CPropertyPage* page = GetPage(m_current); page && !page->OnKillActive()) return false;
    ShowPage(index);
    return true;
}

void CPropertySheet::OnTabChanged(int index) {
    // A closed sheet's tabs change only as its pages go: nothing is left or shown then.
    if (m_switching || !isVisible()) return;
    // The tab widget has already switched, but m_current still names the page being left.
    if (CPropertyPage* page = GetPage(m_current); page && !page->OnKillActive()) {
        // The page refuses to be left: its tab comes back to the front.
        SelectTab(m_current);
        return;
    }
    ShowPage(index);
}

bool CPropertySheet::ApplyAll() {
    // With pages 0 and 2 shown and 0 in front, 0 is read, then 2 comes forward and is read. If 2
    // refuses, it stays in front for the user to correct; otherwise 0 returns to the front before
    // the pages apply.
    const int front = m_current;
    for (int i = 0; i < GetPageCount(); ++i) {
        // A page never shown has not had its members put into its controls, so reading it back
        // could overwrite them with unfilled values.
        if (!m_shown[size_t(i)]) continue;
        if (i != m_current) SelectTab(i);
        if (!m_pages[size_t(i)]->OnKillActive()) return false;
    }
    if (front != m_current) SelectTab(front);
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_shown[size_t(i)] && m_pages[size_t(i)]) m_pages[size_t(i)]->OnApply();
    // No changed mark is cleared here, so Apply stays enabled while a page still reports a change.
    UpdateApply();
    return true;
}

void CPropertySheet::OnOK() {
    // A refusing page keeps the sheet open.
    if (ApplyAll()) EndDialog(IDOK);
}

void CPropertySheet::UpdateApply() {
    bool changed = false;
    for (const QPointer<CPropertyPage>& page : m_pages)
        changed = changed || (page && page->IsChanged());
    m_apply->setEnabled(changed);
}

} // namespace rvk::framework
