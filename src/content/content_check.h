#pragma once

#include <QString>
#include <QStringList>

namespace velor {

struct InventoryContent;

// What a check of the inventory content found: one line per rule group that held, and one
// precise line per broken rule ("key: scale 2A has 7 weight-2 entries, expected 8").
struct CheckReport {
    QStringList passed;
    QStringList failures;
    bool ok() const { return failures.isEmpty(); }
    void merge(const CheckReport& other)
    {
        passed += other.passed;
        failures += other.failures;
    }
};

// Every structural rule of the content: items, key shape, norms, fixed tables, paragraphs, texts, skins.
CheckReport checkContent(const InventoryContent& content);

// The installed program folder holds the content the program needs.
CheckReport checkInstalledContent(const QString& folder);

// True when every character can be written in the Windows-1256 code page.
bool fitsWindows1256(const QString& text);

} // namespace velor
