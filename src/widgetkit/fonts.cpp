/*
 * Makes the bundled typeface the application font, and runs fontconfig's initialisation on a
 * second thread that wait() joins.
 */
#include "widgetkit/fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <fontconfig/fontconfig.h>

namespace velor::widgetkit {

QString installApplicationFont(int pointSize)
{
    QString family;
    for (const char* face : {":/fonts/Vazirmatn-Regular.ttf", ":/fonts/Vazirmatn-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(face));
        // -1 means the face did not load; an empty family would break printing later.
        if (id >= 0 && family.isEmpty()) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                family = families.first();
        }
    }
    // Starting from the current font keeps the platform's family when no bundled face loaded; the
    // size is set either way.
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font.setFamilies({family, QStringLiteral("Noto Naskh Arabic")});
    font.setPointSize(pointSize);
    QApplication::setFont(font);
    return family.isEmpty() ? font.family() : family;
}

FontConfigReader::FontConfigReader() : m_thread([] { FcInit(); }) {}

void FontConfigReader::wait()
{
    // False once joined, so the destructor's call after an explicit wait() does nothing.
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace velor::widgetkit
