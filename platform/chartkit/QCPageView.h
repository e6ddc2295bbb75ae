#pragma once
// A view that shows a page: the page is built at its first painting and drawn on each one, and
// repaints when one of its windows asks.
#include "chartkit/QCPage.h"
#include "framework/CViewWidget.h"

namespace rvk::chartkit {

class QCPageView : public framework::CViewWidget, public QCPage {
    DECLARE_DYNAMIC(QCPageView)
public:
    explicit QCPageView(QWidget* parent = nullptr);
    ~QCPageView() override;

    void InvalidatePage() override { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace rvk::chartkit
