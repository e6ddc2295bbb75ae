#pragma once
// The DVD analog test view: the DVD main test view's form, selection, Start and Stop and end of
// test, with the seven analog channels over the data read and the analog annunciator in place
// of the error rates. At most one analog view, CD or DVD, is open: the main frame's AnalogView.
#include "CYRNMainView.h"

class CAnalogAnnun;

class CDVDAnalogView : public CYRNMainView {
    DECLARE_DYNCREATE(CDVDAnalogView)

public:
    CDVDAnalogView();
    ~CDVDAnalogView() override;

    // The main view's fill with the analog view's differences: the disc's range when no main
    // test view exists, no "MID Code", "Layers:" and "Verify Errors:" kept without a disc,
    // "F/T" left as it is.
    void UpdateDiscInfo() override;
    void BuildPage() override;
    void OnInitialUpdate() override;

    CAnalogAnnun* GetAnalogAnnun() const { return m_pAnalogAnnun; }

protected:
    // The DVD analog charts' records, 21 to 27.
    int ChartRecord(int graph) const override { return 21 + graph; }

    CAnalogAnnun* m_pAnalogAnnun = nullptr;
};
