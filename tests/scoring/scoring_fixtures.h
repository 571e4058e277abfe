#pragma once

#include "content/inventory_content.h"
#include "scoring/score_sheet.h"
#include "scoring/scoring_data.h"
#include "storage/examinee.h"

#include <ostream>

namespace velor {
// Readable values in test failures.
inline void PrintTo(const Decimal& value, std::ostream* os)
{
    *os << value.toString().toStdString();
}
} // namespace velor

namespace velor::testing {

inline const ScoringData& shippedData()
{
    static const ScoringData data = ScoringData::fromContent(InventoryContent::builtIn());
    return data;
}

inline Decimal n(double v)
{
    return Decimal::fromDouble(v);
}

// A complete, valid examinee: every check passes unless a test changes a field.
inline Demographics adult(const QString& gender = vocab::kFemale)
{
    Demographics p;
    p.code = "1";
    p.age = "30";
    p.gender = gender;
    p.marital = vocab::maritalStatuses().at(1);
    p.education = vocab::educations().at(3);
    p.inpatient = vocab::inpatientStatuses().at(0);
    p.group = "A";
    return p;
}

// A sheet whose given stage holds `value` on every scale.
inline ScoreSheet sheetWithStage(Stage stage, double value)
{
    ScoreSheet sheet;
    sheet.person = adult();
    sheet.stage(stage).fill(n(value));
    return sheet;
}

} // namespace velor::testing
