#pragma once
// The CD main test view. Its form, fields and commands join with the test views.
#include "framework/CViewWidget.h"

class CRVKMainView : public rvk::framework::CViewWidget {
    DECLARE_DYNCREATE(CRVKMainView)

public:
    CRVKMainView();
    ~CRVKMainView() override;

    // Enables the form's controls for the drive's state; the form comes with the test view.
    virtual void EnableControls();
    // Stores graph 0..6's on-screen axes into the main frame's chart settings; the graphs
    // come with the test view.
    virtual void SaveGraphAxes(int graph);
};
