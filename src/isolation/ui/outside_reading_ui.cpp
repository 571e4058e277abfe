#include "isolation/ui/outside_reading_ui.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>

namespace velor::isolation {

isolation::ReadResult readOutsideFile(QWidget* window, isolation::FileKind kind, const QString& path)
{
    return readOutsideFile(window, kind, path, isolation::ReaderLimits::forKind(kind));
}

isolation::ReadResult readOutsideFile(QWidget* window, isolation::FileKind kind, const QString& path,
                                      const isolation::ReaderLimits& limits)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const bool wasEnabled = window->isEnabled();
    window->setEnabled(false); // the dialog below is a window of its own and stays usable

    QProgressDialog progress(QStringLiteral("در حال خواندن فايل ..."), QStringLiteral("انصراف"), 0, 0, window);
    progress.setObjectName(QStringLiteral("readingProgress"));
    progress.setWindowTitle(QStringLiteral("خواندن فايل"));
    progress.setLayoutDirection(Qt::RightToLeft);
    progress.setWindowModality(Qt::NonModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(400); // a quick read shows no dialog at all

    const isolation::ReadResult result =
        isolation::readIsolated(kind, path, limits, [&progress](isolation::ReaderProcess& reader) {
            progress.setProperty("readerPid", reader.processId());
            QObject::connect(&progress, &QProgressDialog::canceled, &reader, &isolation::ReaderProcess::cancel);
            progress.setValue(0);
        });
    progress.close();
    window->setEnabled(wasEnabled);
    QApplication::restoreOverrideCursor();
    return result;
}

} // namespace velor::isolation
