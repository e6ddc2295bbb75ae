/*
 * Lays out and paints a row of panes in place of the toolkit's own status bar drawing.
 * SetIndicators fixes the pane widths, Layout turns them into rectangles, and paintEvent and
 * GetItemRect use those rectangles as they stand. Layout therefore has to run after each change of
 * the panes or of the bar's size, and both SetIndicators and resizeEvent see to that. Text and
 * style changes leave the layout alone and repaint just their pane.
 */
#include "framework/CStatusBar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

namespace rvk::framework {

namespace {
constexpr int kGap = 2;    // between panes and at the bar's edges
constexpr int kMargin = 2; // inside a pane, left and right of its text
} // namespace

CStatusBar::CStatusBar() {
    setSizeGripEnabled(false);
    // Prompts shown through the toolkit's message go to pane 0.
    connect(this, &QStatusBar::messageChanged, this, [this] { update(); });
}

CStatusBar::~CStatusBar() = default;

bool CStatusBar::Create(QWidget* parent) {
    if (parent) setParent(parent);
    // Called here rather than in the constructor, where a virtual call would not reach a derived
    // class's override.
    OnCreate();
    return true;
}

bool CStatusBar::SetIndicators(const std::vector<Indicator>& indicators) {
    const QFontMetrics metrics(font());
    m_panes.clear();
    for (const Indicator& indicator : indicators) {
        Pane pane;
        pane.id = indicator.id;
        pane.width =
            metrics.horizontalAdvance(QString::fromStdString(indicator.sizingText)) + 2 * kMargin;
        m_panes.push_back(std::move(pane));
    }
    Layout();
    update();
    return true;
}

unsigned CStatusBar::GetItemID(int index) const {
    // An unknown index gives the same answer as a real separator, so check it against GetCount
    // where that matters.
    return index >= 0 && index < GetCount() ? m_panes[index].id : ID_SEPARATOR;
}

int CStatusBar::CommandToIndex(unsigned id) const {
    // The first match wins; with several separators, ID_SEPARATOR finds the leftmost.
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[i].id == id) return i;
    return -1;
}

QRect CStatusBar::GetItemRect(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[index].rect : QRect();
}

bool CStatusBar::SetPaneText(int index, const std::string& text) {
    if (index < 0 || index >= GetCount()) return false;
    if (m_panes[index].text != text) {
        m_panes[index].text = text;
        update(m_panes[index].rect);
    }
    return true;
}

std::string CStatusBar::GetPaneText(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[index].text : std::string();
}

void CStatusBar::SetPaneStyle(int index, unsigned style) {
    if (index < 0 || index >= GetCount() || m_panes[index].style == style) return;
    m_panes[index].style = style;
    update(m_panes[index].rect);
}

unsigned CStatusBar::GetPaneStyle(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[index].style : 0;
}

QSize CStatusBar::sizeHint() const {
    int width = kGap;
    for (const Pane& pane : m_panes)
        width += pane.width + kGap;
    // The last 2 makes room for the frame lines above and below the text.
    return {width, QFontMetrics(font()).height() + 2 * kGap + 2};
}

QSize CStatusBar::minimumSizeHint() const {
    // Zero width lets the window become narrower than the panes together.
    return {0, sizeHint().height()};
}

void CStatusBar::Layout() {
    // Fixed panes keep their widths from the right edge; a separator at pane 0 takes the rest.
    const int top = kGap;
    const int bottom = height() - kGap;
    int fixed = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (!(i == 0 && m_panes[i].id == ID_SEPARATOR)) fixed += m_panes[i].width + kGap;
    int x = kGap;
    for (int i = 0; i < GetCount(); ++i) {
        Pane& pane = m_panes[i];
        int w = pane.width;
        // A bar 400 wide with a separator and two panes of 50 has fixed = 104, so the separator
        // gets 400 - 2 - 104 - 2 = 292 and the last pane ends at 398, one gap from the edge. In a
        // bar too narrow the width stops at 0 and paintEvent skips the pane.
        if (i == 0 && pane.id == ID_SEPARATOR) w = std::max(0, width() - kGap - fixed - kGap);
        pane.rect = QRect(x, top, w, std::max(0, bottom - top));
        x += w + kGap;
    }
}

void CStatusBar::DrawItem(const DrawItemData&) {}

void CStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < GetCount(); ++i) {
        const Pane& pane = m_panes[i];
        if (pane.rect.width() <= 0) continue;
        // A sunken frame like the framework's panes, then the content inside it.
        painter.setPen(palette().color(QPalette::Mid));
        // A one-pixel pen draws the right and bottom lines just outside the given size, hence the
        // -1 to stay within the pane.
        painter.drawRect(pane.rect.adjusted(0, 0, -1, -1));
        const QRect inner = pane.rect.adjusted(1, 1, -1, -1);
        if (pane.style & SBT_OWNERDRAW) {
            // Save and restore keep the clip, font and pen that DrawItem works with from carrying
            // over to the next panes.
            painter.save();
            painter.setClipRect(inner);
            painter.setFont(font());
            DrawItem(DrawItemData{&painter, i, inner});
            painter.restore();
            continue;
        }
        QString text = QString::fromStdString(pane.text);
        // The message covers pane 0's text without replacing it, so the text shows again once the
        // message is cleared.
        if (i == 0 && !currentMessage().isEmpty()) text = currentMessage();
        painter.setPen(
            palette().color(pane.style & SBPS_DISABLED ? QPalette::Disabled : QPalette::Active,
                            QPalette::WindowText));
        painter.drawText(inner.adjusted(kMargin - 1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
    }
}

void CStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    // The rectangles must be new before OnSize, where a derived class may place things by
    // GetItemRect.
    Layout();
    OnSize();
}

} // namespace rvk::framework
