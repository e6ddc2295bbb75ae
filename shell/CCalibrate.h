#pragma once
// The Preferences page "Analog Calibration" (dialog 229): the offsets and gains typed from a
// reference disc's test sheet. It carries all fourteen pairs of the settings' Calibration;
// only the CD pairs of REF, I11, I3, Beta and (hidden) Jitter are on the page, the others go
// back as they came. Any edit of those fields marks the page modified, so that the apply step
// takes it back behind the settings password.
#include <array>

#include "Calibration.h"
#include "framework/CPropertyPage.h"

class QLineEdit;

class CCalibrate : public rvk::framework::CPropertyPage {
public:
    enum { IDD = 229 };

    explicit CCalibrate(QWidget* parent = nullptr);
    ~CCalibrate() override;

    // Every offset 0 and every gain 1 until the sheet fills them from the settings.
    rvk::measure::Calibration Values;
    // Set by an edit of an exchanged field; the apply step clears it.
    int Modified = 0;

    // The CD channels on the page, in the order of their rows.
    static constexpr std::array<rvk::measure::CalibrationIndex, 5> kPageChannels{
        rvk::measure::CalCdREF, rvk::measure::CalCdI11, rvk::measure::CalCdI3,
        rvk::measure::CalCdBETA, rvk::measure::CalCdJITTER};

protected:
    void DoDataExchange(rvk::framework::CDataExchange& dx) override;

private:
    void OnFieldEdited();

    std::array<QLineEdit*, 5> m_offsets{};
    std::array<QLineEdit*, 5> m_gains{};
};
