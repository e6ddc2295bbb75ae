/*
 * Shows the CD-Text of a disc in a list with the album's title and artist above it, exports it to
 * a workbook and prints it. OnInitialUpdate sets up the columns and takes the document; OnUpdate,
 * the export and the printing each gather the texts afresh through Input. Printing works in two
 * steps: OnBeginPrinting measures and divides the tracks into pages, then for each page
 * PrintHeader runs before PrintBody, which starts where the header left m_lineCount and in the
 * font it left selected.
 */
#include "CTextView.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

#include <algorithm>

#include "CRVKDoc.h"
#include "CSpreadSheet.h"
#include "CommandIds.h"
#include "Resources.h"
#include "ViewHint.h"
#include "framework/CCmdUI.h"
#include "framework/CListCtrl.h"
#include "framework/CPrintInfo.h"
#include "framework/DocumentsFolder.h"
#include "framework/EditControls.h"
#include "framework/LockedFile.h"
#include "framework/MessageBox.h"
#include "framework/TextFormat.h"
#include "framework/WaitBox.h"

namespace fw = rvk::framework;
using fw::Format;
using namespace rvk::discview;

IMPLEMENT_DYNCREATE(CTextView, CViewWidget)

namespace {

constexpr int IDC_CD_TEXT_LIST = 1221, IDC_ALBUM = 1223, IDC_ARTIST = 1224, IDC_EXPORT = 1225;

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::vector<std::string> Utf8(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& t : texts)
        out.push_back(Latin1ToUtf8(t));
    return out;
}

} // namespace

CTextView::CTextView() : m_logo(rvk::res::LoadBitmap(rvk::res::IDB_LOGO)) {
    auto* grid = new QGridLayout(this);
    // Album and artist can be typed over, but export and printing take their texts from the
    // document, not from these two fields.
    m_album = new QLineEdit;
    m_album->setObjectName(QString::number(IDC_ALBUM));
    m_artist = new QLineEdit;
    m_artist->setObjectName(QString::number(IDC_ARTIST));
    auto* exportButton = new QPushButton("Export");
    exportButton->setObjectName(QString::number(IDC_EXPORT));
    m_list = new fw::CListCtrl;
    m_list->setObjectName(QString::number(IDC_CD_TEXT_LIST));
    grid->addWidget(new QLabel("Album: "), 0, 0);
    grid->addWidget(m_album, 0, 1);
    grid->addWidget(exportButton, 0, 2);
    grid->addWidget(new QLabel("Artist: "), 1, 0);
    grid->addWidget(m_artist, 1, 1);
    grid->addWidget(m_list, 2, 0, 1, 3);
    resize(760, 420);
    connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
}

CTextView::~CTextView() = default;

// Holds the addresses of the document's texts, so the result must not outlive the document. Needs
// m_pDoc to be set. The six texts stand in the order of the list's columns after the track number.
CdTextInput CTextView::Input() const {
    const CRVKDoc& d = *m_pDoc;
    return {{&d.CdTextTitle, &d.CdTextPerformer, &d.CdTextGenre, &d.CdTextComposer,
             &d.CdTextSongwriter, &d.CdTextArranger},
            d.DiscInfo,
            d.SessionTable,
            d.TrackTable};
}

void CTextView::OnInitialUpdate() {
    static const std::pair<const char*, int> kColumns[] = {
        {"Trk:", 33},      {"Title", 150},      {"Artist", 150},  {"Genre", 60},
        {"Composer", 115}, {"Songwriter", 115}, {"Arranger", 115}};
    int c = 0;
    for (auto [name, width] : kColumns)
        m_list->InsertColumn(c++, name, width);
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    if (!m_pDoc || !m_pDoc->DiscInfo.DiscPresent) {
        // Dropping the document when there is no disc lets the other methods test one pointer
        // only; updates, export and printed pages then do nothing.
        m_pDoc = nullptr;
        fw::AfxMessageBox("No Disc!");
        return;
    }
    OnUpdate(nullptr, 0, nullptr);
}

void CTextView::OnUpdate(fw::CView*, uintptr_t hint, void*) {
    // Hint 0 is the full refresh that OnInitialUpdate asks for; otherwise the HINT_CD_TEXT bit is
    // needed.
    if (!m_pDoc || (hint != 0 && !(hint & HINT_CD_TEXT))) return;
    // Rows are inserted from 0 again below, so old ones left in place would show twice.
    m_list->DeleteAllItems();
    const CdTextInput in = Input();
    // Entry 0 stands for the album as a whole: its first text is the title, its second the artist.
    const auto album = CdTextOf(in, 0);
    m_album->setText(Latin1(album[0]));
    m_artist->setText(Latin1(album[1]));
    int row = 0;
    for (const auto& texts : CdTextListRows(in)) {
        m_list->InsertItem(row, texts[0]);
        for (int c = 1; c < 7; ++c)
            m_list->SetItemText(row, c, Latin1(texts[size_t(c)]).toStdString());
        ++row;
    }
    // Kept for OnPreparePrinting, which estimates the page count from it.
    m_printedLines = CdTextPrintedLines(in);
}

void CTextView::OnEditCopy() {
    // The list's viewport is a widget of its own and can hold the focus instead of the list, so
    // both are asked.
    if (m_list->hasFocus() || m_list->viewport()->hasFocus()) m_list->Copy();
}

bool CTextView::OnCmdMsg(unsigned id, fw::CCmdUI* ui) {
    // The callback ignores which edit command it is given and copies in each case.
    return ViewCommand(
               *this, id, ui, [this](unsigned) { OnEditCopy(); }, false) ||
           CViewWidget::OnCmdMsg(id, ui);
}

// True only when every row was added and the commit succeeded; no document, an unusable workbook
// or a failed row gives false.
bool CTextView::ExportSpreadsheet() {
    if (!m_pDoc) return false;
    const std::string path = fw::DocumentsFolder() + "/RVK Data/CDText.xls";
    {
        // The workbook must exist, be writable and not be open elsewhere.
        struct stat st {};
        // The probe lives only in this block, so it is gone before the spreadsheet opens the same
        // path.
        fw::LockedFile probe;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR) ||
            !probe.Open(path, false, 0)) {
            fw::AfxMessageBox("Cannot open spreadsheet - may be in use");
            return false;
        }
    }
    rvk::logs::CSpreadSheet sheet(path, "CDText", false);
    if (!sheet.IsOpen()) return false;
    const CdTextInput in = Input();
    bool written = false;
    {
        fw::WaitBox box("Saving CDText.xls... Please Wait");
        sheet.BeginTransaction();
        sheet.AddHeaders(CdTextExportHeader(), false);
        bool added = true;
        // AddRow stands first in the condition, so later rows are still tried after one fails. A
        // single failure keeps added false, and Commit is then not called.
        for (const auto& row : CdTextExportRows(in))
            added = sheet.AddRow(Utf8(row)) && added;
        written = added && sheet.Commit();
    }
    return written;
}

// --- Printing ---------------------------------------------------------------------------------

bool CTextView::OnPreparePrinting(fw::CPrintInfo* info) {
    // An estimate for the print dialog: 13 lines for the header and 69 lines to a page, rounded
    // up. 100 printed lines give 181 / 69 = 2 pages. OnBeginPrinting puts the measured count in
    // its place.
    info->SetMaxPage(unsigned(std::max(1, (m_printedLines + 13 + 68) / 69)));
    m_lineCount = 0;
    return DoPreparePrinting(info);
}

// Gives the height PrintHeader will take, in body lines, without drawing; the two must change
// together. With m_lh 120 and a body line of 100 the texts start at 8.4 and the tracks at 18.4.
double CTextView::HeaderLines(fw::CDC& dc) {
    // The header's own lines in the body font: six texts 1.5 lines apart, then the rule.
    fw::CFont* was = dc.SelectObject(&m_fonts.body);
    const int lh = std::max(dc.GetTextExtent("Varnet Systems CD Text").cy, 1);
    dc.SelectObject(was);
    const double top = double(7 * m_lh) / lh;
    return top + 6 * 1.5 + 1;
}

void CTextView::OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    m_W = dc->GetDeviceCaps(fw::HORZRES);
    m_H = dc->GetDeviceCaps(fw::VERTRES);
    // Measured in the font the device context came with, before the view's own fonts exist. The
    // header is placed by this height, the tracks by the body font's height.
    const fw::CSize sample = dc->GetTextExtent("Varnet Systems TOCView ");
    m_lh = std::max(sample.cy, 1);
    m_cw = std::max(sample.cx / 23, 1);
    m_left = m_W / 33;
    m_fonts.Create(*dc, 100);
    m_lastPageDone = false;
    m_tracks.clear();
    m_pages.assign(1, 0);
    if (m_pDoc) {
        m_tracks = CdTextPrintedTracks(Input());
        fw::CFont* was = dc->SelectObject(&m_fonts.body);
        const int bodyLh = std::max(dc->GetTextExtent("Varnet Systems CD Text").cy, 1);
        dc->SelectObject(was);
        m_linesPerPage = double(m_H) / bodyLh;
        // Each page's first track, so that every track prints once.
        std::vector<double> heights;
        // A track of four lines counts as 5.5. PrintBody moves down only 5 for it, so tracks stay
        // within the planned space.
        for (const auto& t : m_tracks)
            heights.push_back(double(t.lines.size()) + 1.5);
        m_pages = PageStarts(heights, HeaderLines(*dc), m_linesPerPage);
    }
    info->SetMaxPage(unsigned(m_pages.size()));
    CViewWidget::OnBeginPrinting(dc, info);
}

void CTextView::OnPrepareDC(fw::CDC*, fw::CPrintInfo* info) {
    if (info) info->m_bContinuePrinting = info->m_nCurPage <= m_pages.size();
}

void CTextView::OnPrint(fw::CDC* dc, fw::CPrintInfo* info) {
    const int page = info ? int(info->m_nCurPage) : 1;
    if (!m_pDoc || page < 1 || size_t(page) > m_pages.size()) return;
    dc->SetBkColor(fw::RGB(255, 255, 255));
    PrintHeader(*dc, page);
    PrintBody(*dc, page);
}

void CTextView::PrintHeader(fw::CDC& dc, int page) {
    const int h = m_lh;
    const std::string pageText = Format("Pg. %d", page);
    dc.TextOut(m_W - int(pageText.size()) * h, h, pageText);
    DrawLogo(dc, m_logo, m_left, h, m_W);
    DrawTitle(dc, m_fonts, (m_W - 13 * m_cw) / 2, 3 * h);
    const unsigned align = dc.SetTextAlign(fw::TA_BASELINE);
    dc.TextOut((m_W - 7 * m_cw) / 2, 6 * h, "CD Text");
    dc.SetTextAlign(align);
    // Left selected on return, because PrintBody measures and draws in it.
    dc.SelectObject(&m_fonts.body);
    const fw::CSize sample = dc.GetTextExtent("Varnet Systems CD Text");
    const int lh = std::max(sample.cy, 1);
    // The texts start seven header lines down, restated in body lines so that count * lh gives
    // device units again.
    double count = double(7 * h) / lh;
    const auto album = CdTextOf(Input(), 0);
    for (const std::string& text :
         {"Date: " + TodayText(), "File: " + m_pDoc->FilePath, "Disc ID: " + m_pDoc->DiscId,
          "Album Title: " + album[0], "Album Artist: " + album[1], std::string("Sn.  Trk.")}) {
        dc.TextOut(m_left, int(count * lh), Latin1ToUtf8(text));
        count += 1.5;
    }
    // 0xAF is the macron in Latin-1; 80 of them form the rule. Alone the byte is not valid UTF-8,
    // hence the conversion.
    dc.TextOut(m_left, int(count * lh), Latin1ToUtf8(std::string(80, char(0xAF))));
    m_lineCount = count + 1;
}

void CTextView::PrintBody(fw::CDC& dc, int page) {
    const fw::CSize sample = dc.GetTextExtent("Varnet Systems CD Text");
    const int lh = std::max(sample.cy, 1);
    const int valueColumn = int(0.1 * m_W);
    int y = int(m_lineCount * lh);
    const size_t end = size_t(page) < m_pages.size() ? m_pages[size_t(page)] : m_tracks.size();
    for (size_t i = m_pages[size_t(page) - 1]; i < end; ++i) {
        const CdTextPrintedTrack& track = m_tracks[i];
        // The label shares its line with the track's first text, as y moves only after a text is
        // drawn.
        dc.TextOut(m_left, y, track.label);
        for (const std::string& line : track.lines) {
            dc.TextOut(valueColumn, y, Latin1ToUtf8(line));
            y += lh;
            m_lineCount += 1;
        }
        m_lineCount += 1.5;
        y += lh;
    }
    if (end == m_tracks.size()) m_lastPageDone = true;
}

void CTextView::OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    CViewWidget::OnEndPrinting(dc, info);
    m_fonts.Release();
    m_tracks.clear();
    m_pages.clear();
}
