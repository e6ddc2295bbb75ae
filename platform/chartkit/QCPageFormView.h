#pragma once
// A form that is also a page: its controls are child widgets over the page's windows. The page
// is built when the form is first shown, before its first painting, so the form's handlers
// find the windows in place.
#include "chartkit/QCPageView.h"

namespace rvk::chartkit {

class QCPageFormView : public QCPageView {
    DECLARE_DYNAMIC(QCPageFormView)
public:
    explicit QCPageFormView(QWidget* parent = nullptr);
    ~QCPageFormView() override;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace rvk::chartkit
