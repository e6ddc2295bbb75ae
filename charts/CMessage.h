#pragma once
// The header panel of the chart pages: the logo, the program's name, the disc, the file, the
// test's date and speed.
#include "chartkit/QCGraphWnd.h"

class CRVKDoc;

class CMessage : public rvk::chartkit::QCGraphWnd {
public:
    // mode 0 on the error page, 1 on the analog page.
    CMessage(rvk::chartkit::QCPage* page, CRVKDoc* document, int mode);

    void InitGraph() override;

    int m_mode;
    CRVKDoc* m_pDoc;
};
