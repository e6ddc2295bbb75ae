#include "CRVKMainView.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "DocumentContext.h"
#include "Messages.h"

using rvk::framework::CViewWidget;
IMPLEMENT_DYNCREATE(CRVKMainView, CViewWidget)

CRVKMainView::CRVKMainView() {
    auto* form = new QGridLayout(this);
    form->addWidget(new QLabel("Verify Errors:", this), 0, 0);
    auto* verify = new QLabel(this);
    verify->setObjectName(QString::number(IDC_VERIFY_ERRORS));
    verify->setMinimumWidth(60);
    form->addWidget(verify, 0, 1);
    form->setColumnStretch(2, 1);
    form->setRowStretch(1, 1);
}
CRVKMainView::~CRVKMainView() {
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    if (context.MainTestView() == this) context.SetMainTestView(nullptr);
}

void CRVKMainView::OnInitialUpdate() {
    CViewWidget::OnInitialUpdate();
    rvk::DocumentContext& context = rvk::GetDocumentContext();
    context.SetMainTestView(this);
    if (auto* doc = dynamic_cast<CRVKDoc*>(GetDocument());
        doc && doc->m_pDevice && context.AnalyzerCount() > 0)
        doc->m_pDevice->m_hMainViewWnd = GetSafeHwnd();
}

intptr_t CRVKMainView::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (msg == WM_DISC_LOADED) {
        if (auto* doc = dynamic_cast<CRVKDoc*>(GetDocument())) doc->ReadDiscInfo();
        return 0;
    }
    return CViewWidget::OnMessage(msg, wParam, lParam);
}

void CRVKMainView::EnableControls() {}

void CRVKMainView::SaveGraphAxes(int) {}

void CRVKMainView::StartTest() {}

void CRVKMainView::SetStartSector(uint32_t sector) {
    if (auto* doc = dynamic_cast<CRVKDoc*>(GetDocument())) doc->StartAt = sector;
}

void CRVKMainView::SetStopSector(uint32_t sector) {
    if (auto* doc = dynamic_cast<CRVKDoc*>(GetDocument())) doc->StopAt = sector;
}

void CRVKMainView::SetDlgItemText(int id, const std::string& text) {
    const QString name = QString::number(id);
    if (auto* label = findChild<QLabel*>(name))
        label->setText(QString::fromStdString(text));
    else if (auto* edit = findChild<QLineEdit*>(name))
        edit->setText(QString::fromStdString(text));
}
