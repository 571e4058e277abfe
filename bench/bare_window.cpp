// The yardstick of the start-up benchmark: a bare Qt main window titled VELOR, with the same Qt and
// the same first-expose stamp as the program.
#include "widgetkit/first_expose.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velor::widgetkit::FirstExposeStamp::installIfAsked(app);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VELOR"));
    window.show();
    return app.exec();
}
