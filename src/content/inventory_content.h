#pragma once

#include "common/decimal.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>

namespace velor {

// One entry of the scoring key: answering `keyed` (true = "2", false = "1") on `item` adds
// `weight` to `scale`.
struct KeyEntry {
    QString scale;
    int item = 0;
    bool keyed = true;
    int weight = 1;
    int line = 0; // line in key.tsv, for messages
};

// A base-rate table: one row per raw score (row index = raw), one text per norm column.
struct NormTable {
    QStringList columns; // norm column names as in the file header (after "raw")
    QList<QStringList> rows;
    QString value(int raw, const QString& column) const;
};

// An inclusive range of raw X with a base rate (X table) or an amount (disclosure bands).
struct Band {
    int low = 0;
    int high = 0;
    Decimal value;
};

struct ScoringTables {
    QList<Band> xTable;
    QList<Band> disclosure1;
    QList<Band> disclosure2;
    // [category group: 0 serves categories 0 and 3, 1, 2][0 = group 1 (2A, 2B, 8B), 1 = group 2 (S, C)]
    std::array<std::array<Decimal, 2>, 3> adFractions{};
    // [0 = category 1, 1 = category 2][SS, CC, PP]
    std::array<std::array<Decimal, 3>, 2> inpatientIncrements{};
    Decimal denialComplaintIncrement;
    Decimal desirabilityDebasementDivisor;
};

struct SkinColours {
    int number = 0;
    QString name;
    QMap<QString, QString> colours; // placeholder name -> #RRGGBB
};

// Everything the inventory brings with it: item texts, key, norms, fixed tables, paragraphs,
// start-page texts, workbook settings and skins. Read from the data folder of the source tree,
// which is built into the program, or from any folder laid out the same way.
struct InventoryContent {
    QStringList items; // items[0] is item 1
    QList<KeyEntry> key;
    NormTable maleNorms;
    NormTable femaleNorms;
    ScoringTables tables;
    QList<QPair<QString, QString>> paragraphs; // scale code -> paragraph, in file order
    QString testTitle;
    QString testInstructions;
    QString workbookSheet;
    QString workbookMarker;
    QList<SkinColours> skins;
    QString skinTemplate;

    QString itemText(int item) const { return item >= 1 && item <= items.size() ? items[item - 1] : QString(); }
    QString paragraph(const QString& code) const;
    // The style sheet of skin n: the template with that skin's colours put in.
    QString skinSheet(int number) const;

    // Reads a data folder; syntax errors are listed as "file:line: what".
    static bool load(const QString& folder, InventoryContent* content, QStringList* errors);
    // The copy built into the program.
    static const InventoryContent& builtIn();
    // One item text of the built-in copy, without reading the rest of it.
    static QString builtInItemText(int item);
    static QString builtInFolder() { return QStringLiteral(":/data"); }
};

} // namespace velor
