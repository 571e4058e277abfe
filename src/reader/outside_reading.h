#pragma once

#include "isolation/outside_file.h"

namespace velor::reader {

// Reads one outside file in this process and judges it: the workbook's 175 answers, the answer
// file's first rows, or whether a backup may be restored. Only the reader process and the fuzz
// targets call this; the program itself goes through ReaderProcess.
isolation::ReadResult readOutsideFile(isolation::FileKind kind, const QString& path);

// Confines this process before it reads: CPU seconds and address space (setrlimit), no file
// written anywhere (a Landlock ruleset that forbids every write to the file system and any
// network use, where the kernel has Landlock), no core file. Returns what was applied,
// in English, for the record.
QString confineReader(int cpuSeconds, qint64 memoryBytes);

} // namespace velor::reader
