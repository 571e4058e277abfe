#include "report/page_fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace velor::report {

QString persianFamily()
{
    static const QString family = [] {
        const QString bundled = QStringLiteral("Vazirmatn");
        if (QFontDatabase::families().contains(bundled))
            return bundled;
        QString loaded;
        for (const char* face : {":/fonts/Vazirmatn-Regular.ttf", ":/fonts/Vazirmatn-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(face));
            // An empty family would break printing later; fall back to the system's Arabic-script font.
            if (id >= 0 && loaded.isEmpty() && !QFontDatabase::applicationFontFamilies(id).isEmpty())
                loaded = QFontDatabase::applicationFontFamilies(id).first();
        }
        return loaded.isEmpty() ? QStringLiteral("Noto Naskh Arabic") : loaded;
    }();
    return family;
}

QFont pageFont(Script script, double points, bool bold)
{
    QFont font;
    if (script == Script::Persian)
        font.setFamilies({persianFamily(), QStringLiteral("Noto Naskh Arabic")});
    else if (script == Script::PersianPrint)
        font.setFamilies({QStringLiteral("Noto Sans Arabic"), persianFamily()});
    else
        font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"), persianFamily()});
    // Pixel size in page units: the painter's transform brings twips to the device.
    font.setPixelSize(qMax(1, qRound(points * 20)));
    font.setBold(bold);
    // Metrics must not snap to the whole twips of a huge virtual size.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace velor::report
