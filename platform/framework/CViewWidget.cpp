/*
 * Supplies the out-of-line constructor, destructor and runtime class information of the
 * widget-based view.
 */
#include "framework/CViewWidget.h"

namespace rvk::framework {

IMPLEMENT_DYNAMIC(CViewWidget, CView)

CViewWidget::CViewWidget(QWidget* parent) : QWidget(parent) {}

CViewWidget::~CViewWidget() = default;

} // namespace rvk::framework
