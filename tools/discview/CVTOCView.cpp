/*
 * Shows one of the disc's two volume descriptors as read-only text and prints the same choice on
 * two pages. m_supplementary holds the choice: the radio handlers set it, and both the screen and
 * the printer read it. OnInitialUpdate binds m_pDoc, and each later refill ends in ShowDescriptor
 * or in a message saying why there is nothing to show. For printing, OnBeginPrinting must run
 * before OnPrint, because it creates the fonts and measures the line height, character width and
 * tab positions that PageHeader and OnPrint place text by; OnEndPrinting releases the fonts.
 */
#include "CVTOCView.h"

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QResizeEvent>

#include <algorithm>

#include "CRVKDoc.h"
#include "CommandIds.h"
#include "Resources.h"
#include "ViewHint.h"
#include "VolumeDescriptorText.h"
#include "framework/CCmdUI.h"
#include "framework/CPrintInfo.h"
#include "framework/MessageBox.h"
#include "framework/TextFormat.h"

namespace fw = rvk::framework;
using fw::Format;
using namespace rvk::discview;

IMPLEMENT_DYNCREATE(CVTOCView, CViewWidget)

namespace {

// Each byte becomes the character of the same code. The length is passed along, so a zero byte
// inside a descriptor field does not end the text.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The screen's CR LF line ends as the edit's breaks.
QString Shown(const std::string& text) {
    std::string out;
    // Only a CR directly before an LF is dropped, so "A\r\nB" becomes "A\nB" while a lone CR
    // stays. The bound on i + 1 keeps a CR at the very end from being compared past the text.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return Latin1(out);
}

} // namespace

CVTOCView::CVTOCView() : m_logo(rvk::res::LoadBitmap(rvk::res::IDB_LOGO)) {
    // The three controls have this view as parent, so Qt deletes them with it.
    m_primary = new QRadioButton("Primary", this);
    m_secondary = new QRadioButton("Secondary", this);
    m_primary->move(7, 14);
    m_secondary->move(120, 14);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setTabStopDistance(4 * m_text->fontMetrics().averageCharWidth());
    resize(560, 520);
    // clicked, unlike toggled, is not sent by setChecked, so OnInitialUpdate can check the button
    // without running OnPrimary.
    connect(m_primary, &QRadioButton::clicked, this, [this] { OnPrimary(); });
    connect(m_secondary, &QRadioButton::clicked, this, [this] { OnSecondary(); });
}

CVTOCView::~CVTOCView() = default;

void CVTOCView::resizeEvent(QResizeEvent* event) {
    CViewWidget::resizeEvent(event);
    // The edit starts at 50 to clear the radio buttons and keeps a margin of 7 on the other sides:
    // a 560 by 520 view gives it 546 by 463. The lower bound of 1 keeps the size positive in a
    // tiny window.
    m_text->setGeometry(7, 50, std::max(width() - 14, 1), std::max(height() - 57, 1));
}

const uint8_t* CVTOCView::Descriptor(bool supplementary) const {
    // m_pDoc is not tested here, so callers must have done it.
    const auto& buffer = m_pDoc->VolumeDescriptors[supplementary ? 2 : 1];
    return buffer ? buffer->m_pData : nullptr;
}

bool CVTOCView::HasSupplementary() const {
    const uint8_t* d = Descriptor(true);
    // The first byte of an ISO 9660 descriptor is its type, and 2 marks a supplementary one. A
    // buffer holding some other type therefore counts as absent, as does a missing buffer.
    return d && d[0] == 2;
}

void CVTOCView::OnInitialUpdate() {
    setWindowTitle("Disc Volume Descriptors");
    m_pDoc = dynamic_cast<CRVKDoc*>(GetDocument());
    // A document of another class casts to null and is refused as "No Disc". After a refusal
    // neither button is checked.
    if (const char* refusal = DiscRefusal(m_pDoc ? &m_pDoc->DiscInfo : nullptr)) {
        m_text->setPlainText(refusal);
        return;
    }
    m_primary->setChecked(true);
    m_supplementary = false;
    ShowDescriptor();
}

void CVTOCView::OnUpdate(fw::CView*, uintptr_t hint, void*) {
    if (!m_pDoc || !(hint & HINT_VOLUME_DESCRIPTOR)) return;
    // The secondary choice goes through OnSecondary to test again whether the document has such a
    // descriptor, since the update may have changed the buffers.
    m_supplementary ? OnSecondary() : ShowDescriptor();
}

void CVTOCView::OnPrimary() {
    m_supplementary = false;
    ShowDescriptor();
}

void CVTOCView::OnSecondary() {
    // The choice is stored before the tests, so it holds even when only a message is shown, and a
    // later update or a printout still follows it.
    m_supplementary = true;
    if (!m_pDoc) return;
    if (!HasSupplementary()) {
        m_text->setPlainText("This disc has no secondary Volume Descriptor");
        return;
    }
    ShowDescriptor();
}

void CVTOCView::ShowDescriptor() {
    // This test comes first because it also catches a null m_pDoc, which the lines below
    // dereference.
    if (const char* refusal = DiscRefusal(m_pDoc ? &m_pDoc->DiscInfo : nullptr))
        return m_text->setPlainText(refusal);
    const uint8_t kind = m_pDoc->DiscInfo.DiscKind;
    if (kind == kDiscKindAudio || kind == kDiscKindAudioSessions)
        return m_text->setPlainText("Audio Disc does not have a Volume Descriptor");
    if (m_pDoc->DiscInfo.FileSystem == kFileSystemHfs)
        return m_text->setPlainText("HFS Disc does not have a Volume Descriptor");
    const uint8_t* d = Descriptor(m_supplementary);
    if (!d) return m_text->clear();
    m_text->setPlainText(Shown(BuildDescriptorText(d, m_supplementary)));
}

bool CVTOCView::OnCmdMsg(unsigned id, fw::CCmdUI* ui) {
    // The shared view commands get the first try; the base class sees the command only when they
    // do not take it.
    return ViewCommand(*this, id, ui, {}, false) || CViewWidget::OnCmdMsg(id, ui);
}

// --- Printing ---------------------------------------------------------------------------------

bool CVTOCView::OnPreparePrinting(fw::CPrintInfo* info) {
    info->SetMaxPage(2);
    return DoPreparePrinting(info);
}

void CVTOCView::OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    m_fonts.Create(*dc, 120);
    fw::CFont* was = dc->SelectObject(&m_fonts.body);
    // The application title serves as sample text for the average character width: 300 units over
    // 20 characters give an m_cw of 15. It is measured with the body font selected, as the body
    // lines are spaced by it. The lower bounds of 1 avoid a division by zero and lines printed on
    // top of each other.
    const std::string title = rvk::res::LoadString(rvk::res::IDR_MAINFRAME, 1);
    const fw::CSize extent = dc->GetTextExtent(title);
    dc->SelectObject(was);
    m_W = dc->GetDeviceCaps(fw::HORZRES);
    m_lh = std::max(extent.cy, 1);
    m_cw = std::max(extent.cx / std::max(int(title.size()), 1), 1);
    m_left = m_W / 33;
    m_fieldTab = int(0.45 * m_W);
    m_rootTab = int(0.18 * m_W);
    CViewWidget::OnBeginPrinting(dc, info);
}

int CVTOCView::PageHeader(fw::CDC& dc, int page) {
    const int lh = m_lh;
    DrawLogo(dc, m_logo, m_left, lh, m_W);
    DrawTitle(dc, m_fonts, (m_W - 9 * m_cw) / 2, 3 * lh);
    dc.SelectObject(&m_fonts.medium);
    const unsigned align = dc.SetTextAlign(fw::TA_BASELINE);
    // Centred by estimate: the heading has 18 characters, each taken as m_cw wide.
    dc.TextOut((m_W - 18 * m_cw) / 2, 5 * lh, "Volume Descriptors");
    dc.SelectObject(&m_fonts.body);
    dc.TextOut(int(0.9 * m_W), 6 * lh, Format("Page %.1d", page));
    int y = 7 * lh;
    const DiscInfoBlock& info = m_pDoc->DiscInfo;
    dc.TextOut(m_left, y, "Date: " + TodayText());
    if (info.TestTime != 0) dc.TextOut(m_fieldTab, y, TestDateText(info.TestTime));
    y += lh;
    dc.TextOut(m_left, y, "File: " + m_pDoc->FilePath);
    y += lh;
    dc.TextOut(m_left, y, "Disc ID: " + m_pDoc->DiscId);
    y += lh;
    dc.TextOut(m_left, y, "Disc Type: " + PrintedDiscType(info));
    dc.TextOut(m_fieldTab, y, Format("UPC/EAN: %s", info.UpcEan));
    y += lh;
    if (info.DiscPresent) {
        dc.TextOut(m_left, y, Format("Sessions: %d", info.Sessions));
        y += lh;
        dc.TextOut(m_left, y, Format("Tracks: %d", info.TrackCount));
        y += lh;
        const uint32_t s = info.SectorCount;
        // Audio runs at 75 sectors a second, 4500 a minute, so 10000 sectors print as 02:13:25.
        // Other discs show their size in units of 1048576 bytes: 333000 sectors of 2048 bytes are
        // 650.4 MB.
        if (info.DiscKind == kDiscKindAudio || info.DiscKind == kDiscKindCdEnhanced)
            dc.TextOut(m_left, y,
                       Format("Total Disc Length: %.2d:%.2d:%.2d", int(s / 4500),
                              int(s % 4500 / 75), int(s % 75)));
        else
            dc.TextOut(m_left, y,
                       Format("Disc Size: %d Sectors; %.1f MB", int(s),
                              double(s) * info.BlockSize / 1048576.0));
        y += 2 * lh;
    }
    dc.SetTextAlign(align);
    return y;
}

void CVTOCView::OnPrint(fw::CDC* dc, fw::CPrintInfo* info) {
    // Without print info the first page is drawn.
    const int page = info ? int(info->m_nCurPage) : 1;
    if (!m_pDoc || page < 1 || page > 2) return;
    dc->SetBkColor(fw::RGB(255, 255, 255));
    dc->SetTextAlign(fw::TA_BASELINE);
    int y = PageHeader(*dc, page);
    const uint8_t kind = m_pDoc->DiscInfo.DiscKind;
    if (kind == kDiscKindAudio || kind == kDiscKindAudioSessions) {
        dc->TextOut(m_left, y, "Audio Disc does not have a Volume Descriptor");
        return;
    }
    const char* name = m_supplementary ? "Supplementary" : "Primary";
    dc->TextOut(
        m_left, y,
        Format(page == 1 ? "%s Volume Descriptor:" : "%s Volume Descriptor (cont'd):", name));
    const bool none = !HasSupplementary();
    if (m_supplementary && none) {
        y += 2 * m_lh;
        dc->TextOut(m_left, y, "This Disc has no Supplementary Volume Descriptor");
    }
    y += 2 * m_lh;
    const uint8_t* d = Descriptor(m_supplementary);
    if (!d) return;
    for (const std::string& line : DescriptorPage(d, m_supplementary, page)) {
        // Descriptor fields tab to 0.45 W, root-record fields (indented) from 0.18 W.
        const bool root = !line.empty() && line[0] == '\t';
        // A root-record line starts with a tab, so its name lands on m_rootTab and its value on
        // m_fieldTab; other lines need just the second stop. The text is converted from Latin-1 to
        // UTF-8 on the way.
        TabbedOut(*dc, m_left, y, Latin1(line).toStdString(),
                  root ? std::vector<int>{m_rootTab, m_fieldTab} : std::vector<int>{m_fieldTab},
                  8 * m_cw);
        y += m_lh;
    }
    // When the primary descriptor is printed, the absence of the other one is noted once, below
    // the second page's lines.
    if (page == 2 && !m_supplementary && none)
        dc->TextOut(m_left, y + 2 * m_lh, "This Disc has no Supplementary Volume Descriptor");
}

void CVTOCView::OnEndPrinting(fw::CDC* dc, fw::CPrintInfo* info) {
    CViewWidget::OnEndPrinting(dc, info);
    m_fonts.Release();
}
