#include "widgetkit/widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

namespace velor::widgetkit {

QPushButton* namedButton(const char* name, const QString& caption, QWidget* parent, QSize minimum)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    if (minimum.isValid())
        b->setMinimumSize(minimum);
    return b;
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    return label;
}

QString spokenCaption(const QString& caption)
{
    QString name = caption;
    name.remove(u':');
    return name.simplified();
}

void captionFor(QLabel* caption, QWidget* field)
{
    caption->setBuddy(field);
    field->setAccessibleName(spokenCaption(caption->text()));
}

QString leftToRight(const QString& latinText)
{
    // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
    return QChar(0x2066) + latinText + QChar(0x2069);
}

void showAsPath(QWidget* box)
{
    box->setLayoutDirection(Qt::LeftToRight);
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
}

void alignPersian(QWidget* box)
{
    const auto align = [](QTextDocument* document) {
        QTextOption option = document->defaultTextOption();
        option.setTextDirection(Qt::RightToLeft);
        option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        document->setDefaultTextOption(option);
    };
    box->setLayoutDirection(Qt::RightToLeft);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        align(plain->document());
    else if (auto* rich = qobject_cast<QTextEdit*>(box))
        align(rich->document());
    else if (auto* combo = qobject_cast<QComboBox*>(box)) {
        if (combo->lineEdit())
            combo->lineEdit()->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemData(i, QVariant(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter),
                               Qt::TextAlignmentRole);
    } else if (auto* label = qobject_cast<QLabel*>(box))
        label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | (label->alignment() & Qt::AlignVertical_Mask));
}

} // namespace velor::widgetkit
