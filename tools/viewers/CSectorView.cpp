/*
 * Builds the form and handles stepping, copying and printing, while a derived view supplies the
 * reading. A button press ends in the derived ShowAt, which hands the bytes it read to ShowSector;
 * that one call changes the current block, the field, the list and the print buffer together.
 * Printing works from those kept bytes and runs through OnPreparePrinting, OnBeginPrinting,
 * OnPrepareDC and OnPrint for each page, and OnEndPrinting.
 */
#include "CSectorView.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "CommandIds.h"
#include "SectorDump.h"
#include "ViewCommands.h"
#include "framework/CCmdUI.h"
#include "framework/CPrintInfo.h"

namespace fw = rvk::framework;
using rvk::tools::SectorPrintout;

IMPLEMENT_DYNAMIC(CSectorView, CViewWidget)

CSectorView::CSectorView() {
    // The column header and the list must share one fixed-pitch font, or the captions no longer
    // stand above their columns.
    const QFont courier("Courier", 8);
    auto* label = new QLabel("Logical Block:", this);
    m_block = new QLineEdit(this);
    // Each control's object name is its id in decimal, here "1017", so it can be found among the
    // children by number.
    m_block->setObjectName(QString::number(IDC_BLOCK));
    m_block->setFont(courier);
    m_next = new QPushButton("&Next", this);
    m_next->setObjectName(QString::number(IDC_NEXT));
    m_previous = new QPushButton("&Previous", this);
    m_previous->setObjectName(QString::number(IDC_PREVIOUS));
    auto* header = new QLabel(kColumnHeader, this);
    header->setFont(courier);
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(IDC_DUMP));
    m_list->setFont(courier);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_block);
    row->addWidget(m_next);
    row->addWidget(m_previous);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(header);
    layout->addWidget(m_list, 1);
    // The lambdas hold the view itself. The buttons are its children, so the connections do not
    // outlive it.
    QObject::connect(m_next, &QPushButton::clicked, [this] { OnNext(); });
    QObject::connect(m_previous, &QPushButton::clicked, [this] { OnPrevious(); });
}

CSectorView::~CSectorView() = default;

std::vector<std::string> CSectorView::ShownLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < m_list->count(); ++i)
        lines.push_back(m_list->item(i)->text().toStdString());
    return lines;
}

std::string CSectorView::BlockFieldText() const {
    return m_block->text().toStdString();
}

void CSectorView::OnNext() {
    if (!CanStep()) return;
    // A typed number wins over stepping: with 16 shown and 200 typed, Next shows 200, and the
    // following Next shows 201. Unusable text causes no step at all.
    if (FieldEdited()) {
        if (const auto block = TakeTypedBlock()) ShowAt(*block);
        return;
    }
    // The highest block has no successor; adding 1 would wrap to block 0.
    if (m_currentBlock != UINT32_MAX) ShowAt(m_currentBlock + 1);
}

void CSectorView::OnPrevious() {
    if (!CanStep()) return;
    // Previous also goes to the typed block itself, not to the one before it.
    if (FieldEdited()) {
        if (const auto block = TakeTypedBlock()) ShowAt(*block);
        return;
    }
    // Block 0 has none before it: nothing is read.
    if (m_currentBlock > 0) ShowAt(m_currentBlock - 1);
}

bool CSectorView::FieldEdited() const {
    // Qt sets this flag when the user edits and clears it in setText, so numbers the view writes
    // never count as typed.
    return m_block->isModified();
}

std::optional<uint32_t> CSectorView::TakeTypedBlock() {
    const auto block = rvk::tools::ParseBlockField(m_block->text().trimmed().toStdString());
    // Cleared even when the text is unusable, so the next press steps from the current block
    // instead of failing on the same text again.
    m_block->setModified(false);
    if (!block) ShowCurrentBlockNumber();
    return block;
}

void CSectorView::ShowCurrentBlockNumber() {
    m_block->setText(QString::fromStdString(rvk::tools::BlockFieldText(m_currentBlock)));
    m_block->setModified(false);
}

void CSectorView::ShowSector(uint32_t block, std::span<const uint8_t> bytes) {
    // Set first, because ShowCurrentBlockNumber takes the number from here. The bytes are copied
    // below, so the caller's span only has to last for this call.
    m_currentBlock = block;
    ShowCurrentBlockNumber();
    m_shown.assign(bytes.begin(), bytes.end());
    m_list->clear();
    for (const std::string& line : rvk::tools::DumpLines(m_shown))
        m_list->addItem(QString::fromStdString(line));
}

bool CSectorView::OnCmdMsg(unsigned id, fw::CCmdUI* ui) {
    // The list's lines can only be copied; cut and paste leave it as it is.
    const auto edit = [this](unsigned command) {
        if (command == ID_EDIT_COPY && m_list->hasFocus() && m_list->currentItem())
            QApplication::clipboard()->setText(m_list->currentItem()->text());
    };
    // The base class sees the command only when ViewCommand did not handle it.
    return rvk::views::ViewCommand(*this, id, ui, edit, true) || CViewWidget::OnCmdMsg(id, ui);
}

bool CSectorView::OnPreparePrinting(fw::CPrintInfo* info) {
    // A provisional count: the lines a page holds are known only once there is a device context,
    // and OnBeginPrinting then corrects it.
    info->SetMaxPage(SectorPrintout::kPagesOfTheForm);
    return DoPreparePrinting(info);
}

void CSectorView::OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    // Begin must come before PageCount is asked, as the count depends on the paper and the lines
    // given here.
    m_printout.Begin(*dc, PrintReferenceText(), rvk::tools::DumpLines(m_shown));
    // Paper that holds fewer lines than the form's pages needs more pages for the sector.
    info->SetMaxPage(m_printout.PageCount());
    CViewWidget::OnBeginPrinting(dc, info);
}

void CSectorView::OnPrepareDC(fw::CDC*, fw::CPrintInfo* info) {
    // info may be null, and then there is no job to steer. With two pages, page 3 clears the flag
    // and ends the printing.
    if (info) info->m_bContinuePrinting = info->m_nCurPage <= m_printout.PageCount();
}

void CSectorView::OnPrint(fw::CDC* dc, fw::CPrintInfo* info) {
    m_printout.PrintPage(*dc, info->m_nCurPage, PrintTitleTail(), PrintHeader());
}

void CSectorView::OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    CViewWidget::OnEndPrinting(dc, info);
    m_printout.End();
}
