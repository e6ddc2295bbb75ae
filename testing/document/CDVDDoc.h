#pragma once
// The DVD test document: the CD document's data and machinery with the DVD error-rate test,
// whose parity counts the analyzer drive measures as it reads (Sum8 and Sum1 runs), its
// per-second processing, and the DVD forms of the blank and drive-only analog seconds.
#include <array>
#include <cstdint>
#include <vector>

#include "CRVKDoc.h"
#include "DvdParity.h"
#include "YrnFile.h"

// One entry of the test file's run table, kept only to be written again.
using DvdRunEntry = rvk::files::YrnRunEntry;

class CDVDDoc : public CRVKDoc {
    DECLARE_DYNCREATE(CDVDDoc)

public:
    CDVDDoc();

    int CreateChartData() override;
    void ProcessSamples() override;
    void ClearData(int mode) override;
    void InitDocument() override;
    void ComputeGrade() override;
    // Items 0 to 19 of "Error Rates" (20 holds nothing), each into its flag.
    void EvaluateAlarms() override;
    // The stored test as a new line of "DVDTests.wk1" in the documents folder's "YRN Data".
    void AppendWk1() override;
    void AppendXls() override;
    // The summary line of "DVDTests.txt" (CSVType on).
    void WriteTextResults(int rows, int betaRows, int feRows) override;

    // One error test of the kind in MeasureKind over start..stop (sectors); false when it did
    // not start (stop not beyond start, no drive, the measure mode refused, no worker).
    bool StartErrorTest(uint32_t start, uint32_t stop);

    // The ".yrn" test file: stores or loads the document; a load puts the program in DVD mode.
    void Serialize(rvk::framework::CArchive& ar) override;
    bool OnOpenDocument(const std::string& pathName) override;
    void OnCloseDocument() override;

    // Set in the physical format information: the disc has two layers.
    bool TwoLayers() const;

    // The UNCR points of the error run before this one, one per 256 sectors of the disc.
    float PreviousUncr[rvk::measure::kDvdSeriesPoints] = {};
    // PendingSample and PointIndex.
    rvk::measure::DvdPointState Points;
    // The UNCR item of the error runs before this one on the data; set when there was one.
    float UncrCarry = 0;
    bool UncrMerge = false;
    std::vector<DvdRunEntry> RunTable;
    // A loaded file's physical format and management data sections, whole: written back.
    std::vector<uint8_t> FilePhysicalFormat;
    std::array<uint8_t, rvk::files::kManagementDataSize> FileManagementData{};

private:
    void StoreDvdTestFile(rvk::framework::CArchive& ar);
    void LoadDvdTestFile(rvk::framework::CArchive& ar);
    // The drive's beta and jitter of the analog test's samples, without the module's.
    void AddDriveAnalogSamples(uint32_t n);

    rvk::measure::DvdTickPoints m_tickPoints;
};
