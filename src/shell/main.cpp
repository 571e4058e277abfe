// The VELOR program: checks its program folder, then shows its window.
#include "common/version.h"
#include "storage/installation.h"
#include "storage/program_folder.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWidget>

using namespace velor;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    const QString folder = resolveProgramFolder(QCoreApplication::arguments());

    // The program never creates its databases; a broken installation is reported and ends the run.
    const QStringList problems = installationProblems(folder);
    if (!problems.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("خطا"),
                              QStringLiteral("برنامه نمي تواند اجرا شود:\n\n") + problems.join(u'\n'));
        return 1;
    }

    QWidget window;
    window.setWindowTitle(QString::fromLatin1(kProgramTitle));
    auto* layout = new QVBoxLayout(&window);
    auto* title = new QLabel(versionText(), &window);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(24);
    title->setFont(font);
    layout->addWidget(title);
    window.resize(480, 240);
    window.show();
    return app.exec();
}
