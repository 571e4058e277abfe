/*
 * Reads a data folder of tab-separated and JSON files into an InventoryContent and answers lookups
 * in it. Reader opens the files and collects messages, while the read functions check and convert
 * the contents. InventoryContent::load runs them in turn and carries on after a bad file, so one
 * call can report problems in several files. The built-in copy goes through the same code on first
 * use and is then kept; single item texts have their own smaller cache.
 */
#include "content/inventory_content.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace velor {

namespace {

struct Tsv {
    QList<QStringList> rows;
    QList<int> lines; // file line of each row
};

// File access for one data folder. Each method returns false on failure after adding a message
// through error, so callers need not report the same failure again.
class Reader {
public:
    // The error list is borrowed, not owned, and must outlive the reader. It may be null, in which
    // case messages are dropped.
    Reader(QString folder, QStringList* errors) : m_folder(std::move(folder)), m_errors(errors) {}

    // On failure text is left untouched. Bytes that are not valid UTF-8 do not fail the read;
    // fromUtf8 puts replacement characters in their place.
    bool readText(const QString& name, QString* text)
    {
        QFile file(m_folder + u'/' + name);
        if (!file.open(QIODevice::ReadOnly)) {
            error(name, 0, QStringLiteral("cannot be read"));
            return false;
        }
        *text = QString::fromUtf8(file.readAll());
        return true;
    }

    // Tab-separated rows after a header that must read exactly `header`.
    bool readTsv(const QString& name, const QStringList& header, Tsv* tsv)
    {
        QString text;
        if (!readText(name, &text))
            return false;
        const QStringList lines = text.split(u'\n');
        bool headerSeen = false;
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            // Files with Windows line ends leave a carriage return after the split. Left in, it
            // would become part of the last field and the header would not match.
            if (line.endsWith(u'\r'))
                line.chop(1);
            // Also drops the empty piece after the final newline.
            if (line.isEmpty())
                continue;
            const QStringList fields = line.split(u'\t');
            if (!headerSeen) {
                headerSeen = true;
                // Names, order and number of columns must all match, because callers pick fields
                // by position.
                if (fields != header) {
                    error(name, i + 1, QStringLiteral("header must be \"%1\"").arg(header.join(QStringLiteral("\\t"))));
                    return false;
                }
                continue;
            }
            // After this check every stored row is as wide as the header, so callers index fields
            // without testing bounds. Empty fields count: a tab at the end of a line adds one more
            // field.
            if (fields.size() != header.size()) {
                error(name, i + 1,
                      QStringLiteral("expected %1 fields, found %2").arg(header.size()).arg(fields.size()));
                return false;
            }
            // Rows read before a faulty line stay in tsv even though the call returns false, so
            // the result must be checked before they are used.
            tsv->rows << fields;
            tsv->lines << i + 1;
        }
        if (!headerSeen)
            error(name, 0, QStringLiteral("is empty"));
        return headerSeen;
    }

    // Only an object is accepted at the top level; a file holding a valid JSON array is refused
    // too.
    bool readJson(const QString& name, QJsonObject* object)
    {
        QString text;
        if (!readText(name, &text))
            return false;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            error(name, 0, QStringLiteral("is not a JSON object: %1").arg(parseError.errorString()));
            return false;
        }
        *object = doc.object();
        return true;
    }

    void error(const QString& file, int line, const QString& what)
    {
        if (m_errors)
            *m_errors << (line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what)
                                   : QStringLiteral("%1: %2").arg(file, what));
    }

private:
    QString m_folder;
    QStringList* m_errors;
};

// Empty text, "12.5" and numbers too large for int all fail. The value is overwritten with 0 even
// then, so only the return value tells a failure from a real 0.
bool toInt(const QString& text, int* value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

// The norm files must have these columns in this order. Lookups by column name are case-sensitive,
// so "X" and "y" must be asked for just as written here.
QStringList normHeader()
{
    return {"raw", "X", "y", "z", "1", "2a", "2b", "3", "4", "5", "6a", "6b", "7",  "8a",
            "8b",  "s", "c", "p", "a", "h",  "n",  "d", "b", "t", "r",  "ss", "cc", "pp"};
}

// Row i must carry raw score i, which is what lets NormTable::value use the raw score as a row
// index. Rows 0, 1, 3 stop at the third with "raw score must be 2".
bool readNorms(Reader& reader, const QString& name, NormTable* table)
{
    Tsv tsv;
    const QStringList header = normHeader();
    if (!reader.readTsv(name, header, &tsv))
        return false;
    // The raw column is cut from the header here and from each row below, so column c still
    // matches field c. That leaves 27 of the 28 columns.
    table->columns = header.mid(1);
    for (int i = 0; i < tsv.rows.size(); ++i) {
        int raw = -1;
        if (!toInt(tsv.rows[i][0], &raw) || raw != i) {
            reader.error(name, tsv.lines[i], QStringLiteral("raw score must be %1").arg(i));
            return false;
        }
        table->rows << tsv.rows[i].mid(1);
    }
    return true;
}

// Adds the bands in file order. An empty array is accepted, and neither the order nor an overlap
// of ranges is checked here.
bool readBands(Reader& reader, const QJsonObject& json, const QString& name, const QString& valueKey,
               QList<Band>* bands)
{
    const QJsonValue value = json.value(name);
    if (!value.isArray()) {
        reader.error(QStringLiteral("tables.json"), 0, QStringLiteral("\"%1\" must be an array").arg(name));
        return false;
    }
    for (const QJsonValue& row : value.toArray()) {
        // An element that is not an object becomes an empty one, so it fails the number test below
        // instead of needing a test of its own.
        const QJsonObject o = row.toObject();
        if (!o.value("low").isDouble() || !o.value("high").isDouble() || !o.value(valueKey).isDouble()) {
            reader.error(QStringLiteral("tables.json"), 0,
                         QStringLiteral("every row of \"%1\" needs numbers low, high and %2").arg(name, valueKey));
            return false;
        }
        bands->append(
            {o.value("low").toInt(), o.value("high").toInt(), Decimal::fromDouble(o.value(valueKey).toDouble())});
    }
    return true;
}

// The where text only names the place in the message, for example: adFractions.0 needs the number
// "group1".
bool readNumber(Reader& reader, const QJsonObject& o, const QString& key, const QString& where, Decimal* out)
{
    if (!o.value(key).isDouble()) {
        reader.error(QStringLiteral("tables.json"), 0, QStringLiteral("%1 needs the number \"%2\"").arg(where, key));
        return false;
    }
    *out = Decimal::fromDouble(o.value(key).toDouble());
    return true;
}

// Stops at the first problem, since each step runs only while ok holds. Tables read before that
// point keep their values.
bool readTables(Reader& reader, ScoringTables* tables)
{
    QJsonObject json;
    if (!reader.readJson(QStringLiteral("tables.json"), &json))
        return false;
    bool ok = readBands(reader, json, "xTable", "br", &tables->xTable) &&
              readBands(reader, json, "disclosure1", "amount", &tables->disclosure1) &&
              readBands(reader, json, "disclosure2", "amount", &tables->disclosure2);
    // If the object is missing, toObject gives an empty one and the first readNumber reports the
    // gap. The increments below work the same way.
    const QJsonObject fractions = json.value("adFractions").toObject();
    for (int g = 0; ok && g < 3; ++g) {
        const QString where = QStringLiteral("adFractions.%1").arg(g);
        const QJsonObject row = fractions.value(QString::number(g)).toObject();
        ok = readNumber(reader, row, "group1", where, &tables->adFractions[g][0]) &&
             readNumber(reader, row, "group2", where, &tables->adFractions[g][1]);
    }
    // The JSON keys count from 1 and the array from 0: key "1" fills inpatientIncrements[0]. The
    // keys of adFractions match their index directly.
    const QJsonObject increments = json.value("inpatientIncrements").toObject();
    for (int c = 0; ok && c < 2; ++c) {
        const QString where = QStringLiteral("inpatientIncrements.%1").arg(c + 1);
        const QJsonObject row = increments.value(QString::number(c + 1)).toObject();
        ok = readNumber(reader, row, "SS", where, &tables->inpatientIncrements[c][0]) &&
             readNumber(reader, row, "CC", where, &tables->inpatientIncrements[c][1]) &&
             readNumber(reader, row, "PP", where, &tables->inpatientIncrements[c][2]);
    }
    return ok &&
           readNumber(reader, json, "denialComplaintIncrement", "tables.json", &tables->denialComplaintIncrement) &&
           readNumber(reader, json, "desirabilityDebasementDivisor", "tables.json",
                      &tables->desirabilityDebasementDivisor);
}

bool readSkins(Reader& reader, InventoryContent* content)
{
    const QStringList header = {"n",    "name",   "window", "panel",     "button",   "buttonText",
                                "text", "accent", "input",  "inputText", "highlight"};
    Tsv tsv;
    if (!reader.readTsv(QStringLiteral("skins.tsv"), header, &tsv))
        return false;
    // Skin numbers need not be in order, and duplicates are not refused here; skinSheet uses the
    // first match.
    for (int i = 0; i < tsv.rows.size(); ++i) {
        SkinColours skin;
        if (!toInt(tsv.rows[i][0], &skin.number)) {
            reader.error(QStringLiteral("skins.tsv"), tsv.lines[i], QStringLiteral("n must be a whole number"));
            return false;
        }
        skin.name = tsv.rows[i][1];
        // Fields 0 and 1 are the number and the name; the other nine are colours. Their header
        // names become the placeholder names in the template, so renaming a column means changing
        // the template too.
        for (int c = 2; c < header.size(); ++c)
            skin.colours.insert(header[c], tsv.rows[i][c]);
        content->skins << skin;
    }
    return reader.readText(QStringLiteral("skin-template.qss"), &content->skinTemplate);
}

// The item texts of items.tsv, numbered 1, 2, 3 ... in order; stops at the first misnumbered line.
bool readItems(Reader& reader, QStringList* texts)
{
    Tsv items;
    if (!reader.readTsv(QStringLiteral("items.tsv"), {"item", "text"}, &items))
        return false;
    for (int i = 0; i < items.rows.size(); ++i) {
        int number = 0;
        // The strict numbering guarantees that item n is at index n - 1, which the item lookups
        // depend on.
        if (!toInt(items.rows[i][0], &number) || number != i + 1) {
            reader.error(QStringLiteral("items.tsv"), items.lines[i],
                         QStringLiteral("item number must be %1").arg(i + 1));
            return false;
        }
        *texts << items.rows[i][1];
    }
    return true;
}

} // namespace

// Gives an empty string for a raw score outside the table or an unknown column, so a caller cannot
// tell these from an empty cell.
QString NormTable::value(int raw, const QString& column) const
{
    const int c = int(columns.indexOf(column));
    if (raw < 0 || raw >= rows.size() || c < 0)
        return QString();
    return rows[raw].value(c);
}

// Searches in file order, so the first entry wins if a code occurs twice. An unknown code gives an
// empty string.
QString InventoryContent::paragraph(const QString& code) const
{
    for (const auto& [key, text] : paragraphs) {
        if (key == code)
            return text;
    }
    return QString();
}

// An unknown number gives an empty string.
QString InventoryContent::skinSheet(int number) const
{
    for (const SkinColours& skin : skins) {
        if (skin.number != number)
            continue;
        QString sheet = skinTemplate;
        // The key "window" replaces every {{window}} in the sheet. A placeholder with no colour of
        // that name stays in the text.
        for (auto it = skin.colours.cbegin(); it != skin.colours.cend(); ++it)
            sheet.replace(QStringLiteral("{{%1}}").arg(it.key()), it.value());
        return sheet;
    }
    return QString();
}

// The content is reset first, so nothing from an earlier load survives. When the result is false
// it may be partly filled: what was read before and after the faulty place is kept.
bool InventoryContent::load(const QString& folder, InventoryContent* content, QStringList* errors)
{
    Reader reader(folder, errors);
    *content = InventoryContent();
    bool ok = true;

    if (!readItems(reader, &content->items))
        ok = false;

    Tsv key;
    if (reader.readTsv(QStringLiteral("key.tsv"), {"scale", "item", "keyed", "weight"}, &key)) {
        for (int i = 0; i < key.rows.size(); ++i) {
            const QStringList& f = key.rows[i];
            KeyEntry entry;
            entry.scale = f[0];
            entry.line = key.lines[i];
            // Only the lower-case words count, so "True" is refused rather than read as false.
            const bool keyedOk = f[2] == u"true" || f[2] == u"false";
            entry.keyed = f[2] == u"true";
            if (!toInt(f[1], &entry.item) || !toInt(f[3], &entry.weight) || !keyedOk) {
                reader.error(QStringLiteral("key.tsv"), key.lines[i],
                             QStringLiteral("item and weight must be whole numbers, keyed true or false"));
                ok = false;
                // Reading of the key ends at the first bad row, but the remaining files are still
                // read.
                break;
            }
            content->key << entry;
        }
    } else {
        ok = false;
    }

    // The read stands to the left of ok so that it runs even after an earlier failure. With the
    // order swapped, && would skip it and its messages would be lost.
    ok = readNorms(reader, QStringLiteral("norms-male.tsv"), &content->maleNorms) && ok;
    ok = readNorms(reader, QStringLiteral("norms-female.tsv"), &content->femaleNorms) && ok;
    ok = readTables(reader, &content->tables) && ok;

    Tsv paragraphs;
    if (reader.readTsv(QStringLiteral("paragraphs.tsv"), {"code", "text"}, &paragraphs)) {
        for (const QStringList& row : paragraphs.rows)
            content->paragraphs.append({row[0], row[1]});
    } else {
        ok = false;
    }

    QJsonObject texts;
    if (reader.readJson(QStringLiteral("texts.json"), &texts)) {
        // A text that is missing or not a string becomes an empty string here and adds no error.
        content->testTitle = texts.value("testTitle").toString();
        content->testInstructions = texts.value("testInstructions").toString();
        content->workbookSheet = texts.value("workbookSheet").toString();
        content->workbookMarker = texts.value("workbookMarker").toString();
    } else {
        ok = false;
    }

    ok = readSkins(reader, content) && ok;
    return ok;
}

// The static is filled on the first call, which C++ makes thread-safe, and later calls return the
// same object.
const InventoryContent& InventoryContent::builtIn()
{
    static const InventoryContent content = [] {
        InventoryContent c;
        QStringList errors;
        // A test runs the data checks on this copy, so it always reads.
        load(builtInFolder(), &c, &errors);
        return c;
    }();
    return content;
}

// Keeps its own list, separate from builtIn, so calling one does not load the other. Items count
// from 1; a number outside the list gives an empty string.
QString InventoryContent::builtInItemText(int item)
{
    // The start-up needs two item texts; the whole content is read only when something scores.
    static const QStringList texts = [] {
        QStringList errors, read;
        Reader reader(builtInFolder(), &errors);
        readItems(reader, &read);
        return read;
    }();
    return item >= 1 && item <= texts.size() ? texts[item - 1] : QString();
}

} // namespace velor
