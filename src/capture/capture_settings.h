#pragma once

#include <QString>
#include <QtGlobal>

// Settings of answer capture: the size limits that keep a damaged or hostile file from exhausting
// memory or time. The web addresses are in common/web_addresses.h; the worksheet name and the marker
// of answer workbooks are installation content (InventoryContent::workbookSheet/workbookMarker).
namespace velor::capture::settings {

// Setting: the largest workbook file read at all. A filled answer workbook is a few tens of KiB.
inline constexpr qint64 kMaxWorkbookBytes = 32 * 1024 * 1024;
// Setting: the largest part of an .xlsx (workbook, relations, shared strings, sheet) once inflated.
// Reading stops at this size whatever the archive declares, so a zip bomb costs no more.
inline constexpr qint64 kMaxWorkbookPartBytes = 16 * 1024 * 1024;
// Setting: the most XML elements read from one part, and the most entries an .xlsx may hold.
inline constexpr qint64 kMaxWorkbookPartElements = 2'000'000;
inline constexpr int kMaxWorkbookEntries = 2000;
// Setting: the most attributes on one XML element (a spreadsheet writes at most a few dozen, most
// of them namespace declarations on the root), their bytes, and the attribute bytes of one part.
inline constexpr int kMaxWorkbookElementAttributes = 256;
inline constexpr qint64 kMaxWorkbookElementAttributeBytes = 64 * 1024;
inline constexpr qint64 kMaxWorkbookPartAttributeBytes = 8 * 1024 * 1024;
// Setting: the largest examinee answer file accepted. One examinee's answers take a few KiB.
inline constexpr qint64 kMaxAnswerFileBytes = 64 * 1024 * 1024;

} // namespace velor::capture::settings
