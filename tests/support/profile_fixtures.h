#pragma once

#include "scoring/profile_step.h"

#include <QStringList>

namespace velor::testing {

inline const QStringList kProfileCodes = {"X", "Y", "Z", "1", "2A", "2B", "3", "4", "5", "6A", "6B", "7",  "8A", "8B",
                                          "S", "C", "P", "A", "H",  "N",  "D", "B", "T", "R",  "SS", "CC", "PP"};

// A scored protocol as the scoring hands it to the profile page: a mixed profile with a few scales
// elevated, an examinee with a Persian name, and the valid verdict.
inline ProfileRecord sampleProfileRecord(const QString& code = QStringLiteral("1402"))
{
    const int finals[27] = {72, 55, 64, 65, 90, 70, 80, 50, 45, 40, 35, 33, 87, 20,
                            60, 80, 50, 88, 62, 40, 77, 30, 15, 66, 58, 91, 45};
    ProfileRecord r;
    r.code = code;
    for (int k = 0; k < 27; ++k) {
        r.finalBR[size_t(k)] = QString::number(finals[k]);
        r.raw[size_t(k)] = QString::number(finals[k] / 5 + k % 4);
    }
    r.details = {code,
                 QStringLiteral("مريم احمدي"),
                 QStringLiteral("34"),
                 QStringLiteral("متأهل"),
                 QStringLiteral("زن"),
                 QStringLiteral("ليسانس"),
                 QStringLiteral("B"),
                 QStringLiteral("غير بستري"),
                 QStringLiteral("0"),
                 QStringLiteral("1403/02/11")};
    r.unanswered = 2;
    r.verdict = verdicts::kValid;
    r.rawX = QStringLiteral("96");
    return r;
}

} // namespace velor::testing
