/*
 * Measures the subcode skew near the inner and outer ends of the disc with the drive set to speed
 * index 0. MeasureSkews gets one callback for raw sectors and one for the drive's position; the
 * larger skew ends up in the document.
 */
#include "CSkew.h"

#include "CRVKDevice.h"
#include "CRVKDoc.h"
#include "SubcodeSkew.h"
#include "ViewHint.h"
#include "framework/MessagePump.h"

namespace fw = rvk::framework;

CSkew::CSkew(QWidget* parent)
    : CMeasureDialog(IDD, IDC_RESULT, "Subcode Skew", "Press START to Measure Subcode Skew",
                     HINT_SKEW, parent) {
    setObjectName("CSkew");
}

void CSkew::Measure() {
    // Tests for presence, not for the number, so a skew of 0 is stored too.
    if (const auto skew = MeasureSkew()) m_pDoc->DiscInfo.SkewSectors = *skew;
}

std::optional<int> CSkew::MeasureSkew() {
    CRVKDoc& doc = *m_pDoc;
    CRVKDevice& device = *m_pDevice;
    const uint32_t speed = device.m_speedIndex;
    device.m_speedIndex = 0;
    device.SetSpeed();
    fw::WaitAndPumpMessages(kSpeedSettleMs);

    // The table's absolute addresses go to the drive as they are.
    const int row = doc.DiscInfo.DiscKind == kDiscKindMultiSession ? 1 : 0;
    const int64_t inner = doc.SessionTable[row].Start;
    // Stays 225 sectors short of the lead-out: 200000 gives 199775.
    const int64_t outer = int64_t(doc.TrackTable[row][kLeadOutEntry].Start) - 225;
    const auto position = [&device]() -> const uint8_t* {
        return device.ReadPosition() == SCSI_OK ? device.m_position : nullptr;
    };
    const auto skew =
        rvk::tools::MeasureSkews(RawReader(), position, inner, outer, doc.TrackTable[0][1].Start);

    // Restored before the result is looked at, so a failed measurement also leaves the drive at
    // its former speed.
    device.m_speedIndex = speed;
    device.SetSpeed();
    if (!skew) {
        m_result = "Read Error";
        return std::nullopt;
    }
    m_result = rvk::tools::SkewText(*skew);
    Stored(kSkewMeasured);
    return skew->Larger();
}
