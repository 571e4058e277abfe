#pragma once

#include "isolation/reader_process.h"

class QWidget;

namespace velor::isolation {

// Reads a file from outside in the reader process while `window` waits for it: a busy cursor,
// the window's controls disabled so nothing starts twice, and after a moment a small dialog
// (objectName "readingProgress", with the reader's process id in its property "readerPid")
// whose button cancels the read. The window keeps painting throughout.
isolation::ReadResult readOutsideFile(QWidget* window, isolation::FileKind kind, const QString& path);
isolation::ReadResult readOutsideFile(QWidget* window, isolation::FileKind kind, const QString& path,
                                      const isolation::ReaderLimits& limits);

} // namespace velor::isolation
