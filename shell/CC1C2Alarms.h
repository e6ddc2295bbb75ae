#pragma once
// The Preferences page "C1C2 Alarm Settings" (dialog 187): the 23 CD error-rate limits and
// the grade letter, in the plain form the operator reads on a test sheet. Averages and
// ten-second peaks are numbers from 0 to 7350, peaks whole numbers from 0 to 7350, the two
// totals whole numbers up to 2147483646 (their comparison form + 1 still fits the setting);
// GRADE is one letter A to F, taken in upper case, or empty for no grade limit. Any edit
// marks the page modified, so that the apply step takes it back behind the settings password.
#include <array>
#include <cstdint>
#include <string>

#include "AlarmLimits.h"
#include "framework/CPropertyPage.h"

class QLineEdit;

class CC1C2Alarms : public rvk::framework::CPropertyPage {
public:
    enum { IDD = 187 };

    explicit CC1C2Alarms(QWidget* parent = nullptr);
    ~CC1C2Alarms() override;

    float AVBLER = 0, AVE11 = 0, AVE21 = 0, AVE31 = 0, AVE12 = 0, AVE22 = 0, AVE32 = 0;
    uint32_t PKBLER = 0, PKE11 = 0, PKE21 = 0, PKE31 = 0, PKE12 = 0, PKE22 = 0, PKE32 = 0;
    float PK10BLER = 0, PK10E11 = 0, PK10E21 = 0, PK10E31 = 0, PK10E12 = 0, PK10E22 = 0,
          PK10E32 = 0;
    uint32_t TOTE22 = 0, TOTE32 = 0;
    std::string GRADE;
    // Set by an edit; the apply step clears it.
    int Modified = 0;

    // The settings' CD limits onto the page in plain form.
    void Load(const rvk::measure::AlarmLimits& limits);
    // The page's values back into limits in comparison form; a field left as shown gives back
    // the limit Load had, bit for bit. The grade letter feeds both grade limits, as the
    // profile's one key does.
    void Store(rvk::measure::AlarmLimits& limits) const;

    static constexpr float kMaxRate = 7350;
    static constexpr uint32_t kMaxCount = 7350;
    static constexpr uint32_t kMaxTotal = 2147483646;
    static constexpr char kGradePrompt[] =
        "GRADE: enter A, B, C, D, E or F, or leave it empty for no grade limit.";

protected:
    void DoDataExchange(rvk::framework::CDataExchange& dx) override;

private:
    void OnFieldEdited();

    rvk::measure::AlarmLimits m_loaded;
    std::array<QLineEdit*, 7> m_averages{};
    std::array<QLineEdit*, 7> m_peaks{};
    std::array<QLineEdit*, 7> m_peaks10{};
    std::array<QLineEdit*, 2> m_totals{};
    QLineEdit* m_grade = nullptr;
};
