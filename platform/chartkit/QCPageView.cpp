/*
 * Hands every paint event to the page's Draw with the widget's whole rectangle, whatever part the
 * event asked to repaint.
 */
#include "chartkit/QCPageView.h"

#include <QPainter>

namespace rvk::chartkit {

using framework::CViewWidget;

IMPLEMENT_DYNAMIC(QCPageView, CViewWidget)

QCPageView::QCPageView(QWidget* parent) : framework::CViewWidget(parent) {}

QCPageView::~QCPageView() = default;

void QCPageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Draw(painter, QRectF(rect()));
}

} // namespace rvk::chartkit
