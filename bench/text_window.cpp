// The fair yardstick of the start-up benchmark: a plain Qt window of the main window's size that
// shows the first screen's texts (title, version, banner lines, invitation, links, menu) in the
// program's font and under the current skin's style sheet, with nothing behind it: no databases,
// no panels, no program logic. Like the program it stamps its first painted expose.
//
//     text_window SKIN_SHEET_FILE
#include "widgetkit/first_expose.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds one fixed-size window of labels and buttons at hand-set pixel places, shows it and runs
// the event loop. Sizes in twips are converted at 15 to the pixel, where adding 7 rounds to the
// nearest: 10980 gives 732 and 8340 gives 556. The application font must be set before the first
// label is made, because each label scales the font it starts with.
constexpr int pixels(int twips)
{
    return (twips + 7) / 15;
}

// Multiplies the point size the label starts with, so from a 10-point font a scale of 1.9 gives 19
// points. The parent owns the returned label, so callers may drop the pointer.
QLabel* label(QWidget* parent, const QString& text, const QRect& place, double scale = 1, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    QFont font = l->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setGeometry(place);
    return l;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velor::widgetkit::FirstExposeStamp::installIfAsked(app);
    // Mirrors layouts but not places set by hand: the first link button lands at the right end of
    // its row, while the labels stay at the coordinates given.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    for (const char* face : {":/fonts/Vazirmatn-Regular.ttf", ":/fonts/Vazirmatn-Bold.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(face));
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Vazirmatn"), QStringLiteral("Noto Naskh Arabic")});
    font.setPointSize(10);
    QApplication::setFont(font);

    QWidget window;
    window.setWindowTitle(QStringLiteral("VELOR"));
    window.setFixedSize(pixels(10980), pixels(8340));
    // Without an argument, or with a file that cannot be opened, the window shows unstyled and
    // without a message.
    if (argc > 1) {
        QFile sheet(QString::fromLocal8Bit(argv[1]));
        if (sheet.open(QIODevice::ReadOnly))
            window.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    const int right = 552;
    label(&window, QStringLiteral("VELOR"), {12, 8, right - 24, 52}, 1.9, true);
    label(&window, QStringLiteral("ورژن نرم افزار شما"), {160, 62, 150, 30});
    label(&window, QStringLiteral("1.0.0"), {16, 62, 140, 30}, 1, true);
    label(&window, QStringLiteral("VELOR"), {24, 100, right - 48, 150}, 3.2, true);
    label(&window, QStringLiteral("اجرا، نمره گذاري و تفسير پرسشنامه باليني شخصيت"), {24, 250, right - 48, 80}, 1.15);
    label(&window, QStringLiteral("براي اطلاع از بروزرساني ها و نسخه هاي جديد برنامه، عضو کانال ما شويد."),
          {24, 440, right - 48, 30});
    auto* links = new QWidget(&window);
    auto* row = new QHBoxLayout(links);
    row->setContentsMargins(0, 0, 0, 0);
    for (const char* caption : {"عضويت در کانال", "دانلود ليست نرم افزار ", "راهنما و پرسش و پاسخ"})
        row->addWidget(new QPushButton(QString::fromUtf8(caption), links));
    links->setGeometry(60, 483, right - 120, 36);
    auto* menu = new QFrame(&window);
    menu->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(menu);
    column->setSpacing(7);
    column->setContentsMargins(10, 12, 10, 12);
    for (const char* caption : {"ثبت نام آزمودني", "اجراي تست", "کليد گذاري", "نمايش کد آزمودني", "پاسخنامه",
                                "فايل آزمودني", "تنظيمات", "درباره ما", "بروز رساني", "خروج"}) {
        // A stretch goes before every button but the first, so spare height is shared between the
        // buttons and none is added above or below them.
        if (column->count() > 0)
            column->addStretch();
        auto* b = new QPushButton(QString::fromUtf8(caption), menu);
        b->setMinimumHeight(38);
        column->addWidget(b);
    }
    // With right at 552 the menu starts at 560 and is 732 - 552 - 16 = 164 wide, which leaves 8
    // pixels free at the window's edge.
    menu->setGeometry(right + 8, 8, pixels(10980) - right - 16, pixels(8340) - 16);
    window.show();
    return app.exec();
}
