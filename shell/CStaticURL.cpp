/*
 * A label that shows its address as a link and opens it when the left button is released inside
 * its bounds.
 */
#include "CStaticURL.h"

#include <QMouseEvent>

#include "framework/UrlOpener.h"

CStaticURL::CStaticURL(const std::string& url, QWidget* parent)
    : QLabel(QString::fromStdString(url), parent), m_url(url) {
    QFont font = parent ? parent->font() : QLabel::font();
    font.setUnderline(true);
    font.setWeight(QFont::Normal);
    // Integer arithmetic: 8 * 4 is 32, and 32 / 3 gives 10 pixels.
    font.setPixelSize(8 * 4 / 3); // height -8: eight points
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 200));
    setPalette(palette);
    setCursor(Qt::PointingHandCursor);
}

void CStaticURL::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        rvk::framework::OpenUrl(m_url);
    QLabel::mouseReleaseEvent(event);
}
