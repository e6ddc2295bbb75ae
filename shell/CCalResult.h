#pragma once
// The calibration results (modeless dialog 212): the averages a calibration test measured on
// the reference disc's tracks, two columns of five for CD and two for DVD, written into its
// fields as text by the end of each pass. It lives until the operator closes it; the window
// gone, it tells its owner and frees itself.
#include <array>
#include <functional>
#include <string>

#include "framework/CDialog.h"

class QLabel;

class CCalResult : public rvk::framework::CDialog {
public:
    enum { IDD = 212 };
    // The first field of each column; the rows follow (REF, I11 or I14, I3, Beta, Jitter).
    static constexpr int IDC_CD_FIRST_PASS = 1152;
    static constexpr int IDC_CD_SECOND_PASS = 1157;
    static constexpr int IDC_DVD_FIRST_PASS = 1162;
    static constexpr int IDC_DVD_SECOND_PASS = 1167;

    explicit CCalResult(QWidget* parent = nullptr);
    ~CCalResult() override;

    // The column headings a reference disc (CalibrationDisc) gives: CD first and second
    // column, DVD first and second column.
    static std::array<std::string, 4> Headings(int calibrationDisc);
    // The headings shown, in the same order.
    std::array<std::string, 4> ShownHeadings() const;

    // Runs once the window is destroyed, before the dialog frees itself.
    std::function<void()> OnDestroyed;

protected:
    // The headings of the reference disc chosen now.
    bool OnInitDialog() override;
    // "Close", Escape and the window's close button destroy the window.
    void OnCancel() override;
    void PostNcDestroy() override;

private:
    std::array<QLabel*, 4> m_headings{};
};
