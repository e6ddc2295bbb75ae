#pragma once
// The CD main test view. Its form, fields and commands join with the test views.
#include "framework/CViewWidget.h"

class CRVKMainView : public rvk::framework::CViewWidget {
    DECLARE_DYNCREATE(CRVKMainView)

public:
    CRVKMainView();
    ~CRVKMainView() override;
};
