#pragma once
// The Preferences page "Analog Alarm Settings" (dialog 206): the fourteen analog limits in
// plain form. Only the CD minima of I11, I3, Beta and REF are shown, any finite number; the
// groups "All", "DVD" and "Dual Layer" are hidden and disabled, of them only Max Beta is
// exchanged, and the other nine values go back as they came. Edits of the exchanged fields
// mark the page modified, so that the apply step takes it back behind the settings password.
#include <array>

#include "AlarmLimits.h"
#include "framework/CPropertyPage.h"

class QLineEdit;

class CAnalogAlarms : public rvk::framework::CPropertyPage {
public:
    enum { IDD = 206 };

    explicit CAnalogAlarms(QWidget* parent = nullptr);
    ~CAnalogAlarms() override;

    float MINI11 = 0, MINCI3 = 0, MINBETACD = 0, MINREFCD = 0;
    float PKFE = 0, PKTE = 0, PKJITTER = 0, MAXBETA = 0;
    float MINI14 = 0, MINDI3 = 0, MINBETADVD = 0, MINREFD5 = 0, MINDLI3 = 0, MINREFD9 = 0;
    // Set by an edit; the apply step clears it.
    int Modified = 0;

    // The settings' analog limits onto the page in plain form.
    void Load(const rvk::measure::AlarmLimits& limits);
    // The page's values back into limits in comparison form; a value left as shown gives back
    // the limit Load had, bit for bit.
    void Store(rvk::measure::AlarmLimits& limits) const;

protected:
    void DoDataExchange(rvk::framework::CDataExchange& dx) override;

private:
    void OnFieldEdited();

    rvk::measure::AlarmLimits m_loaded;
    // Min I11, Min I3, Min Beta, Min REF, then the hidden Max Beta.
    std::array<QLineEdit*, 5> m_fields{};
};
