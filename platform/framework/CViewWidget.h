#pragma once
// The toolkit side of a view: a widget that is a CView. Concrete views derive from it (or
// from another widget class together with CView).
#include <QWidget>

#include "framework/CView.h"

namespace rvk::framework {

class CViewWidget : public QWidget, public CView {
    DECLARE_DYNAMIC(CViewWidget)
public:
    explicit CViewWidget(QWidget* parent = nullptr);
    ~CViewWidget() override;

    void Invalidate() override { update(); }
};

} // namespace rvk::framework
