/*
 * Lays out the main frame's status panes, keeps a progress bar over one of them and paints the
 * state word itself. The word is worked out at each paint from the current document's TestState
 * and the global MediaMode, so nothing here stores it. Text and progress from documents pass
 * through to the framework's panes and the progress control.
 */
#include "CRVKStatusBar.h"

#include <QColor>
#include <QPainter>

#include "CRVKApp.h"
#include "MediaMode.h"
#include "testing/document/CRVKDoc.h"

using rvk::framework::CStatusBar;
using rvk::framework::ID_SEPARATOR;

namespace {
// Red sits in the low byte: 0x408000 is red 0x00, green 0x80 (128), blue 0x40 (64).
constexpr uint32_t kRed = 0x0000FF;   // RGB(255, 0, 0)
constexpr uint32_t kGreen = 0x408000; // RGB(0, 128, 64)
} // namespace

CRVKStatusBar::CRVKStatusBar() = default;
CRVKStatusBar::~CRVKStatusBar() = default;

bool CRVKStatusBar::Create(QWidget* parent) {
    // RVK2 runs beside RVK, so its speed and module panes are narrower.
    const bool second = InstanceNumber == 2;
    // The order matters: DrawItem knows the state pane by its position, 1, so a pane put before it
    // would stop the word being drawn.
    SetIndicators({
        {ID_SEPARATOR, ""},
        {ID_INDICATOR_STATE, "NO DOCUMENT"},
        {ID_INDICATOR_SPEED, std::string(second ? 15 : 18, ' ')},
        {ID_INDICATOR_PERCENT, "    0.0%   "},
        {ID_INDICATOR_PROGRESS, std::string(55, ' ')},
        {ID_INDICATOR_MODULE, std::string(second ? 20 : 23, ' ')},
        {ID_SEPARATOR, ""},
    });
    return CStatusBar::Create(parent);
}

void CRVKStatusBar::OnCreate() {
    m_progress.Create(true, QRect(), this, ID_INDICATOR_PROGRESS);
    // The state word is owner-drawn; the main frame marks it again on every idle update.
    SetPaneStyle(CommandToIndex(ID_INDICATOR_STATE), rvk::framework::SBT_OWNERDRAW);
    // The progress bar was created with an empty rectangle and gets its place over the pane here.
    OnSize();
}

void CRVKStatusBar::OnSize() {
    const int index = CommandToIndex(ID_INDICATOR_PROGRESS);
    if (index >= 0) m_progress.setGeometry(GetItemRect(index));
}

// States are compared whole, not bit by bit: 0x60 (0x20 + 0x40) has its own case, while 0x21
// matches none and gives an empty word with colour 0.
std::string CRVKStatusBar::StateText(uint32_t testState, int mediaMode, uint32_t* color) {
    const bool dvd = mediaMode == kMediaDvd;
    const char* text = nullptr;
    uint32_t c = kRed;
    switch (testState) {
    case 0:
        text = "NO DISC";
        break;
    case 1:
        text = "READY";
        c = kGreen;
        break;
    case 2:
        text = "LOAD DISC";
        break;
    case 4:
        text = "NO DISC";
        break;
    case 8:
        text = "READ FAIL";
        break;
    case 16:
        text = "LOAD DISC";
        break;
    case 0x20:
        text = dvd ? "PIPO TEST" : "CIRC TEST";
        break;
    case 0x40:
        text = "VERIFY";
        break;
    case 0x60:
        text = dvd ? "PIPO+VERIFY" : "CIRC+VERIFY";
        break;
    case 0x80:
        text = "BLANK TEST";
        break;
    case 0x100:
        text = "ANALOG TEST";
        break;
    case 0x200:
        text = "CREATE IMAGE";
        break;
    case 0x400:
        text = "GET ISRC";
        break;
    case 0x1000:
        text = "CREATE VS";
        break;
    case 0x2000:
        text = "VALIDATE VS";
        break;
    case 0x4000:
        text = "LOAD DISC";
        break;
    default:
        break; // the ISO 9660 check (0x800) among them
    }
    if (color) *color = text ? c : 0;
    return text ? text : "";
}

void CRVKStatusBar::DrawItem(const rvk::framework::DrawItemData& data) {
    if (data.itemID != 1 || !theApp.CurrentDocument || !data.pDC) return;
    uint32_t color = 0;
    const std::string text = StateText(theApp.CurrentDocument->TestState, MediaMode, &color);
    if (text.empty()) return;
    QPainter& dc = *data.pDC;
    dc.setBackgroundMode(Qt::TransparentMode);
    // Unpacks the low byte first, so kGreen becomes QColor(0, 128, 64).
    dc.setPen(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    dc.drawText(data.rcItem.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                QString::fromStdString(text));
}

void CRVKStatusBar::SetPaneText(int pane, const std::string& text) {
    // The class name is needed: without it this override would call itself endlessly.
    CStatusBar::SetPaneText(pane, text);
}

void CRVKStatusBar::SetProgress(int position) {
    m_progress.SetPos(position);
}
