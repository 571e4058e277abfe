#include "update/installer_name.h"

namespace velor::update {

QString fileNameFromAddress(const QString& address)
{
    qsizetype prefix = 0;
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")}) {
        if (address.startsWith(scheme, Qt::CaseInsensitive))
            prefix = scheme.size();
    }
    if (prefix == 0 || address.size() <= prefix)
        return {};
    // Scan back from the next-to-last character, so a trailing "/" stays part of the name.
    const qsizetype slash = address.lastIndexOf(u'/', address.size() - 2);
    const QString name = address.mid(slash + 1);
    if (!name.left(name.size() - 1).contains(u'.'))
        return {};
    return name;
}

} // namespace velor::update
