#pragma once
// "Subcode Skew" (dialog 149): the sub-channel's address against the sector header's near the
// start and near the end of the disc, the larger stored in the document.
#include <optional>

#include "CMeasureDialog.h"

class CSkew : public CMeasureDialog {
public:
    enum { IDD = 149 };
    static constexpr int IDC_RESULT = 1033;
    // Program time for the drive to settle at its new speed.
    static constexpr uint32_t kSpeedSettleMs = 3000;

    explicit CSkew(QWidget* parent = nullptr);

    // The skew of larger magnitude; none when a read failed (nothing is stored then). The
    // drive's speed is put back either way.
    std::optional<int> MeasureSkew();

protected:
    void Measure() override;
};
