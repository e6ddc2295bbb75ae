/*
 * Runs the course shared by the measuring dialogs. OnInitDialog fetches the document and drive,
 * OnOK refuses a drive that cannot measure and otherwise calls the derived Measure, which reads
 * through RawReader and reports success through Stored. OnClose then passes the hint to the views.
 */
#include "CMeasureDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "DocumentContext.h"
#include "framework/MessageBox.h"

namespace fw = rvk::framework;

CMeasureDialog::CMeasureDialog(int templateId, int resultId, const char* title, const char* prompt,
                               uintptr_t hint, QWidget* parent)
    : fw::CDialog(templateId, parent), m_prompt(prompt), m_hint(hint) {
    setWindowTitle(title);
    m_resultLabel = new QLabel(this);
    m_resultLabel->setObjectName(QString::number(resultId));
    m_resultLabel->setAlignment(Qt::AlignCenter);
    m_resultLabel->setMinimumSize(204, 62);
    m_start = new QPushButton("Start", this);
    m_start->setObjectName("Start");
    m_start->setDefault(true);
    m_close = new QPushButton("Close", this);
    m_close->setObjectName(QString::number(IDC_CLOSE));
    m_close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_resultLabel);
    layout->addLayout(buttons);
    QObject::connect(m_start, &QPushButton::clicked, [this] { OnOK(); });
    QObject::connect(m_close, &QPushButton::clicked, [this] { OnClose(); });
}

void CMeasureDialog::DoDataExchange(fw::CDataExchange& dx) {
    fw::DDX_Text(dx, m_resultLabel, m_result);
}

bool CMeasureDialog::OnInitDialog() {
    m_pDoc = rvk::GetDocumentContext().CurrentDocument();
    m_pDevice = m_pDoc ? m_pDoc->m_pDevice : nullptr;
    m_result = m_prompt;
    fw::CDialog::OnInitDialog();
    m_start->setFocus();
    // False tells the framework that the focus has been set here, on Start.
    return false;
}

void CMeasureDialog::OnOK() {
    const uint32_t state = m_pDoc ? m_pDoc->TestState : 0;
    // The states are ordered: everything from kStateBecomingReady upward counts as busy. A
    // document without a drive gets the same message, which keeps Measure from running with a null
    // device. This way out bypasses OnClose, so no hint reaches the views.
    if (state >= kStateBecomingReady || (m_pDoc && !m_pDevice)) {
        fw::AfxMessageBox("Drive Busy", fw::MB_OK);
        EndDialog(fw::IDCANCEL);
        return;
    }
    if (state == kStateNoDisc) {
        fw::AfxMessageBox("No Disc in Drive", fw::MB_OK);
        EndDialog(fw::IDCANCEL);
        return;
    }
    m_result = "Testing...";
    // Measure returns only when it has finished, so the label gets its interim text first and the
    // result from the second exchange.
    UpdateData(false);
    Measure();
    UpdateData(false);
}

// Needs a document. The derived Measure writes the value itself into DiscInfo after this has
// returned.
void CMeasureDialog::Stored(int outcome) {
    m_pDoc->TestOutcomes[outcome] = 1;
    m_pDoc->SetModifiedFlag(true);
    m_close->setFocus();
}

void CMeasureDialog::OnClose() {
    if (m_pDoc) m_pDoc->UpdateAllViews(nullptr, m_hint);
    EndDialog(fw::IDOK);
}

rvk::tools::RawSectorRead CMeasureDialog::RawReader() const {
    CRVKDevice* device = m_pDevice;
    // Captures the device pointer rather than the dialog, so the reader depends only on the device
    // staying alive.
    return [device](int64_t lba) -> const uint8_t* {
        // Addresses are signed because a walk may step below sector 0. The test comes before the
        // cast, which would turn -1 into 4294967295.
        if (lba < 0 || device->ReadRaw12(uint32_t(lba), 1) != SCSI_OK) return nullptr;
        return device->m_pTransferBuffer;
    };
}
