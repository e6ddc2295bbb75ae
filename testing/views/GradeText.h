#pragma once
// The grade cells' text of the CD and DVD annunciators.
#include <QChar>
#include <QString>

#include "Grade.h"

namespace rvk::views {

// Grades run 0 (A) to 4 (F); E is not given. A value from a damaged file shows no letter.
inline QString GradeText(int grade) {
    char letter = '-';
    if (grade >= rvk::measure::kGradeA && grade <= rvk::measure::kGradeD)
        letter = static_cast<char>('A' + grade);
    else if (grade == rvk::measure::kGradeF)
        letter = 'F';
    return QStringLiteral("GRADE ") + QChar(letter);
}

} // namespace rvk::views
