/*
 * Shows a disc's table of contents as text with a few summary fields, starts the ISRC search and
 * prints the table. OnInitialUpdate takes the document and picks the units, then OnUpdate fills
 * the controls; a click on a unit button runs OnUpdate again. Screen and printer both draw on
 * Input and Msf, so they agree on data and units. For printing, OnBeginPrinting must come first:
 * it sets the measures, fonts, rows and page starts that OnPrint uses and OnEndPrinting drops.
 */
#include "CTOCView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "CdTextLayout.h"
#include "CommandIds.h"
#include "DocumentContext.h"
#include "DvdStructures.h"
#include "MainFrameSettings.h"
#include "MainViewForm.h"
#include "MainViewLink.h"
#include "MediaMode.h"
#include "Resources.h"
#include "StatusOutput.h"
#include "ViewContext.h"
#include "ViewHint.h"
#include "framework/CCmdUI.h"
#include "framework/CPrintInfo.h"
#include "framework/CRecordingDC.h"
#include "framework/EditControls.h"
#include "framework/MessageBox.h"
#include "framework/TextFormat.h"
#include "framework/WaitCursor.h"

namespace fw = rvk::framework;
using fw::Format;
using namespace rvk::discview;

IMPLEMENT_DYNCREATE(CTOCView, CViewWidget)

namespace {

constexpr int IDC_MSF = 1135, IDC_SECTORS = 1136, IDC_TOC_TEXT = 1048, IDC_ISRC = 1041,
              IDC_VIEW_CD_TEXT = 1222, IDC_SESSIONS = 1030, IDC_TRACKS = 1028, IDC_LENGTH = 1060,
              IDC_UNITS = 1203, IDC_UNITS_LABEL = 1204;
constexpr uintptr_t kHintFromFile = 0x1827;

// The decimal id becomes the object name, so that findChild can look a control up by its id.
template <typename W> W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Maps each byte to one character, so a byte such as 0xE9 arrives as one accented letter and not
// as broken UTF-8.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

CTOCView::CTOCView() : m_logo(rvk::res::LoadBitmap(rvk::res::IDB_LOGO)) {
    auto* grid = new QGridLayout(this);
    auto* units = Named(new QGroupBox("Units"), IDC_UNITS);
    auto* unitsBox = new QHBoxLayout(units);
    m_msf = Named(new QRadioButton("MSF"), IDC_MSF);
    m_sectors = Named(new QRadioButton("Sectors"), IDC_SECTORS);
    // Radio buttons with the same parent exclude each other, so checking one clears the other and
    // Msf needs to ask only one of them.
    unitsBox->addWidget(m_msf);
    unitsBox->addWidget(m_sectors);
    m_units = units;
    m_unitsLabel = Named(new QLabel("Disc Length:"), IDC_UNITS_LABEL);
    auto field = [&](int id) {
        auto* edit = Named(new QLineEdit, id);
        edit->setReadOnly(true);
        return edit;
    };
    m_sessions = field(IDC_SESSIONS);
    m_tracks = field(IDC_TRACKS);
    m_length = field(IDC_LENGTH);
    grid->addWidget(new QLabel("Sessions:"), 0, 0);
    grid->addWidget(m_sessions, 0, 1);
    grid->addWidget(new QLabel("Tracks:"), 0, 2);
    grid->addWidget(m_tracks, 0, 3);
    grid->addWidget(m_unitsLabel, 0, 4);
    grid->addWidget(m_length, 0, 5);
    grid->addWidget(units, 1, 0, 1, 2);
    m_isrcButton = Named(new QPushButton("ISRC"), IDC_ISRC);
    auto* cdText = Named(new QPushButton("View CD Text"), IDC_VIEW_CD_TEXT);
    grid->addWidget(m_isrcButton, 1, 2);
    grid->addWidget(cdText, 1, 3);
    // Unlike the three summary fields this box is not read-only, so it can be edited; the next
    // rebuild in OnUpdate replaces whatever was typed.
    m_text = Named(new QPlainTextEdit, IDC_TOC_TEXT);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    grid->addWidget(m_text, 2, 0, 1, 6);
    resize(640, 420);
    // The clicked signal is not sent by setChecked, so the choice of units in OnInitialUpdate does
    // not run a refresh ahead of its own OnUpdate call.
    connect(m_msf, &QRadioButton::clicked, this, [this] { OnDisplayUnits(); });
    connect(m_sectors, &QRadioButton::clicked, this, [this] { OnDisplayUnits(); });
    connect(m_isrcButton, &QPushButton::clicked, this, [this] { OnIsrc(); });
    connect(cdText, &QPushButton::clicked, this, [this] { OnViewCdText(); });
}

CTOCView::~CTOCView() = default;

// Needs a document, which the callers check first. The layer layout is filled for DVD media only
// and stays at its defaults for a CD.
TocInput CTOCView::Input() const {
    TocInput in{
        m_pDoc->DiscInfo, m_pDoc->SessionTable, m_pDoc->TrackTable, MediaMode == kMediaDvd, {}};
    if (in.dvd) {
        const auto layer = rvk::disc::DecodeDvdLayer(
            {m_pDoc->DvdPhysicalFormat, sizeof m_pDoc->DvdPhysicalFormat});
        in.layout.twoLayers = layer.TwoLayers;
        in.layout.oppositePaths = layer.OppositePaths;
        in.layout.firstDataSector = m_pDoc->DataAreaStart;
        // Layer0End is one past the last sector, hence the minus one; zero stays zero, as the
        // unsigned value would wrap. With Layer0End 2000 and DataAreaEnd 3500, layer0Last is 1999,
        // while layer1Last is 1499 because it counts from the start of the second layer.
        in.layout.layer0Last = m_pDoc->Layer0End ? m_pDoc->Layer0End - 1 : 0;
        const uint32_t layer1 =
            m_pDoc->DataAreaEnd > m_pDoc->Layer0End ? m_pDoc->DataAreaEnd - m_pDoc->Layer0End : 0;
        in.layout.layer1Last = layer1 ? layer1 - 1 : 0;
    }
    return in;
}

// A DVD is shown in sectors whatever the hidden radio buttons hold.
bool CTOCView::Msf() const {
    return m_msf->isChecked() && MediaMode != kMediaDvd;
}

void CTOCView::OnInitialUpdate() {
    fw::SetEditTabStops(m_text, {3, 24, 45, 93, 141, 177, 207, 237});
    fw::CWaitCursor wait;
    // The cast gives null for another kind of document, and DiscRefusal then gets null. When only
    // the disc is refused, m_pDoc stays set, so a later OnUpdate can still fill the view.
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    if (const char* refusal = DiscRefusal(m_pDoc ? &m_pDoc->DiscInfo : nullptr)) {
        m_text->setPlainText(refusal);
        return;
    }
    if (MediaMode == kMediaDvd) {
        for (QWidget* w : {static_cast<QWidget*>(m_msf), static_cast<QWidget*>(m_sectors), m_units,
                           m_unitsLabel})
            w->hide();
        m_isrcButton->setEnabled(false);
    } else {
        const uint8_t kind = m_pDoc->DiscInfo.DiscKind;
        const bool audio =
            kind == kDiscKindAudio || kind == kDiscKindCdEnhanced || kind == kDiscKindAudioSessions;
        // Audio kinds start in MSF and switch the main view to it as well, if there is one; other
        // kinds start in sectors and leave the main view alone. The button must be checked before
        // the first OnUpdate, which reads it through Msf.
        if (audio) {
            if (rvk::MainViewLink* main = rvk::GetDocumentContext().MainTestView())
                main->SetMsfDisplay(1);
        }
        (audio ? m_msf : m_sectors)->setChecked(true);
    }
    OnUpdate(nullptr, HINT_TOC, nullptr);
    if (m_pDoc->LoadedFromFile) OnUpdate(nullptr, kHintFromFile, nullptr);
}

void CTOCView::OnUpdate(fw::CView*, uintptr_t hint, void*) {
    if (!m_pDoc) return;
    if (!m_pDoc->DiscInfo.DiscPresent) {
        m_text->clear();
        return;
    }
    // Only a hint with the HINT_TOC bit rebuilds the text. Any other hint, zero included, just
    // moves the focus to the text box.
    if (!(hint & HINT_TOC)) {
        m_text->setFocus();
        return;
    }
    if (m_pDoc->DiscInfo.DiscKind == kDiscKindBlank) {
        m_text->setPlainText("Disc is Blank");
        return;
    }
    const TocInput in = Input();
    const TocFields fields = BuildTocFields(in, Msf());
    m_sessions->setText(QString::fromStdString(fields.sessions));
    m_tracks->setText(QString::fromStdString(fields.tracks));
    m_length->setText(QString::fromStdString(fields.length));
    // The edit shows CR LF line ends as one break.
    std::string text = BuildTocText(in, Msf());
    std::string shown;
    for (const std::string& line : SplitLines(text))
        shown += (shown.empty() ? "" : "\n") + line;
    if (text.empty()) shown.clear();
    m_text->setPlainText(Latin1(shown));
    m_text->setFocus();
}

// Nothing is stored here: the clicked button has already changed state, and the rebuild reads it.
void CTOCView::OnDisplayUnits() {
    OnUpdate(nullptr, HINT_TOC, nullptr);
}

void CTOCView::OnIsrc() {
    if (MediaMode == kMediaDvd || !m_pDoc) return;
    CRVKDoc& doc = *m_pDoc;
    // The drive's own busy value too: with a test file loaded the document's state is not the
    // drive's, and a search already running must not start again inside itself.
    if (doc.TestState >= 32 || (doc.m_pDevice && doc.m_pDevice->m_state >= kStateBusy)) {
        fw::AfxMessageBox("Drive Busy!");
        return;
    }
    // With a loaded file the document's state, status pane and progress are left untouched,
    // because they do not describe the drive.
    if (!doc.LoadedFromFile) {
        if (doc.TestState == 0) return;
        // State, pane text and progress are set before the views are told, so that a view handling
        // the hint finds the new values.
        doc.TestState = kStateIsrc;
        if (rvk::StatusOutput* status = rvk::GetDocumentContext().Status())
            status->SetPaneText(1, "GET ISRC");
        doc.ProgressPercent = 0;
        doc.UpdateAllViews(nullptr, HINT_ISRC_START);
    }
    if (doc.DiscInfo.AudioTracks == 0) {
        fw::AfxMessageBox("No Audio Tracks");
        return;
    }
    if (doc.m_pDevice) doc.m_pDevice->ReadIsrcs(doc.DiscInfo.FirstTrack);
}

void CTOCView::OnViewCdText() {
    if (!m_pDoc) {
        fw::AfxMessageBox("No Disc in Drive");
        return;
    }
    if (m_pDoc->DiscInfo.DiscKind == kDiscKindBlank) {
        fw::AfxMessageBox("Disc is Blank!", fw::MB_ICONSTOP);
        return;
    }
    rvk::views::GetViewContext().FrameCommand(ID_VIEW_CDTEXT);
}

// ViewCommand gets the command first, and the base class sees it only when ViewCommand returns
// false. In the edit callback everything other than Copy and Cut counts as Paste.
bool CTOCView::OnCmdMsg(unsigned id, fw::CCmdUI* ui) {
    // Copy, Cut and Paste go through the text box when it has the focus.
    auto edit = [this](unsigned command) {
        fw::EditCommandToFocus(command == ID_EDIT_COPY  ? fw::EditCommand::Copy
                               : command == ID_EDIT_CUT ? fw::EditCommand::Cut
                                                        : fw::EditCommand::Paste,
                               m_text);
    };
    return ViewCommand(*this, id, ui, edit, true) || CViewWidget::OnCmdMsg(id, ui);
}

// --- Printing ---------------------------------------------------------------------------------

bool CTOCView::OnPreparePrinting(fw::CPrintInfo* info) {
    // An estimate for the print dialog, made before anything can be measured: 20 rows to a page,
    // rounded up. 25 tracks in 2 sessions give 29 rows and so 2 pages. OnBeginPrinting replaces it
    // with the measured count.
    const int rows = m_pDoc ? m_pDoc->DiscInfo.TrackCount + 2 * m_pDoc->DiscInfo.Sessions : 0;
    info->SetMaxPage(unsigned(std::max(1, (rows + 19) / 20)));
    return DoPreparePrinting(info);
}

void CTOCView::OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    m_W = dc->GetDeviceCaps(fw::HORZRES);
    m_H = dc->GetDeviceCaps(fw::VERTRES);
    m_fonts.Create(*dc, 120);
    // Measured in the rows' font, so that rows 1.5 lines apart never overlap.
    fw::CFont* was = dc->SelectObject(&m_fonts.body);
    const fw::CSize sample = dc->GetTextExtent("Varnet Systems TOCView ");
    dc->SelectObject(was);
    m_lh = std::max(sample.cy, 1);
    // The sample has 23 characters, so this is their average width. Both measures are kept at 1 or
    // more, since m_lh is a divisor below.
    m_cw = std::max(sample.cx / 23, 1);
    m_left = m_W / 33;
    m_lengthColumn = int(0.29 * m_W);
    m_typeColumn = int(0.42 * m_W);
    m_rows.clear();
    // One page starting at row 0 exists even without rows, so a blank disc still prints its
    // header.
    m_pages.assign(1, 0);
    if (m_pDoc && m_pDoc->DiscInfo.DiscPresent && m_pDoc->DiscInfo.DiscKind != kDiscKindBlank) {
        m_rows = BuildTocRows(Input(), Msf());
        // Each page's first row, so that every row prints once.
        const double top = double(PrintHeader(*dc, 1, false)) / m_lh;
        const std::vector<double> heights(m_rows.size(), 1.5);
        m_pages = PageStarts(heights, top, double(m_H) / m_lh - 6);
    }
    info->SetMaxPage(unsigned(m_pages.size()));
    CViewWidget::OnBeginPrinting(dc, info);
}

// Ends the print loop after the last measured page.
void CTOCView::OnPrepareDC(fw::CDC*, fw::CPrintInfo* info) {
    if (info) info->m_bContinuePrinting = info->m_nCurPage <= m_pages.size();
}

// With draw false it runs the same steps but puts nothing on the page, so the height used for
// paging equals the height printed. Needs a document, as both callers ensure. A line added here
// moves the page breaks by itself.
int CTOCView::PrintHeader(fw::CDC& dc, int page, bool draw) {
    fw::CFont* was = dc.SelectObject(&m_fonts.body);
    const int lh = m_lh;
    auto out = [&](int x, int y, const std::string& text) {
        if (draw) TabbedOut(dc, x, y, text, {}, 4 * m_cw);
    };
    if (draw) {
        const std::string pageText = Format("Pg. %d", page);
        // Allows one line height for each character, more than a usual character takes: "Pg. 3"
        // starts five line heights from the right edge.
        out(m_W - int(pageText.size()) * m_lh, m_lh, pageText);
        DrawLogo(dc, m_logo, m_left, m_lh, m_W);
        DrawTitle(dc, m_fonts, (m_W - 13 * m_cw) / 2, 3 * m_lh);
        dc.SelectObject(&m_fonts.medium);
        const unsigned align = dc.SetTextAlign(fw::TA_BASELINE);
        out((m_W - 22 * m_cw) / 2, 5 * m_lh, "Disc Table of Contents");
        dc.SetTextAlign(align);
        // The rows' font must be back before the header lines, because m_lh was measured in it.
        dc.SelectObject(&m_fonts.body);
    }
    int y = 6 * m_lh;
    auto line = [&](const std::string& text, const std::string& right = {}) {
        out(m_left, y, text);
        if (!right.empty()) out(int(0.45 * m_W), y, right);
        y += lh;
    };
    const CRVKDoc& doc = *m_pDoc;
    const DiscInfoBlock& info = doc.DiscInfo;
    line("Date: " + TodayText());
    line("File: " + doc.FilePath);
    line("Disc ID: " + doc.DiscId);
    line("Disc Type: " + PrintedDiscType(info), Format("UPC/EAN: %s", info.UpcEan));
    if (info.DiscPresent) {
        line(Format("Sessions: %d", info.Sessions), Format("Sector Size: %d", info.BlockSize));
        const std::string format = rvk::views::FormatText(
            info.DiscKind, doc.TrackTable[0][0].DataMode, info.FileSystem, doc.SafeDiscFound != 0);
        line(Format("Tracks: %d", info.TrackCount), "Format: " + format);
        // The length follows the kind of disc and not the unit buttons. 56606 sectors print as
        // 12:34:56.
        if (info.DiscKind == kDiscKindAudio || info.DiscKind == kDiscKindCdEnhanced) {
            const uint32_t s = info.SectorCount;
            line(Format("Total Disc Length: %.2d:%.2d:%.2d", int(s / 4500), int(s % 4500 / 75),
                        int(s % 75)));
        } else {
            line(Format("Disc Size: %d Sectors", int(info.SectorCount)));
        }
    }
    y += lh;
    line("\t\t\tTABLE OF CONTENTS");
    line(MediaMode == kMediaDvd ? "Sn  Trk\t Start\t\t\tLength\t\t\tType"
                                : "Sn  Trk\t Start\t\tLength\t\tType\t\tCopy\t\tPre\t\t\t\tISRC");
    line(std::string(100, '-'));
    dc.SelectObject(was);
    return y;
}

void CTOCView::OnPrint(fw::CDC* dc, fw::CPrintInfo* info) {
    if (!m_pDoc) return;
    const size_t page = info ? info->m_nCurPage : 1;
    if (page < 1 || page > m_pages.size()) return;
    dc->SetBkColor(fw::RGB(255, 255, 255));
    int y = PrintHeader(*dc, int(page), true);
    fw::CFont* was = dc->SelectObject(&m_fonts.body);
    // Pages count from 1 and m_pages from 0. With page starts 0 and 28 and 40 rows, page 2 prints
    // rows 28 to 39; the last page has no following start and runs to the end of the rows.
    const size_t end = page < m_pages.size() ? m_pages[page] : m_rows.size();
    for (size_t r = m_pages[page - 1]; r < end; ++r) {
        const PrintedRow& row = m_rows[r];
        TabbedOut(*dc, m_left, y, row.left, {}, 4 * m_cw);
        if (!row.length.empty()) TabbedOut(*dc, m_lengthColumn, y, row.length, {}, 4 * m_cw);
        if (!row.type.empty()) TabbedOut(*dc, m_typeColumn, y, row.type, {}, 4 * m_cw);
        // Multiplies before dividing: a line height of 15 gives 22, where 3 / 2 alone would be 1.
        // Rounding down keeps the rows within the 1.5 lines planned for each.
        y += m_lh * 3 / 2;
    }
    dc->SelectObject(was);
}

void CTOCView::OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    CViewWidget::OnEndPrinting(dc, info);
    m_fonts.Release();
    m_rows.clear();
    // With no page starts left, OnPrint returns at once until printing begins again.
    m_pages.clear();
}
