/*
 * Renders one scored protocol for the command line, as a JSON object or as a plain text table.
 * Both forms read the same score sheet and take the scales from the catalogue, finding each value
 * by the scale's position. The validity score is kept outside that list, so each form adds it
 * separately. Missing scores stay visible as missing in the JSON.
 */
#include "cli/score_output.h"

#include <QJsonArray>

namespace velor {

namespace {

namespace cat = catalogue;

QJsonValue number(const ScoreValue& v)
{
    // An absent score becomes null, so a reader can tell it from a real score of 0.
    return v ? QJsonValue(v->toDouble()) : QJsonValue(QJsonValue::Null);
}

QString padded(const QString& text, int width)
{
    // leftJustified pads but does not cut: a text longer than the width is kept whole and moves
    // the columns after it.
    return text.leftJustified(width, u' ');
}

} // namespace

QString messageKind(const Message& message)
{
    return message.isSelfClosing() ? QStringLiteral("self-closing") : QStringLiteral("waiting");
}

QJsonObject scoreJson(const ScoredProtocol& p)
{
    // The sheet pointer starts as null and is not checked, so the caller must set it to a sheet
    // that lives through this call.
    const ScoreSheet& sheet = *p.sheet;
    QJsonObject raw;
    for (const Scale& s : cat::scales())
        raw.insert(s.code, number(sheet.raw[size_t(s.position)]));
    raw.insert(cat::kValidityCode, number(sheet.rawV));

    QJsonObject stages;
    for (int s = 0; s < kStageCount; ++s) {
        QJsonArray entries;
        // Stage entries carry no scale codes: the place in the array is the scale's position, so
        // absent values must stay in as null or later ones would shift.
        for (const ScoreValue& v : sheet.stages[size_t(s)])
            entries.append(number(v));
        stages.insert(stageName(Stage(s)), entries);
    }
    QJsonArray messages;
    for (const Message& m : p.messages) {
        messages.append(QJsonObject{{"caption", m.caption}, {"text", m.text}, {"kind", messageKind(m)}});
    }
    return QJsonObject{
        {"raw", raw},
        {"xParts", QJsonObject{{"sum", number(sheet.xSum)}, {"f", number(sheet.xF)}, {"total", number(sheet.xTotal)}}},
        {"unanswered", sheet.unanswered},
        {"unansweredList", sheet.unansweredList},
        {"stages", stages},
        {"notes", sheet.notes},
        {"verdict", p.record.verdict},
        {"personalityCode", p.codes.personalityLine},
        {"syndromeCode", p.codes.syndromeLine},
        {"interpretation", p.interpretation},
        {"messages", messages},
    };
}

QString scoreText(const ScoredProtocol& p)
{
    const ScoreSheet& sheet = *p.sheet;
    QString out;
    const Demographics& who = sheet.person;
    // The three texts go in through one arg call, so a name that contains something like %3 is not
    // taken for a placeholder.
    out += QStringLiteral("examinee: %1  %2 %3\n").arg(who.code, who.firstName, who.lastName);
    out += padded(QStringLiteral("scale"), 6) + padded(QStringLiteral("raw"), 8);
    for (int s = 0; s < kStageCount; ++s)
        out += padded(stageName(Stage(s)), 9);
    out += u'\n';
    for (const Scale& scale : cat::scales()) {
        out += padded(scale.code, 6) + padded(textOf(sheet.raw[size_t(scale.position)]), 8);
        for (int s = 0; s < kStageCount; ++s)
            out += padded(textOf(sheet.stages[size_t(s)][size_t(scale.position)]), 9);
        out += u'\n';
    }
    out += padded(cat::kValidityCode, 6) + textOf(sheet.rawV) + u'\n';
    out += QStringLiteral("X parts: %1 + %2 = %3\n").arg(textOf(sheet.xSum), textOf(sheet.xF), textOf(sheet.xTotal));
    out += QStringLiteral("unanswered: %1 %2\n").arg(sheet.unanswered).arg(sheet.unansweredList);
    out += QStringLiteral("verdict: %1\n").arg(p.record.verdict);
    // replace changes the string it is called on, so it works on a copy and the sheet keeps its
    // CRLF line ends, which the JSON form passes on.
    if (!sheet.notes.isEmpty())
        out += QStringLiteral("notes:\n") + QString(sheet.notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out += QStringLiteral("personality code: %1\n").arg(p.codes.personalityLine);
    out += QStringLiteral("syndrome code: %1\n").arg(p.codes.syndromeLine);
    if (!p.messages.isEmpty()) {
        out += QStringLiteral("messages:\n");
        // Line breaks become spaces here, so a message with CRLF breaks stays on one line of the
        // list.
        for (const Message& m : p.messages)
            out += QStringLiteral("  [%1] %2\n").arg(m.caption, QString(m.text).replace(QStringLiteral("\r\n"), " "));
    }
    return out;
}

} // namespace velor
