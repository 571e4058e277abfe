#pragma once

#include "scoring/code_types.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace velor {

// What the draft is built from: the values shown on the profile page and the scoring window.
struct InterpretationInput {
    QString verdict;
    QString notes;
    QString rawV;
    QString rawX;                    // the scoring window's X field
    std::array<QString, 27> finalBR; // by scale position
    CodeTypes codes;                 // slots and elevation marker
    // The stored paragraph of a scale code; nullopt when the library has none.
    std::function<std::optional<QString>(const QString& code)> paragraph;
};

// The five-step draft interpretation: validity, severe personality pathology, clinical
// personality patterns, severe clinical syndromes, clinical syndromes. Every line ends in CR LF.
QString BuildSystemicInterpretation(const InterpretationInput& input);

} // namespace velor

namespace velor {

struct ProfileRecord;

// The interpretation's inputs as the profile page holds them after the scoring.
InterpretationInput interpretationInputFor(const ProfileRecord& record, const CodeTypes& codes);
// The 24 final base-rate texts of scales 1..PP that the code types are computed from.
std::array<QString, 24> codeTypeInputFor(const ProfileRecord& record);

} // namespace velor
