#pragma once
// The DVD main test view: the CD main test view's page, range fields, Start and Stop and end of
// test on the DVD form, with the Sum1, Sum8, Analog and F/T selection. One Start runs the
// selected kinds one after another (blank, Sum8, Sum1, analog), each run's end starting the
// next; the DVD annunciator shows the error rates over the data read, in gigabytes.
#include "CRVKMainView.h"
#include "DvdViewForm.h"

class CDVDAnnun;
class CDVDDoc;

class CYRNMainView : public CRVKMainView {
    DECLARE_DYNCREATE(CYRNMainView)

public:
    CYRNMainView();
    ~CYRNMainView() override;

    void SaveGraphAxes(int graph) override;
    void EnableControls() override;
    bool StartTest() override;
    void UpdateDiscInfo() override;
    void UpdateAnnunciator() override;
    void RescaleGraphs() override;
    void BuildPage() override;
    void DoDataExchange(rvk::framework::CDataExchange& dx) override;
    intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    // The DVD per-second tick's grade.
    void SetGrade(int grade);
    // Command 1087 and 1088: the kind's bit of DVDTests off, or on with analog-only off.
    void OnSum8();
    void OnSum1();
    // WM_START_TEST: the next kind of the chain; a start that starts nothing finishes the
    // test the chain belongs to.
    intptr_t OnStartTestMessage();

    // The five strings of the DVD views beyond the shared fourteen.
    static rvk::views::DvdViewForm& SharedDvdForm();

    CDVDAnnun* GetDvdAnnun() const { return m_pDvdAnnun; }
    QCheckBox* Sum1Box() const { return m_sum1; }
    QCheckBox* Sum8Box() const { return m_sum8; }

protected:
    FurtherPass StartFurtherPass(uint32_t state) override;
    // Graph g's chart record: 14 + g here, 21 + g in the analog view.
    virtual int ChartRecord(int graph) const { return 14 + graph; }
    // What the DVD document holds of its disc, for the form.
    rvk::views::DvdDiscFacts DvdFacts() const;
    // The boxes as the form's fill asks.
    void ApplyBoxStates(const rvk::views::DvdBoxStates& boxes);
    // The first selected kind not yet run, started; false when nothing started.
    bool StartNextKind(uint32_t start, uint32_t stop);
    // The analog test after the error tests, with its CSS rules; false when it did not start.
    bool StartAnalogKind(uint32_t start, uint32_t stop);

    CDVDAnnun* m_pDvdAnnun = nullptr;

private:
    void OnSumBox(int bit);
    QCheckBox* m_sum1 = nullptr;
    QCheckBox* m_sum8 = nullptr;
    // Layers, Track Path, Copy Protect, Region and Disc ID, in the form's order.
    QLabel* m_dvdFields[5] = {};
    // The end that posted WM_START_TEST, finished if that start starts nothing.
    uint32_t m_chainedState = 0;
    // The outcome a start that failed sets to 4; -1: no kind was tried.
    int m_failedStatus = -1;
};
