#include "update/version_rule.h"

#include "common/decimal.h"

#include <QString>

namespace velor::update {

bool isNewerRelease(const QByteArray& body, long long packedLocal)
{
    const Decimal remote = leadingNumber(QString::fromUtf8(body));
    return remote > Decimal::fromInt(packedLocal);
}

} // namespace velor::update
