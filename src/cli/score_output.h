#pragma once

#include "common/messages.h"
#include "scoring/code_types.h"
#include "scoring/profile_step.h"
#include "scoring/score_sheet.h"

#include <QJsonObject>
#include <QString>

namespace velor {

// One scored protocol as the command line reports it.
struct ScoredProtocol {
    const ScoreSheet* sheet = nullptr;
    ProfileRecord record;
    CodeTypes codes;
    QString interpretation;
    QList<Message> messages;
};

QJsonObject scoreJson(const ScoredProtocol& protocol);
QString scoreText(const ScoredProtocol& protocol);

// "self-closing" or "waiting", as the window would show the message.
QString messageKind(const Message& message);

} // namespace velor
