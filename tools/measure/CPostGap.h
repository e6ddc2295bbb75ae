#pragma once
// "Post Gap Test" (dialog 158): counts the sectors without user data before the lead-out and
// stores the count in the document.
#include "CMeasureDialog.h"

class CPostGap : public CMeasureDialog {
public:
    enum { IDD = 158 };
    static constexpr int IDC_RESULT = 1031;

    explicit CPostGap(QWidget* parent = nullptr);

    // The postgap in sectors; -1 when the reads kept failing (nothing is stored then).
    int MeasurePostgap();

protected:
    void Measure() override;
};
