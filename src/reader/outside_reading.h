#pragma once

#include "isolation/outside_file.h"

namespace velor::reader {

// Reads one outside file in this process and judges it: the workbook's 175 answers, the answer
// file's first rows, or whether a backup may be restored. Only the reader process and the fuzz
// targets call this; the program itself goes through ReaderProcess.
isolation::ReadResult readOutsideFile(isolation::FileKind kind, const QString& path);

// Confines this process before it reads: CPU seconds and address space (setrlimit), no core file,
// no file written anywhere, no network, no socket of any kind, no new process and no signal to
// another process (a Landlock ruleset as far as the kernel's Landlock goes, and a filter of system
// calls that refuses the rest with EPERM on any kernel). Returns what was applied, in English, for
// the record.
QString confineReader(int cpuSeconds, qint64 memoryBytes);

} // namespace velor::reader
