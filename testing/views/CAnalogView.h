#pragma once
// The analog test view: the CD main test view's form, fields, Start and Stop and end of test,
// with the seven analog channels as live strip charts and the analog annunciator in place of
// the error rates. At most one is open; the main frame knows it as its AnalogView.
#include "CRVKMainView.h"

class CAnalogAnnun;

class CAnalogView : public CRVKMainView {
    DECLARE_DYNCREATE(CAnalogView)

public:
    CAnalogView();
    // The end of a test still running goes to the main test view from now on.
    ~CAnalogView() override;

    // Graph g (channel 7 + g) into the main frame's chart record 7 + g, in either media mode.
    void SaveGraphAxes(int graph) override;
    // The main view's fill, with the differences of this view: the range of the disc when no
    // main test view exists, no "MID Code", and the controls refreshed every time.
    void UpdateDiscInfo() override;

    void BuildPage() override;
    void OnInitialUpdate() override;

    CAnalogAnnun* GetAnalogAnnun() const { return m_pAnalogAnnun; }

protected:
    CAnalogAnnun* m_pAnalogAnnun = nullptr;
};
