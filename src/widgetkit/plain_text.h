#pragma once

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QObject>

namespace velor::widgetkit {

// Labels show their text as written. Qt's default (AutoText) renders anything that looks like
// HTML as HTML and loads the images it names, so a name or a file's text could restyle a window.
// Installed once on the application, this makes every label of every window (message boxes and
// dialogs included) plain text when it is first polished; a label that is meant to show rich
// text says so with the property "richText" set to true.
class PlainTextLabels : public QObject {
public:
    using QObject::QObject;

    static void install(QApplication& app) { app.installEventFilter(new PlainTextLabels(&app)); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && !label->property("richText").toBool())
                label->setTextFormat(Qt::PlainText);
        }
        return false;
    }
};

} // namespace velor::widgetkit
