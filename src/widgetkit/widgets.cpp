#include "widgetkit/widgets.h"

#include <QLabel>
#include <QPushButton>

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

} // namespace velor::widgetkit
