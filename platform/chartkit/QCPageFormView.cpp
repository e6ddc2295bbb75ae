/*
 * Each show calls EnsureBuilt before passing the event to the base class, so the page precedes the
 * base's own handling.
 */
#include "chartkit/QCPageFormView.h"

namespace rvk::chartkit {

IMPLEMENT_DYNAMIC(QCPageFormView, QCPageView)

QCPageFormView::QCPageFormView(QWidget* parent) : QCPageView(parent) {}

QCPageFormView::~QCPageFormView() = default;

void QCPageFormView::showEvent(QShowEvent* event) {
    EnsureBuilt();
    QCPageView::showEvent(event);
}

} // namespace rvk::chartkit
